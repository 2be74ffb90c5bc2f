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

Step Decide(const Entry& want, const OnDisk& now) {
  if (!now.Exists) return {want, Action::Create, {}};
  if (now.Type != want.Type)
    return {want, Action::Kept,
            std::string(TypeName(now.Type)) + " is there, not " + TypeName(want.Type)};
  switch (want.Type) {
    case EntryType::Directory:
      return {want, Action::Unchanged, {}};
    case EntryType::Link:
      if (now.Content == want.Content) return {want, Action::Unchanged, {}};
      return {want, Action::Kept, "it points to " + now.Content + ", not " + want.Content};
    case EntryType::File:
      if (now.Content == want.Content) return {want, Action::Unchanged, {}};
      return {want, Action::Kept, "it differs from what setup writes (edited, or your own)"};
    case EntryType::Other:
      break;
  }
  return {want, Action::Kept, {}};
}

}  // namespace

std::vector<Entry> WantedEntries(const SetupRequest& r, const SharedContents& shared,
                                 const std::string& program) {
  const std::string& d = r.Dir;
  std::vector<Entry> out;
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
                            const std::map<std::string, OnDisk>& on_disk) {
  std::vector<Step> steps;
  steps.reserve(wanted.size());
  for (const Entry& want : wanted) {
    const auto now = on_disk.find(want.Path);
    steps.push_back(Decide(want, now == on_disk.end() ? OnDisk{} : now->second));
  }
  return steps;
}

}  // namespace setup
