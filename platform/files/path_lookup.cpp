#include "platform/files/path_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <climits>

#include "platform/numbers.h"

namespace platform {

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperCaseLetter(a[i]) != UpperCaseLetter(b[i])) return false;
  return true;
}

// The parts of a path between its slashes, empty ones left out.
std::vector<std::string_view> Parts(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The part named name under part at, made when it is new.
size_t Below(PathLookup& lookup, size_t at, std::string_view name) {
  auto& below = lookup.Parts[at].Below;
  if (const auto known = below.find(name); known != below.end()) return known->second;
  const size_t made = lookup.Parts.size();
  lookup.Parts[at].Below.emplace(std::string(name), made);
  lookup.Parts.emplace_back();
  return made;
}

// The names in directory dir (the host's path of part at), read once and again only
// after the directory changed, so that a file made during the run (a drop file written
// back, a new MODUSER.DAT) is seen.
const std::vector<std::string>* ListingOf(PathLookup& lookup, size_t at, const std::string& dir) {
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) return nullptr;
  const std::optional<PathLookup::Listing>& known = lookup.Parts[at].Entries;
  if (known && known->Device == st.st_dev && known->Inode == st.st_ino &&
      known->Modified.tv_sec == st.st_mtim.tv_sec && known->Modified.tv_nsec == st.st_mtim.tv_nsec)
    return &known->Names;
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return nullptr;
  ++lookup.DirectoriesListed;
  PathLookup::Listing read{
      .Device = st.st_dev, .Inode = st.st_ino, .Modified = st.st_mtim, .Names = {}};
  while (const dirent* entry = readdir(listing)) read.Names.emplace_back(entry->d_name);
  closedir(listing);
  return &lookup.Parts[at].Entries.emplace(std::move(read)).Names;
}

// The entry of directory dir (of part at) whose name equals name regardless of ASCII
// letter case; the smallest such name when several differ only in case, so the choice
// is stable.
std::string CaseInsensitiveEntry(PathLookup& lookup, size_t at, const std::string& dir,
                                 std::string_view name) {
  const auto best_of = [&](const std::vector<std::string>* names) {
    std::string best;
    if (names == nullptr) return best;
    for (const std::string& entry : *names) {
      if (!SameIgnoringCase(entry, name)) continue;
      if (best.empty() || entry < best) best = entry;
    }
    return best;
  };
  const std::string best = best_of(ListingOf(lookup, at, dir));
  if (best.empty() || Exists((dir.back() == '/' ? dir : dir + '/') + best)) return best;
  // Gone within the same tick of the directory's clock: read it once more.
  lookup.Parts[at].Entries.reset();
  return best_of(ListingOf(lookup, at, dir));
}

// The host's name for part (part number at, under directory part dir_at), in the
// directory resolved so far; empty when there is none.
std::string FindPart(PathLookup& lookup, size_t at, size_t dir_at, const std::string& resolved,
                     const std::string& part) {
  const std::string& spelled = lookup.Parts[at].Spelling;
  if (!spelled.empty() && Exists(resolved + spelled)) return spelled;
  if (Exists(resolved + part)) return part;
  const std::string upper = UpperCase(part);
  if (upper != part && Exists(resolved + upper)) return upper;
  const std::string& found = lookup.Parts[at].Found;
  if (!found.empty() && Exists(resolved + found)) return found;
  std::string entry = CaseInsensitiveEntry(lookup, dir_at, resolved.empty() ? "." : resolved, part);
  if (!entry.empty()) lookup.Parts[at].Found = entry;
  return entry;
}

}  // namespace

std::string MapDosPath(std::string_view path, const Environment& env) {
  std::string mapped(path);
  for (char& c : mapped)
    if (c == '\\') c = '/';
  const bool has_drive =
      mapped.size() >= 2 && mapped[1] == ':' &&
      ((mapped[0] >= 'A' && mapped[0] <= 'Z') || (mapped[0] >= 'a' && mapped[0] <= 'z'));
  if (!has_drive) return mapped;
  char letter = mapped[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  std::string rest = mapped.substr(2);
  std::string root = EnvOrEmpty(env, std::string("KARVEL_DRIVE_") + letter);
  if (root.empty()) return rest;
  // "C:DOOR.SYS" and "C:\DOOR.SYS" both end up directly under the drive's directory.
  const bool root_slash = root.back() == '/';
  const bool rest_slash = !rest.empty() && rest.front() == '/';
  if (root_slash && rest_slash)
    rest.erase(0, 1);
  else if (!root_slash && !rest_slash && !rest.empty())
    root += '/';
  return root + rest;
}

void RememberSpelling(PathLookup& lookup, std::string_view dos_path, std::string_view spelled,
                      const Environment& env) {
  const std::string asked = MapDosPath(dos_path, env);
  const std::string host = MapDosPath(spelled, env);
  if (asked.empty() || host.empty() || (asked.front() == '/') != (host.front() == '/')) return;
  if (asked.size() >= PATH_MAX || host.size() >= PATH_MAX) return;  // no file has such a name
  const std::vector<std::string_view> asked_parts = Parts(asked);
  const std::vector<std::string_view> host_parts = Parts(host);
  size_t at = asked.front() == '/' ? 1 : 0;
  for (size_t i = 0; i < asked_parts.size() && i < host_parts.size(); ++i) {
    if (!SameIgnoringCase(asked_parts[i], host_parts[i])) return;
    at = Below(lookup, at, asked_parts[i]);
    if (asked_parts[i] != host_parts[i]) lookup.Parts[at].Spelling = std::string(host_parts[i]);
  }
}

std::string ResolvePath(PathLookup& lookup, std::string_view path) {
  if (path.empty()) return {};
  if (path.size() >= PATH_MAX) return std::string(path);
  const bool absolute = path.front() == '/';
  std::string resolved = absolute ? "/" : "";
  size_t at = absolute ? 1 : 0;  // the part resolved so far, as the door spells it
  bool matching = true;          // once a part matches nothing, the rest cannot exist either
  size_t start = absolute ? 1 : 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string part(path.substr(start, end - start));
    const bool last = end == path.size();
    if (!part.empty()) {
      if (matching) {
        const size_t dir_at = at;
        at = Below(lookup, at, part);
        if (part != "." && part != "..") {
          const std::string found = FindPart(lookup, at, dir_at, resolved, part);
          if (found.empty())
            matching = false;
          else
            part = found;
        }
      }
      resolved += part;
      if (!last) resolved += '/';
    } else if (last && !resolved.empty() && resolved.back() != '/') {
      resolved += '/';
    }
    start = end + 1;
  }
  return resolved;
}

std::string HostPath(PathLookup& lookup, std::string_view path, const Environment& env) {
  return ResolvePath(lookup, MapDosPath(path, env));
}

}  // namespace platform
