/*
 * Carries out the songs commands: export to text, import from text, and check. SongsCommand picks
 * the tool from the arguments; the tool gathers output, messages and exit status in a
 * SongToolResult, and RunSongsCommand writes them out last. Export and check only read the song
 * file, while import changes it through ChangeSongFile, with a callback that decides under the
 * lock what the new contents are. Status 1 stands for faults or a failure, 2 for a command line
 * that fits no command.
 */
#include "songs/song_tools.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "door/error_trap.h"
#include "platform/descriptor.h"
#include "platform/error_numbers.h"
#include "platform/exits.h"
#include "platform/files/files.h"
#include "platform/numbers.h"
#include "songs/song_check.h"
#include "songs/song_file.h"
#include "songs/song_record.h"

namespace songs {

namespace {

constexpr const char* kUsage = "usage: melodarc songs export [FILE]\n"
                               "       melodarc songs import TEXTFILE [--append]\n"
                               "       melodarc songs check\n";

// Indexes count from 0, the record numbers people read from 1.
std::string Record(size_t index) { return "record " + std::to_string(index + 1) + ": "; }

std::string Songs(size_t n) { return std::to_string(n) + (n == 1 ? " song" : " songs"); }

std::string Failure(const platform::TrappedError& e) {
  return std::string(door::ErrorText(e.Number)) + " (error " + std::to_string(e.Number) + ")";
}

std::string ReadStandardInput() {
  std::string bytes;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(0, chunk, sizeof chunk);
    // A signal can interrupt the read before any byte arrives; that is no failure, so it is tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    // n is negative here and the append below takes it as a size, so this line counts on ErrorTrap
    // to leave by throwing.
    if (n < 0) platform::ErrorTrap(platform::ErrorNumberFromErrno(errno));
    if (n == 0) return bytes;
    bytes.append(chunk, static_cast<size_t>(n));
  }
}

// For 500 bytes this names the last 26, after two whole records. Callers test first that there is
// a remainder.
std::string TrailingPart(size_t size) {
  return "the last " + std::to_string(size % kRecordSize) + " bytes are no whole record";
}

// The song file's bytes, or nothing with the reason in result (exit status 1).
std::optional<std::string> ReadForTool(const std::string& song_path, const std::string& shown,
                                       SongToolResult& result) {
  try {
    std::optional<std::string> bytes = ReadSongFile(song_path);
    // Tests that there is a file, not that it has contents: an empty file goes back as an empty
    // string, and the caller carries on.
    if (bytes) return bytes;
    result.Err = "melodarc songs: there is no song file " + shown + "\n";
  } catch (const platform::TrappedError& e) {
    result.Err = "melodarc songs: cannot read " + shown + ": " + Failure(e) + "\n";
  }
  result.Status = 1;
  return std::nullopt;
}

}  // namespace

// The word itself may be in any letter case; the command after it is compared in SongsCommand
// exactly as typed.
bool IsSongsCommand(const std::vector<std::string>& arguments) {
  return !arguments.empty() && platform::UpperCase(arguments[0]) == "SONGS";
}

// Songs keep their order, but a record without an answer is left out, so those after it move up
// when the text is imported again. The record numbers in faults and comments are those of the file
// read.
ExportedSongs SongsFromBytes(std::string_view file_bytes) {
  ExportedSongs out;
  const size_t whole = file_bytes.size() / kRecordSize;
  for (size_t i = 0; i < whole; ++i) {
    const SongRecord record = SongFromBytes(file_bytes.substr(i * kRecordSize, kRecordSize));
    DecodedSong decoded = DecodeSong(record);
    if (!HoldsSong(record)) {
      // Counts on DecodeSong to name at least one fault for a record without an answer, since
      // front() needs an element.
      out.Faults.push_back(Record(i) + decoded.Faults.front() + "; left out");
      continue;
    }
    PackSong song;
    song.Clue = decoded.Clue;
    song.Notes = decoded.Notes;
    song.Title = decoded.Title;
    // A song with faults is still exported. Each fault goes to the messages and also into the
    // text, as a comment line above the song.
    for (const std::string& fault : decoded.Faults) {
      out.Faults.push_back(Record(i) + fault + "; the text does not give it back as stored");
      song.Comments.push_back(Record(i) + fault);
    }
    out.Songs.push_back(std::move(song));
  }
  if (file_bytes.size() % kRecordSize != 0)
    out.Faults.push_back(TrailingPart(file_bytes.size()) + "; left out");
  return out;
}

std::vector<std::string> CheckSongBytes(std::string_view file_bytes) {
  std::vector<std::string> faults;
  const size_t whole = file_bytes.size() / kRecordSize;
  size_t songs = 0;
  for (size_t i = 0; i < whole; ++i) {
    const SongRecord record = SongFromBytes(file_bytes.substr(i * kRecordSize, kRecordSize));
    const DecodedSong decoded = DecodeSong(record);
    for (const std::string& fault : decoded.Faults) faults.push_back(Record(i) + fault);
    // Such a record has its decoding faults listed above, but is not put through CheckSong or
    // counted as a song.
    if (!HoldsSong(record)) continue;
    ++songs;
    for (const SongProblem& problem : CheckSong(decoded.Clue, decoded.Notes, decoded.Title))
      faults.push_back(Record(i) + problem.What);
  }
  if (file_bytes.size() % kRecordSize != 0) faults.push_back(TrailingPart(file_bytes.size()));
  if (whole > static_cast<size_t>(kMaxSongs))
    faults.push_back("the records after 32766 are never drawn");
  // An empty file has no records and no remainder, so this is the one fault that keeps it from
  // passing as sound.
  if (songs == 0) faults.push_back("no record holds a song: callers are told there are none");
  return faults;
}

// Kept apart from the faults, so that CheckSongFile can print these without raising its exit
// status.
std::vector<std::string> SongWarningsOfBytes(std::string_view file_bytes) {
  std::vector<std::string> warnings;
  for (size_t i = 0; i < file_bytes.size() / kRecordSize; ++i) {
    const SongRecord record = SongFromBytes(file_bytes.substr(i * kRecordSize, kRecordSize));
    if (!HoldsSong(record)) continue;
    if (const auto cut = ClueCutWarning(record.Clue))
      warnings.push_back(Record(i) + "warning: " + *cut);
  }
  return warnings;
}

namespace {

// "-", /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N name a descriptor that is
// already open: written as it is, where a new file in /dev could not be put in its place.
std::optional<int> OpenDescriptorNamed(std::string_view path) {
  if (path.empty() || path == "-" || path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  for (std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (path.substr(0, prefix.size()) != prefix) continue;
    const std::string_view digits = path.substr(prefix.size());
    // Six digits at most keep the number within what stoi can return. Any other ending makes the
    // path an ordinary file name for ExportSongs.
    if (digits.empty() || digits.size() > 6 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
      return std::nullopt;
    // "/dev/fd/1" gives 1, which ExportSongs then handles just like "-".
    return std::stoi(std::string(digits));
  }
  return std::nullopt;
}

}  // namespace

SongToolResult ExportSongs(const std::string& song_path, const std::string& text_path) {
  SongToolResult result;
  const std::string shown = ShownSongPath(song_path);
  const std::optional<std::string> bytes = ReadForTool(song_path, shown, result);
  if (!bytes) return result;
  const ExportedSongs exported = SongsFromBytes(*bytes);
  const std::string text = SongPackText(
      exported.Songs,
      {"Melodarc songs from " + shown + ": " + Songs(exported.Songs.size()) + ".",
       "A song is a block of clue:, notes: and title: lines; blank lines part the songs.",
       "\"melodarc songs import FILE\" makes the song file from this text again."});
  for (const std::string& fault : exported.Faults) result.Err += shown + ": " + fault + "\n";
  // Faults do not stop the export: the text is still written, and the status tells a script that
  // it does not match the file in full.
  if (!exported.Faults.empty()) result.Status = 1;
  const std::optional<int> open_fd = OpenDescriptorNamed(text_path);
  // An optional without a value equals no number, so an ordinary path passes this test and the
  // next and reaches ReplaceWhole. Text for standard output is only stored here; RunSongsCommand
  // writes it.
  if (open_fd == STDOUT_FILENO) {
    result.Out = text;
    return result;
  }
  if (open_fd) {
    // A descriptor the shell opened: process substitution's /dev/fd/63, 2 for standard error.
    if (!platform::WriteAll(*open_fd, text)) {
      result.Err +=
          "melodarc songs: cannot write " + text_path + ": " + std::strerror(errno) + "\n";
      result.Status = 1;
    }
    return result;
  }
  try {
    platform::ReplaceWhole(text_path, text);
  } catch (const platform::TrappedError& e) {
    result.Err += "melodarc songs: cannot write " + text_path + ": " + Failure(e) + "\n";
    result.Status = 1;
  }
  return result;
}

// All or nothing: a single error in the text refuses every song in it. The text is read and
// checked before ChangeSongFile takes the lock, so slow standard input keeps no other change
// waiting.
SongToolResult ImportSongs(const std::string& text_path, const std::string& song_path,
                           bool append) {
  SongToolResult result;
  const std::string shown = ShownSongPath(song_path);
  const bool from_stdin = text_path == "-" || text_path == "/dev/stdin";
  const std::string text_name = from_stdin ? "standard input" : text_path;
  std::string text;
  try {
    text = from_stdin ? ReadStandardInput() : platform::ReadWholeFile(text_path);
  } catch (const platform::TrappedError& e) {
    // This error number is reported as the reader's size limit; the shift by 20 turns that limit
    // from bytes into MiB.
    if (e.Number == platform::kOutOfMemory)
      result.Err = "melodarc songs: " + text_name + " is larger than " +
                   std::to_string(platform::kMostBytesRead >> 20) +
                   " MiB, the most the door reads of a file; " + shown + " was not changed\n";
    else
      result.Err = "melodarc songs: cannot read " + text_name + ": " + Failure(e) + "\n";
    result.Status = 1;
    return result;
  }
  const SongPack pack = ReadSongPack(text);
  for (const PackError& error : pack.Errors)
    result.Err += text_name + ":" + std::to_string(error.Line) + ": " + error.What + "\n";
  // Warnings tell how stored songs will look, so they are left out when errors mean that nothing
  // gets stored.
  if (pack.Errors.empty())
    for (const PackError& warning : pack.Warnings)
      result.Err +=
          text_name + ":" + std::to_string(warning.Line) + ": warning: " + warning.What + "\n";
  // Holds the reason for a refusal, from two places: the tests just below, which end the import
  // before the lock is taken, and the callback, which sets it for the message after ChangeSongFile
  // returns.
  std::string refused;
  if (!pack.Errors.empty())
    refused = std::to_string(pack.Errors.size()) + " faults";
  else if (pack.Songs.empty())
    refused = text_name + " holds no song";
  else if (pack.Songs.size() > static_cast<size_t>(kMaxSongs))
    refused = Songs(pack.Songs.size()) + "; the song file numbers 32766 at most";
  if (!refused.empty()) {
    result.Err += "melodarc songs: " + refused + "; " + shown + " was not changed\n";
    result.Status = 1;
    return result;
  }
  const std::string bytes = SongPackBytes(pack.Songs);
  SongChange change;
  try {
    // Runs under the lock on the file as it is at that moment, so the records counted here are the
    // very ones the new songs follow. Without append the old contents do not matter, and even a
    // file with a broken end is replaced.
    change = ChangeSongFile(song_path, [&](const std::string& now) -> std::optional<std::string> {
      if (!append) return bytes;
      // Songs added after a partial record would be read out of step: behind 500 bytes the first
      // would start 26 bytes into the third record.
      if (now.size() % kRecordSize != 0) {
        refused = shown + " ends in a part of a record (" + TrailingPart(now.size()) +
                  "): see \"melodarc songs check\"";
      } else if (now.size() / kRecordSize + pack.Songs.size() > static_cast<size_t>(kMaxSongs)) {
        // The limit holds for old and new together: 32760 records there and 10 songs to add make
        // 32770, which is refused.
        refused = Songs(now.size() / kRecordSize + pack.Songs.size()) +
                  " in all; the song file numbers 32766 at most";
      }
      if (!refused.empty()) return std::nullopt;
      return now + bytes;
    });
  } catch (const platform::TrappedError& e) {
    // Assigned, not appended: warnings about songs that were not stored are dropped.
    result.Err = "melodarc songs: " + shown + " was not changed: " + Failure(e) + "\n";
    result.Status = 1;
    return result;
  }
  // No wait that a signal could end is passed above, so this means that the callback gave nothing,
  // and refused holds its reason.
  if (!change.Written) {
    result.Err = "melodarc songs: " + refused + "; " + shown + " was not changed\n";
    result.Status = 1;
    return result;
  }
  // Exact for an append, since the callback refused a remainder. A file that was replaced may have
  // ended in a partial record, so its message counts by EditorCount instead.
  const size_t before = change.Before.size() / kRecordSize;
  const size_t after = change.After.size() / kRecordSize;
  if (change.Created)
    result.Out = shown + " created: " + Songs(after) + " from " + text_name + "\n";
  else if (append)
    result.Out = shown + ": " + Songs(pack.Songs.size()) + " from " + text_name +
                 " added after the " + std::to_string(before) + " there (" + Songs(after) + ")\n";
  else
    result.Out = shown + ": " + Songs(after) + " from " + text_name + " written in place of " +
                 std::to_string(EditorCount(change.Before.size())) + " records\n";
  return result;
}

// The findings are what was asked for, so they go to Out; Err is used only when the file cannot be
// read. Warnings are printed but leave the status at 0.
SongToolResult CheckSongFile(const std::string& song_path) {
  SongToolResult result;
  const std::string shown = ShownSongPath(song_path);
  const std::optional<std::string> bytes = ReadForTool(song_path, shown, result);
  if (!bytes) return result;
  const std::vector<std::string> faults = CheckSongBytes(*bytes);
  for (const std::string& fault : faults) result.Out += shown + ": " + fault + "\n";
  for (const std::string& warning : SongWarningsOfBytes(*bytes))
    result.Out += shown + ": " + warning + "\n";
  const size_t records = bytes->size() / kRecordSize;
  if (faults.empty()) {
    result.Out += shown + ": " + Songs(records) + ", every one sound\n";
  } else {
    result.Out += shown + ": " + std::to_string(records) + " records, " +
                  std::to_string(faults.size()) + (faults.size() == 1 ? " fault\n" : " faults\n");
    result.Status = 1;
  }
  return result;
}

// Here arguments starts at the command, after the word "songs" that IsSongsCommand looks for. Too
// many arguments, or a third one other than --append, fall through to the usage text.
SongToolResult SongsCommand(const std::vector<std::string>& arguments, const std::string& dir) {
  const std::string command = arguments.empty() ? "" : arguments[0];
  const size_t count = arguments.size();
  if (command == "export" && count <= 2)
    return ExportSongs(SongFilePath(dir), count == 2 ? arguments[1] : "-");
  if (command == "import" && (count == 2 || (count == 3 && arguments[2] == "--append")))
    return ImportSongs(arguments[1], SongFilePath(dir), count == 3);
  if (command == "check" && count == 1) return CheckSongFile(SongFilePath(dir));
  return {.Status = 2, .Out = "", .Err = kUsage};
}

int RunSongsCommand(const std::vector<std::string>& arguments) {
  SongToolResult result = SongsCommand(arguments, ".");
  // Output that could not be written, as on a full disk, turns success into 1; a status that
  // already tells of a failure is kept.
  if (!platform::WriteAll(1, result.Out) && result.Status == 0) result.Status = 1;
  // A failure to write the messages is ignored, as there is nowhere left to report it.
  [[maybe_unused]] const bool told = platform::WriteAll(2, result.Err);
  return result.Status;
}

}  // namespace songs
