// The song editor's rules, without I/O.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace songs {

// "There are 5 Music Records.": the count as an integer item (blank, digits, blank).
std::string ThereAreLine(int64_t count);
// The record to edit: a whole number from 1 to 32766, else nothing.
std::optional<int32_t> EditRecordNumber(std::string_view reply);
// The record to delete: the number read, rounded down (clamped to the 64-bit range).
int64_t DeleteRecordNumber(std::string_view reply);
// The song file without record n: whole records only, in order; a trailing part of
// a record is not copied. A number that names no record copies every record.
std::string WithoutRecord(std::string_view file_bytes, int64_t n);

// The song file with song after its last whole record (a trailing part of a record
// over half a record counts as one and is filled with zero bytes, a smaller one goes).
std::string WithSongAdded(std::string_view file_bytes, std::string_view song_bytes);
// The song file with record n (1 to its editor's count) replaced.
std::string WithSongReplaced(std::string_view file_bytes, int64_t n, std::string_view song_bytes);
// Record n as the file holds it, zero bytes past the end.
std::string RecordBytes(std::string_view file_bytes, int64_t n);

// A delete goes ahead only for Y or y.
bool ConfirmsDelete(std::string_view reply);

// "Enter Another?": Y or y another song, N, n or ENTER alone the menu; anything else is
// asked again.
enum class AnotherReply { Again, Menu, AskAgain };
AnotherReply EnterAnotherChoice(std::string_view reply);

// The menu's reply, blanks around it allowed: 1 to 4 a command, 5 quits; anything else
// is no choice, and the menu asks again.
enum class MenuChoice { Add, Edit, List, Delete, Quit, Unknown };
MenuChoice MenuChoiceOf(std::string_view reply);

}  // namespace songs
