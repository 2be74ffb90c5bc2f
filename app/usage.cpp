/*
 * Answers a command line that asks for help or the version, or that has no words at all.
 * UsageRequestOf sorts the arguments into a request or nothing, and nothing lets the caller go on
 * to its other commands. ShowUsage then finds the running program, has FindReadme look for a
 * README near it, writes the text and returns the process's exit status.
 */
#include "app/usage.h"

#include <unistd.h>

#include <filesystem>

#include "game/game.h"
#include "platform/descriptor.h"

namespace app {

namespace {

// Kept apart from 1, which ShowUsage returns when help or version text could not be written.
constexpr int kUsageStatus = 2;

}  // namespace

// Only the first word counts, and its letter case matters: `--HELP` or `node1.cfg --help` gives
// nullopt. The empty test must stay first, since the later ones read arguments[0].
std::optional<UsageRequest> UsageRequestOf(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return UsageRequest::NoArguments;
  if (arguments[0] == "--help" || arguments[0] == "-h") return UsageRequest::Help;
  if (arguments[0] == "--version") return UsageRequest::Version;
  return std::nullopt;
}

std::string VersionText() { return std::string("melodarc ") + game::kDoorVersion + "\n"; }

// The ending depends on readme: empty closes the sentence with a full stop, while a path follows a
// colon on its own indented line.
std::string UsageText(const std::string& readme) {
  return "Melodarc " + std::string(game::kDoorVersion) +
         ", a song-guessing game door for BBS systems.\n"
         "\n"
         "Usage:\n"
         "  melodarc CONFIGFILE [LOCAL] [/FD] [/nn | %IRQ%] [*CREDITS]\n"
         "                             a call, as the BBS starts the door for one caller\n"
         "  melodarc LOCAL [*CREDITS]  a local game at this terminal, as the sysop\n"
         "  melodarc check CONFIGFILE [the call's options] [--drop-file FILE]\n"
         "                             check a node's set-up as its call would use it\n"
         "  melodarc setup DIR --bbs synchronet|mystic|enigma|wwiv|talisman|envy|magicka\n"
         "                 [--nodes N-M] [--user USER] [--root BBSDIR] [--name BBSNAME]\n"
         "                 [--sysop \"FIRST LAST\"]\n"
         "                             make a door's directory for a BBS, check its nodes\n"
         "  melodarc monitor [NODE | SOCKET]\n"
         "                             watch and drive a node's console\n"
         "  melodarc EDITOR            the song editor\n"
         "  melodarc songs export [FILE] | import TEXTFILE [--append] | check\n"
         "                             the songs of music.dat as text, and back\n"
         "  melodarc scores [--month | --all] [--ansi | --ascii] [--top N]\n"
         "                             the hall of fame as a bulletin\n"
         "  melodarc scores --reset    a new period of scores, the old one kept\n"
         "  melodarc terminals [--month | --all]\n"
         "                             the share of callers' terminals that play music\n"
         "  melodarc --help | -h       this text\n"
         "  melodarc --version         the version\n"
         "\n"
         "CONFIGFILE holds, one a line: the drop file, the BBS name, the sysop's first\n"
         "and last name, the MODUSER.DAT directory. /FD: the BBS hands the caller over\n"
         "on standard input and output (or as KARVEL_LINK says). *CREDITS: the caller's\n"
         "credits. The README tells the rest" +
         (readme.empty() ? std::string(".\n") : std::string(":\n  ") + readme + "\n");
}

// Goes up two levels from the program and takes the first README that exists. For
// /usr/bin/melodarc it tries /usr/share/doc/melodarc/README.md, then /usr/README.md; for
// /src/build/melodarc the second try is /src/README.md.
std::string FindReadme(const std::string& program_path) {
  namespace fs = std::filesystem;
  // With an error code, is_regular_file returns false for a path that is missing or cannot be
  // examined, so the loop goes on instead of throwing.
  std::error_code ec;
  const fs::path bin = fs::path(program_path).parent_path();
  for (const fs::path& readme : {bin.parent_path() / "share" / "doc" / "melodarc" / "README.md",
                                 bin.parent_path() / "README.md"})
    if (fs::is_regular_file(readme, ec)) return readme.lexically_normal().string();
  return {};
}

int ShowUsage(UsageRequest request) {
  std::error_code ec;
  // Linux links /proc/self/exe to the running binary, so this works even when the shell found the
  // program through PATH. If the link cannot be read, the error code form gives an empty path and
  // does not throw.
  const std::string readme = FindReadme(std::filesystem::read_symlink("/proc/self/exe", ec));
  switch (request) {
    case UsageRequest::Help:
      return platform::WriteAll(STDOUT_FILENO, UsageText(readme)) ? 0 : 1;
    case UsageRequest::Version:
      return platform::WriteAll(STDOUT_FILENO, VersionText()) ? 0 : 1;
    case UsageRequest::NoArguments:
      if (!platform::WriteAll(STDERR_FILENO, UsageText(readme))) {
        // Nobody reads standard error: the exit status still says it.
      }
      return kUsageStatus;
  }
  // Not reached for the three named requests, which all return above; it gives the function a
  // value on every path.
  return kUsageStatus;
}

}  // namespace app
