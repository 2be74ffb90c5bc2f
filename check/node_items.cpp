// The check of the other nodes' configuration files beside this one: two nodes on one
// drop file play each other's callers, and two on one MODUSER.DAT directory overwrite
// each other's result.
#include <climits>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "check/check_run.h"
#include "check/path_facts.h"
#include "door/start_door.h"
#include "dropfiles/drop_formats.h"
#include "game/wager_rules.h"
#include "platform/files/files.h"
#include "platform/numbers.h"

namespace check {

namespace {

namespace fs = std::filesystem;

constexpr uintmax_t kLargestConfiguration = 4096;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Where one configuration file sends its node's drop file and MODUSER.DAT.
struct NodeFiles {
  std::string Name;      // as the sysop finds it
  std::string DropFile;  // the host path; empty when a node token makes it per node
  std::string ModUserDir;
};

std::string Canonical(const std::string& path) {
  // The door refuses such a path at once; std::filesystem would take the square of its length.
  if (path.size() >= PATH_MAX) return path;
  std::error_code error;
  const fs::path found = fs::weakly_canonical(path, error);
  return (error ? fs::path(path).lexically_normal() : found).string();
}

bool HasNodeToken(const std::string& line) {
  const std::string upper = platform::UpperCase(line);
  return upper.find("%PCBNODE%") != std::string::npos ||
         upper.find("%WCNODEID%") != std::string::npos;
}

// The lines of a small text file, CR LF or LF, a UTF-8 byte-order mark skipped.
std::vector<std::string> LinesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.starts_with(kByteOrderMark)) text.erase(0, kByteOrderMark.size());
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    at = end + 1;
  }
  return lines;
}

// What the door would make of a configuration's lines, as the call reads them.
NodeFiles FilesOf(CheckRun& run, const std::string& name, const std::vector<std::string>& lines,
                  const dropfiles::DropFormat& format) {
  NodeFiles node;
  node.Name = name;
  const std::string line = platform::Trim(lines[0]);
  if (!HasNodeToken(line)) {
    const std::string dos = door::SubstituteEnvironment(platform::UpperCase(line), run.D.Io.Env);
    node.DropFile = Canonical(Absolute(run, platform::HostPath(run.D.Io.Paths, dos, run.D.Io.Env)));
  }
  const size_t mod_user_line = format.PortAndNodeFromConfig && lines.size() > 6 ? 6 : 4;
  if (lines.size() > mod_user_line) {
    const std::string host = platform::HostPath(
        run.D.Io.Paths, game::ModUserDosPath(lines[mod_user_line]), run.D.Io.Env);
    node.ModUserDir = Canonical(Absolute(run, DirectoryOf(host)));
  }
  return node;
}

// The configuration files in dir other than the one checked (same_as): small text files
// whose first line names a drop file.
void CollectOthers(CheckRun& run, const std::string& dir, const struct stat& same_as,
                   std::vector<NodeFiles>& into) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
    struct stat st {};
    if (::stat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (st.st_dev == same_as.st_dev && st.st_ino == same_as.st_ino) continue;
    if (static_cast<uintmax_t>(st.st_size) > kLargestConfiguration) continue;
    if (::access(entry.path().c_str(), R_OK) != 0) continue;
    const std::vector<std::string> lines = LinesOf(entry.path());
    if (lines.size() < 5) continue;
    const dropfiles::DropFormat* format =
        dropfiles::FormatNamed(platform::UpperCase(platform::Trim(lines[0])));
    if (format == nullptr) continue;
    const std::string shown = dir == "." ? entry.path().filename().string() : entry.path().string();
    into.push_back(FilesOf(run, shown, lines, *format));
  }
}

}  // namespace

void CheckOtherNodes(CheckRun& run) {
  if (run.Markers.Local == 1) return;
  if (!run.ModUserLineRead) {
    Add(run, Verdict::Skipped, "other nodes", "not checked: the configuration file comes first");
    return;
  }
  const std::string config =
      platform::HostPath(run.D.Io.Paths, run.Markers.ConfigPath, run.D.Io.Env);
  struct stat own {};
  if (::stat(config.c_str(), &own) != 0) return;
  const std::string shown_config = door::ConfigPathAsGiven(run.D);
  const std::vector<std::string> lines = LinesOf(config);
  const dropfiles::DropFormat* format =
      lines.empty() ? nullptr
                    : dropfiles::FormatNamed(platform::UpperCase(platform::Trim(lines[0])));
  if (format == nullptr) return;
  NodeFiles mine = FilesOf(run, shown_config, lines, *format);
  // The directory line as the game read it from this file.
  mine.ModUserDir = Canonical(
      Absolute(run, DirectoryOf(platform::HostPath(
                        run.D.Io.Paths, game::ModUserDosPath(run.ModUserDir), run.D.Io.Env))));

  std::vector<NodeFiles> others;
  CollectOthers(run, ".", own, others);
  const std::string config_dir = DirectoryOf(config);
  if (Canonical(Absolute(run, config_dir)) != Canonical(run.WorkDir))
    CollectOthers(run, config_dir, own, others);

  bool clash = false;
  const std::string unused = " (if that file serves no node, remove it from the door's directory)";
  for (const NodeFiles& other : others) {
    if (!mine.DropFile.empty() && other.DropFile == mine.DropFile) {
      clash = true;
      Add(run, Verdict::Fail, "other nodes",
          other.Name + " names the same drop file " + mine.DropFile + " as " + shown_config +
              ": one node's callers would play as the other node's last caller; make line 1 of "
              "each node's configuration that node's own drop file" +
              unused);
    }
    if (!mine.ModUserDir.empty() && other.ModUserDir == mine.ModUserDir) {
      clash = true;
      Add(run, Verdict::Fail, "other nodes",
          other.Name + " names the same MODUSER.DAT directory " + mine.ModUserDir + " as " +
              shown_config +
              ": each node's result overwrites the other's (a BBS that reads MODUSER.DAT back "
              "gives one caller the other's credits); give each node a directory of its own" +
              unused);
    }
  }
  if (clash) return;
  Add(run, Verdict::Ok, "other nodes",
      others.empty()
          ? "no other configuration file beside " + shown_config
          : std::to_string(others.size()) +
                (others.size() == 1 ? " other configuration file" : " other configuration files") +
                " beside " + shown_config +
                ", none naming its drop file or its MODUSER.DAT directory");
}

}  // namespace check
