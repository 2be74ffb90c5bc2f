/*
 * Turns the words after "setup" into a SetupRequest or the text of a refusal, without looking at
 * the disk. ParseSetupArguments walks the words once and returns at the first it cannot take. What
 * depends on the whole line comes after the loop: the required directory and --bbs, then Dir, then
 * Root, whose default is cut from the finished Dir. An option given twice keeps its later value.
 */
#include "setup/setup_request.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <utility>

namespace setup {

namespace {

struct KindName {
  std::string_view Name;
  BbsKind Kind;
};
// Names are in lower case because the lookup compares them with the lowered value of --bbs; an
// entry with a capital would never match.
constexpr std::array<KindName, 7> kKinds = {{{"synchronet", BbsKind::Synchronet},
                                             {"mystic", BbsKind::Mystic},
                                             {"enigma", BbsKind::Enigma},
                                             {"wwiv", BbsKind::Wwiv},
                                             {"talisman", BbsKind::Talisman},
                                             {"envy", BbsKind::Envy},
                                             {"magicka", BbsKind::Magicka}}};
// Keeps node numbers well inside int16_t, so the narrowing in NodeNumber loses nothing and a loop
// that steps past LastNode cannot overflow.
constexpr int16_t kMaxNode = 999;

std::string Lower(std::string text) {
  // The character goes in as unsigned char because std::tolower is undefined for negative values
  // other than EOF, which a plain char above 0x7f can be.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool HasControl(const std::string& text) {
  return std::any_of(text.begin(), text.end(),
                     [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

std::optional<int16_t> NodeNumber(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so the end test is what refuses
  // "3x". Empty text, as in either half of "-", and a number too big for int come back as errors.
  if (error != std::errc{} || end != text.data() + text.size() || value < 1 || value > kMaxNode)
    return std::nullopt;
  return static_cast<int16_t>(value);
}

// An absolute, normalised path with no trailing slash; "" when it cannot be one.
std::string AbsolutePath(const std::string& path, const std::string& work_dir) {
  if (path.empty() || HasControl(path)) return {};
  std::filesystem::path p = path;
  if (p.is_relative()) p = std::filesystem::path(work_dir) / p;
  // Normalising works on the text alone: "/bbs/doors/../games/" becomes "/bbs/games/", and the
  // loop then drops the last slash. Symbolic links are not followed.
  std::string out = p.lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

ParsedSetup Refused(std::string why) { return {std::nullopt, std::move(why)}; }

}  // namespace

bool IsSetupCommand(const std::vector<std::string>& arguments) {
  return !arguments.empty() && Lower(arguments[0]) == "setup";
}

std::string SetupUsage() {
  return "Usage: melodarc setup DIR --bbs synchronet|mystic|enigma|wwiv|talisman|envy|magicka\n"
         "                      [--nodes N | N-M] [--user USER] [--root BBSDIR]\n"
         "                      [--name BBSNAME] [--sysop \"FIRST LAST\"]\n"
         "Makes the door's directory DIR for that BBS package and nodes N to M (default 1),\n"
         "writes the BBS's side of the set-up into a file in DIR, and checks every node.\n"
         "--user: the user the BBS runs the door as (root only: the files become its own).\n"
         "--root: the BBS's own directory (default: two levels above DIR).\n";
}

ParsedSetup ParseSetupArguments(const std::vector<std::string>& arguments,
                                const std::string& work_dir) {
  SetupRequest request;
  bool have_kind = false;
  std::string dir;
  std::string root;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (word.rfind("--", 0) != 0) {
      if (!dir.empty()) return Refused("only one directory, please: " + word);
      dir = word;
      continue;
    }
    // Each option takes a value, and the next word is taken as that value even when it starts with
    // "--".
    if (i + 1 >= arguments.size()) return Refused(word + " needs a value");
    const std::string& value = arguments[++i];
    if (HasControl(value)) return Refused(word + " has a control character in its value");
    if (word == "--bbs") {
      const std::string name = Lower(value);
      if (name == "rlogin")
        return Refused("--bbs rlogin is not available yet: this version has no RLogin door server");
      const auto found = std::find_if(kKinds.begin(), kKinds.end(),
                                      [&](const KindName& k) { return k.Name == name; });
      if (found == kKinds.end()) return Refused("--bbs " + value + " is no BBS package I know");
      request.Kind = found->Kind;
      request.KindName = name;
      have_kind = true;
    } else if (word == "--nodes") {
      const size_t dash = value.find('-');
      // With no dash, substr takes the whole value, and last copies first: "4" gives nodes 4 to 4.
      // "2-5" is split at position 1 into 2 and 5.
      const auto first = NodeNumber(std::string_view(value).substr(0, dash));
      const auto last =
          dash == std::string::npos ? first : NodeNumber(std::string_view(value).substr(dash + 1));
      if (!first || !last || *last < *first)
        return Refused("--nodes " + value + ": give N or N-M, from 1 to 999, N not above M");
      request.FirstNode = *first;
      request.LastNode = *last;
    } else if (word == "--user") {
      if (value.empty()) return Refused("--user needs a user name");
      request.User = value;
    } else if (word == "--root") {
      root = value;
    } else if (word == "--name") {
      if (value.find_first_not_of(' ') == std::string::npos)
        return Refused("--name needs the BBS's name");
      request.BbsName = value;
    } else if (word == "--sysop") {
      const size_t start = value.find_first_not_of(' ');
      if (start == std::string::npos) return Refused("--sysop needs the sysop's name");
      // "FIRST MIDDLE LAST" gives "FIRST" and "MIDDLE LAST": the split is at the first run of
      // blanks. For a single word blank is npos, substr stops at the end of the text, and the last
      // name is empty.
      const size_t blank = value.find(' ', start);
      request.SysopFirstName = value.substr(start, blank - start);
      const size_t rest = blank == std::string::npos ? blank : value.find_first_not_of(' ', blank);
      request.SysopLastName = rest == std::string::npos ? "" : value.substr(rest);
    } else {
      return Refused("no option " + word);
    }
  }
  if (dir.empty()) return Refused("name the door's directory");
  if (!have_kind) return Refused("name the BBS package with --bbs");
  request.Dir = AbsolutePath(dir, work_dir);
  if (request.Dir.empty() || request.Dir == "/")
    return Refused("the door's directory cannot be " + dir);
  // Two levels above "/bbs/doors/melodarc" is "/bbs". An empty --root counts as not given, and for
  // a directory right under the root the result stays "/".
  if (root.empty()) {
    request.Root = std::filesystem::path(request.Dir).parent_path().parent_path().string();
  } else {
    request.Root = AbsolutePath(root, work_dir);
    if (request.Root.empty()) return Refused("--root " + root + " is no directory name");
  }
  return {request, {}};
}

}  // namespace setup
