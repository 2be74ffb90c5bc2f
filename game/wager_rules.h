// The rules of credits and wagers, without I/O.
#pragma once
#include <string>
#include <string_view>

namespace game {

enum class WagerVerdict { Finish, TooMany, Illegal, Accepted };
WagerVerdict JudgeWager(double wager, double balance);

// The balance after the first "*" of the command line (the whole line without one).
double CreditsFromCommand(std::string_view command_text);

// MODUSER.DAT: the number text of the winnings and CR LF.
std::string ModUserText(double winnings);
// ModUserDir, a backslash and MODUSER.DAT, as a DOS path; an empty directory line
// means the current directory.
std::string ModUserDosPath(const std::string& mod_user_dir);

enum class AfterSong { Again, Finish, AskAgain };
AfterSong AfterSongChoice(std::string_view reply);

}  // namespace game
