/*
 * Judges whether a call's drop file is left over from an earlier call, by comparing its stat data
 * with a one-line stamp kept per node. TellOldDropFile reads the stamp at the start and warns the
 * sysop, but lets the call go on. RememberDropFile replaces the stamp at the end, so it must run
 * after the check and after the drop file's write-back. Both find the file and the node number
 * through the same helpers, which keeps the two ends comparable.
 */
#include "door/drop_file_age.h"

#include <sys/stat.h>

#include <charconv>
#include <ctime>
#include <string>

#include "door/start_door.h"
#include "door/tell_sysop.h"
#include "platform/exits.h"
#include "platform/files/files.h"

namespace door {

namespace {

constexpr int64_t kDaySeconds = 86400;

// Gives nullopt for an empty path, a failed stat or anything but a regular file. stat follows
// symbolic links, so a link is judged by its target.
std::optional<FileIdentity> Identify(const std::string& host_path) {
  struct stat st {};
  if (host_path.empty() || ::stat(host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return std::nullopt;
  return FileIdentity{.Device = static_cast<uint64_t>(st.st_dev),
                      .Inode = static_cast<uint64_t>(st.st_ino),
                      .Size = static_cast<int64_t>(st.st_size),
                      .ModifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec),
                      .ModifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec),
                      .Path = host_path};
}

std::string DropFileHostPath(DoorContext& d) {
  return platform::HostPath(d.Io.Paths, d.Caller.DropFilePath, d.Io.Env);
}

// Zero and negative node numbers count as node 1 and share its stamp.
int16_t NodeOf(const DoorContext& d) {
  return d.Caller.NodeNumber > 0 ? d.Caller.NodeNumber : int16_t{1};
}

// A manual clock replaces the system time, so the one-day limit can be checked against a fixed
// moment.
int64_t SecondsNow(const DoorContext& d) {
  return d.Io.Clock.Manual ? d.Io.Clock.ManualEpochSeconds : static_cast<int64_t>(::time(nullptr));
}

}  // namespace

std::string WhenText(int64_t seconds) {
  const auto at = static_cast<time_t>(seconds);
  tm local{};
  if (localtime_r(&at, &local) == nullptr) return "an unknown time";
  char text[32];
  std::strftime(text, sizeof text, "%m-%d-%Y %H:%M", &local);
  return text;
}

namespace {

// The path is left to AgeOfDropFile. A file rewritten with the same content still differs here
// through its modification time.
bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.Device == b.Device && a.Inode == b.Inode && a.Size == b.Size &&
         a.ModifiedSeconds == b.ModifiedSeconds && a.ModifiedNanoseconds == b.ModifiedNanoseconds;
}

// Nanoseconds decide when the seconds are equal: 100 s 5 ns is older than 100 s 9 ns. Equal times
// are not older.
bool Older(const FileIdentity& a, const FileIdentity& b) {
  return a.ModifiedSeconds < b.ModifiedSeconds ||
         (a.ModifiedSeconds == b.ModifiedSeconds && a.ModifiedNanoseconds < b.ModifiedNanoseconds);
}

}  // namespace

// The path comes last because it may hold spaces; ParseStamp takes everything after the fifth
// number as the path.
std::string StampText(const FileIdentity& file) {
  return std::to_string(file.Device) + " " + std::to_string(file.Inode) + " " +
         std::to_string(file.Size) + " " + std::to_string(file.ModifiedSeconds) + " " +
         std::to_string(file.ModifiedNanoseconds) + " " + file.Path + "\n";
}

std::optional<FileIdentity> ParseStamp(std::string_view text) {
  FileIdentity file;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  const auto number = [&](auto& into) {
    const auto [next, error] = std::from_chars(at, end, into);
    // Each number must end at a space with no text missing after it. For "7 42 1024 500 9 /bbs/x",
    // at moves past "7 " and the next call starts at 42; a number too large for its field fails
    // too.
    if (error != std::errc{} || next == end || *next != ' ') return false;
    at = next + 1;
    return true;
  };
  if (!number(file.Device) || !number(file.Inode) || !number(file.Size) ||
      !number(file.ModifiedSeconds) || !number(file.ModifiedNanoseconds))
    return std::nullopt;
  std::string_view path(at, static_cast<size_t>(end - at));
  // One closing line end is dropped; a further one inside the rest, or no path at all, makes the
  // text no stamp.
  if (path.ends_with('\n')) path.remove_suffix(1);
  if (path.empty() || path.find('\n') != std::string_view::npos) return std::nullopt;
  file.Path = std::string(path);
  return file;
}

DropFileAge AgeOfDropFile(const FileIdentity& now, const std::optional<FileIdentity>& last,
                          int64_t now_seconds) {
  // The stamp counts only for the same path, so a configuration pointed at another file is not
  // held to the old one. An older time also counts, as with a file put back from a copy. This
  // verdict goes before the day limit.
  if (last && last->Path == now.Path && (SameFile(now, *last) || Older(now, *last)))
    return DropFileAge::SinceLastCall;
  // Exactly one day old is still Fresh: at 200000 the limit is 113600, so a file of 113600 passes
  // and one of 113599 does not. A time in the future passes as well.
  if (now.ModifiedSeconds < now_seconds - kDaySeconds) return DropFileAge::OlderThanADay;
  return DropFileAge::Fresh;
}

std::string StampPath(int16_t node) { return "melodarc-node" + std::to_string(node) + ".last"; }

DropFileAgeFacts AgeOfCallsDropFile(DoorContext& d) {
  DropFileAgeFacts facts{.Node = NodeOf(d)};
  const std::optional<FileIdentity> now = Identify(DropFileHostPath(d));
  if (!now) return facts;
  std::optional<FileIdentity> last;
  const std::string stamp = StampPath(NodeOf(d));
  try {
    last = ParseStamp(platform::ReadWholeFile(stamp));
  } catch (const platform::TrappedError&) {
    // No stamp yet (the node's first call), or an unreadable one: nothing to compare.
  }
  facts.Written = now->ModifiedSeconds;
  // The stamp's modification time stands in for the call's end, because the file was stamped as
  // that call left it.
  if (last) facts.LastCallEnded = last->ModifiedSeconds;
  facts.Age = AgeOfDropFile(*now, last, SecondsNow(d));
  return facts;
}

void TellOldDropFile(DoorContext& d) {
  const DropFileAgeFacts age = AgeOfCallsDropFile(d);
  const std::string shown = "the drop file " + DropFileAsWritten(d);
  const std::string fix = "make line 1 of " + ConfigPathAsGiven(d) +
                          " the file the BBS writes for this node (each node's configuration "
                          "its own node's drop file)";
  switch (age.Age) {
    case DropFileAge::Fresh:
      return;
    case DropFileAge::SinceLastCall:
      TellSysop(d, shown + " has not been written since the last call on node " +
                       std::to_string(age.Node) + " ended (" + WhenText(age.LastCallEnded) +
                       "): this call plays as that call's caller; " + fix);
      return;
    case DropFileAge::OlderThanADay:
      TellSysop(d, shown + " was written " + WhenText(age.Written) +
                       ", more than a day ago: if the BBS writes this call's drop file "
                       "elsewhere, this call plays as an old caller; " +
                       fix);
      return;
  }
}

void RememberDropFile(DoorContext& d) {
  // The file is looked at again here because the write-back changes its time; a stamp from the
  // start of the call would make the untouched file look new next time.
  const std::optional<FileIdentity> left = Identify(DropFileHostPath(d));
  // With no drop file left, the earlier stamp stays as it is.
  if (!left) return;
  try {
    platform::ReplaceWhole(StampPath(NodeOf(d)), StampText(*left));
  } catch (const platform::TrappedError&) {
    // Without the stamp the next call is only not told; the call itself is done.
  }
}

}  // namespace door
