/*
 * Turns typed replies into numbers and choices, and builds new song file contents in memory from
 * the bytes passed in. Records count from 1, so record n begins at (n - 1) * kRecordSize. The
 * functions keep no state, and the caller does the reading and writing.
 */
#include "songs/editor_rules.h"

#include <cmath>

#include "platform/numbers.h"
#include "songs/song_record.h"

namespace songs {

std::string ThereAreLine(int64_t count) {
  return "There are" + platform::ListingNumber(static_cast<double>(count)) + "Music Records.";
}

std::optional<int32_t> EditRecordNumber(std::string_view reply) {
  const double value = platform::ReadNumber(reply);
  // Fractions such as 2.5 are refused, not rounded, and the range test comes before the cast to 32
  // bits.
  if (value != std::floor(value) || value < 1 || value > kMaxSongs) return std::nullopt;
  return static_cast<int32_t>(value);
}

int64_t DeleteRecordNumber(std::string_view reply) {
  const double value = std::floor(platform::ReadNumber(reply));
  // Casting a double outside the 64-bit range is undefined, so the clamp stops just short of 2^63.
  if (value >= 9.2e18) return INT64_MAX;
  if (value <= -9.2e18) return INT64_MIN;
  return static_cast<int64_t>(value);
}

std::string WithoutRecord(std::string_view file_bytes, int64_t n) {
  const size_t whole = file_bytes.size() / kRecordSize;
  std::string out;
  out.reserve(whole * kRecordSize);
  for (size_t i = 0; i < whole; ++i)
    if (static_cast<int64_t>(i) + 1 != n)
      out.append(file_bytes.substr(i * kRecordSize, kRecordSize));
  return out;
}

std::string WithSongAdded(std::string_view file_bytes, std::string_view song_bytes) {
  std::string out(file_bytes);
  // The resize both cuts and pads: two records and a small rest shrink to two, while a rest over
  // half grows to three, making the song record 4.
  out.resize(static_cast<size_t>(EditorCount(file_bytes.size())) * kRecordSize, '\0');
  out += song_bytes;
  return out;
}

std::string WithSongReplaced(std::string_view file_bytes, int64_t n, std::string_view song_bytes) {
  std::string out(file_bytes);
  // n must be at least 1, or the subtraction wraps. song_bytes must be kRecordSize long, or later
  // records shift.
  const size_t at = static_cast<size_t>(n - 1) * kRecordSize;
  if (out.size() < at + kRecordSize) out.resize(at + kRecordSize, '\0');
  out.replace(at, kRecordSize, song_bytes);
  return out;
}

std::string RecordBytes(std::string_view file_bytes, int64_t n) {
  std::string out;
  const size_t at = static_cast<size_t>(n - 1) * kRecordSize;
  // For n below 1, at has wrapped, but the test of n keeps it from use.
  if (n >= 1 && at < file_bytes.size()) out = file_bytes.substr(at, kRecordSize);
  out.resize(kRecordSize, '\0');
  return out;
}

bool ConfirmsDelete(std::string_view reply) { return reply == "Y" || reply == "y"; }

AnotherReply EnterAnotherChoice(std::string_view reply) {
  if (reply == "Y" || reply == "y") return AnotherReply::Again;
  if (reply.empty() || reply == "N" || reply == "n") return AnotherReply::Menu;
  return AnotherReply::AskAgain;
}

MenuChoice MenuChoiceOf(std::string_view reply) {
  const std::string choice = platform::Trim(reply);
  if (choice.size() != 1 || choice[0] < '1' || choice[0] > '5') return MenuChoice::Unknown;
  // The enum's order must match the menu's digits: '1' gives 0, Add, and '5' gives 4, Quit.
  return static_cast<MenuChoice>(choice[0] - '1');
}

}  // namespace songs
