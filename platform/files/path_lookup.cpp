#include "platform/files/path_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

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

// The names in directory dir, read once and again only after the directory changed, so
// that a file made during the run (a drop file written back, a new MODUSER.DAT) is seen.
const std::vector<std::string>* ListingOf(PathLookup& lookup, const std::string& dir) {
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) return nullptr;
  const auto known = lookup.Listings.find(dir);
  if (known != lookup.Listings.end() && known->second.Modified.tv_sec == st.st_mtim.tv_sec &&
      known->second.Modified.tv_nsec == st.st_mtim.tv_nsec)
    return &known->second.Names;
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return nullptr;
  ++lookup.DirectoriesListed;
  PathLookup::Listing read{.Modified = st.st_mtim, .Names = {}};
  while (const dirent* entry = readdir(listing)) read.Names.emplace_back(entry->d_name);
  closedir(listing);
  return &(lookup.Listings[dir] = std::move(read)).Names;
}

// The entry of directory dir whose name equals name regardless of ASCII letter case;
// the smallest such name when several differ only in case, so the choice is stable.
std::string CaseInsensitiveEntry(PathLookup& lookup, const std::string& dir,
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
  const std::string best = best_of(ListingOf(lookup, dir));
  if (best.empty() || Exists((dir.back() == '/' ? dir : dir + '/') + best)) return best;
  // Gone within the same tick of the directory's clock: read it once more.
  lookup.Listings.erase(dir);
  return best_of(ListingOf(lookup, dir));
}

// The host's name for part, in the directory resolved so far; empty when there is none.
// asked is the path up to and including part, as the door spells it.
std::string FindPart(PathLookup& lookup, const std::string& asked, const std::string& resolved,
                     const std::string& part) {
  const auto spelled = lookup.Spellings.find(asked);
  if (spelled != lookup.Spellings.end() && Exists(resolved + spelled->second))
    return spelled->second;
  if (Exists(resolved + part)) return part;
  const std::string upper = UpperCase(part);
  if (upper != part && Exists(resolved + upper)) return upper;
  const auto found = lookup.Found.find(asked);
  if (found != lookup.Found.end() && Exists(resolved + found->second)) return found->second;
  std::string entry = CaseInsensitiveEntry(lookup, resolved.empty() ? "." : resolved, part);
  if (!entry.empty()) lookup.Found[asked] = entry;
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
  const std::vector<std::string_view> asked_parts = Parts(asked);
  const std::vector<std::string_view> host_parts = Parts(host);
  std::string prefix = asked.front() == '/' ? "/" : "";
  for (size_t i = 0; i < asked_parts.size() && i < host_parts.size(); ++i) {
    if (!SameIgnoringCase(asked_parts[i], host_parts[i])) return;
    std::string key = prefix + std::string(asked_parts[i]);
    if (asked_parts[i] != host_parts[i]) lookup.Spellings[key] = std::string(host_parts[i]);
    prefix = std::move(key) + '/';
  }
}

std::string ResolvePath(PathLookup& lookup, std::string_view path) {
  if (path.empty()) return {};
  const bool absolute = path.front() == '/';
  std::string resolved = absolute ? "/" : "";
  std::string asked = resolved;  // the same parts as the door spells them
  bool matching = true;          // once a part matches nothing, the rest cannot exist either
  size_t start = absolute ? 1 : 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string part(path.substr(start, end - start));
    const bool last = end == path.size();
    if (!part.empty()) {
      asked += part;
      if (matching && part != "." && part != "..") {
        const std::string found = FindPart(lookup, asked, resolved, part);
        if (found.empty())
          matching = false;
        else
          part = found;
      }
      resolved += part;
      if (!last) {
        resolved += '/';
        asked += '/';
      }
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
