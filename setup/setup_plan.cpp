/*
 * Works out a set-up as data, before it is carried out. WantedEntries lists what the door's
 * directory should hold, and PlanSetup compares each entry with the state of the disk handed in as
 * a map, giving one step per entry in the same order. That order matters to whoever carries the
 * steps out, because a directory is listed ahead of what goes into it.
 */
#include "setup/setup_plan.h"

#include "setup/bbs_side.h"

namespace setup {

namespace {

const char* TypeName(EntryType type) {
  switch (type) {
    case EntryType::Directory:
      return "a directory";
    case EntryType::File:
      return "a file";
    case EntryType::Link:
      return "a symbolic link";
    case EntryType::Other:
      break;
  }
  return "something else";
}

// Unchanged, or Adjust when the owner (or a file's mode) is not the one wanted; a
// directory's mode is the sysop's to choose.
Step Same(const Entry& want, const OnDisk& now, const FileOwner& owner) {
  // Directories above the door's belong to the rest of the system, so one that exists keeps its
  // owner and mode. A link that points to the right place needs nothing more either.
  if (want.Parent || want.Type == EntryType::Link) return {want, Action::Unchanged, {}};
  const bool owner_wrong =
      owner.Change && want.OwnedByUser && (now.Uid != owner.Uid || now.Gid != owner.Gid);
  const bool mode_wrong = want.Type == EntryType::File && now.Mode != want.Mode;
  if (owner_wrong || mode_wrong) return {want, Action::Adjust, {}};
  return {want, Action::Unchanged, {}};
}

// The tests run from coarse to fine: existence, type, content, then owner and mode. Content is
// compared only once the types agree, and a mismatch in type or content gives Kept with a reason,
// so a sysop's own file is not planned for overwriting.
Step Decide(const Entry& want, const OnDisk& now, const FileOwner& owner) {
  if (!now.Exists) return {want, Action::Create, {}};
  if (now.Type != want.Type)
    return {want, Action::Kept,
            std::string(TypeName(now.Type)) + " is there, not " + TypeName(want.Type)};
  if (want.Type == EntryType::Directory || now.Content == want.Content)
    return Same(want, now, owner);
  if (want.Type == EntryType::Link)
    return {want, Action::Kept, "it points to " + now.Content + ", not " + want.Content};
  return {want, Action::Kept, "it differs from what setup writes (edited, or your own)"};
}

}  // namespace

std::vector<Entry> WantedEntries(const SetupRequest& r, const SharedContents& shared,
                                 const std::string& program) {
  const std::string& d = r.Dir;
  std::vector<Entry> out;
  // Starting at 1 skips the root slash. For "/bbs/doors/melodarc" this adds "/bbs" and
  // "/bbs/doors"; the last part has no slash after it and is added below as the door's own
  // directory.
  for (size_t slash = d.find('/', 1); slash != std::string::npos; slash = d.find('/', slash + 1))
    out.push_back({EntryType::Directory, d.substr(0, slash), {}, 0755, false, true});
  const std::vector<Entry> own = {
      {EntryType::Directory, d, {}, 0755, true},
      {EntryType::Link, d + "/melodarc", program, 0777, false},
      {EntryType::File, d + "/music.dat", shared.MusicDat, 0644, true},
      {EntryType::File, d + "/ansi.mus", shared.AnsiMus, 0644, true},
      {EntryType::File, d + "/ascii.mus", shared.AsciiMus, 0644, true},
  };
  out.insert(out.end(), own.begin(), own.end());
  const BbsSide side = BbsSideOf(r);
  if (side.UsesStartScript)
    out.push_back({EntryType::File, d + "/run.sh", shared.RunSh, 0755, true});
  for (int16_t node = r.FirstNode; node <= r.LastNode; ++node) {
    out.push_back({EntryType::File, d + "/" + NodeConfigurationName(node),
                   NodeConfiguration(r, node), 0644, true});
    const NodePaths paths = NodePathsOf(r, node);
    if (!paths.ModUserDirIsTheBbs)
      out.push_back({EntryType::Directory, paths.ModUserDir, {}, 0755, true});
  }
  for (const BbsSideFile& file : side.Files)
    out.push_back({EntryType::File, d + "/" + file.Name, file.Content, 0644, true});
  return out;
}

std::vector<Step> PlanSetup(const std::vector<Entry>& wanted,
                            const std::map<std::string, OnDisk>& on_disk, const FileOwner& owner) {
  std::vector<Step> steps;
  steps.reserve(wanted.size());
  for (const Entry& want : wanted) {
    const auto now = on_disk.find(want.Path);
    // A path absent from the map counts as not existing and becomes Create, so the map has to hold
    // each wanted path that is on disk.
    steps.push_back(Decide(want, now == on_disk.end() ? OnDisk{} : now->second, owner));
  }
  return steps;
}

}  // namespace setup
