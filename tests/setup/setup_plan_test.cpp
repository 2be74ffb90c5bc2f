/*
 * Checks setup in the order its data flows: words become a SetupRequest, the request gives node
 * paths, configuration texts and the BBS side, and from these comes the list of wanted entries.
 * PlanSetup then compares wanted entries with what is on disk and chooses one action for each. The
 * tests pass disk states in as plain values, so no directory is touched. Parsed supplies the
 * request for the tests between parsing and planning, which therefore rely on the parser's
 * defaults, above all on the BBS root it derives from the door's directory.
 */
#include "setup/setup_plan.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "setup/bbs_side.h"
#include "setup/setup_request.h"

namespace setup {
namespace {

// Relative directories are resolved against /home/sysop. When parsing fails, the error is reported
// and an empty request is returned, so the calling test goes on instead of reading an empty
// optional.
SetupRequest Parsed(std::vector<std::string> words) {
  ParsedSetup p = ParseSetupArguments(words, "/home/sysop");
  EXPECT_TRUE(p.Request) << p.Error;
  return p.Request.value_or(SetupRequest{});
}

TEST(ParseSetupArguments, TakesTheDirectoryKindNodesAndNames) {
  // The package name is taken in any case and stored in lower case, and the closing slash is
  // dropped. Without --root the root is two levels above the door: /home/sysop/doors/melodarc
  // gives /home/sysop. The first word of the sysop's name is the first name and the rest the last
  // name, with blanks around them removed.
  const SetupRequest r = Parsed({"doors/melodarc/", "--bbs", "Talisman", "--nodes", "2-4", "--user",
                                 "bbs", "--name", "The Dark Tower", "--sysop", " Jane  van Doe"});
  EXPECT_EQ(r.Dir, "/home/sysop/doors/melodarc");
  EXPECT_EQ(r.Kind, BbsKind::Talisman);
  EXPECT_EQ(r.KindName, "talisman");
  EXPECT_EQ(r.FirstNode, 2);
  EXPECT_EQ(r.LastNode, 4);
  EXPECT_EQ(r.User, "bbs");
  EXPECT_EQ(r.Root, "/home/sysop");
  EXPECT_EQ(r.BbsName, "The Dark Tower");
  EXPECT_EQ(r.SysopFirstName, "Jane");
  EXPECT_EQ(r.SysopLastName, "van Doe");

  const SetupRequest one = Parsed({"/sbbs/xtrn/melodarc", "--bbs", "synchronet", "--nodes", "3",
                                   "--root", "/srv/sbbs/../sbbs"});
  // A single number stands for a range of one node, so both ends are 3.
  EXPECT_EQ(one.FirstNode, 3);
  EXPECT_EQ(one.LastNode, 3);
  EXPECT_EQ(one.Root, "/srv/sbbs");
  EXPECT_EQ(one.User, "");
}

TEST(ParseSetupArguments, RefusesWhatItCannotTake) {
  struct Case {
    std::vector<std::string> words;
    std::string_view why;
  };
  // A package that is known but not offered gets a different message from an unknown one. Node
  // numbers start at 1, and a range must not run backwards.
  const Case kCases[] = {
      {{"/d", "--bbs", "rlogin"}, "--bbs rlogin is not available yet"},
      {{"/d", "--bbs", "pcboard"}, "--bbs pcboard is no BBS package I know"},
      {{"/d"}, "name the BBS package with --bbs"},
      {{"--bbs", "envy"}, "name the door's directory"},
      {{"/", "--bbs", "envy"}, "the door's directory cannot be /"},
      {{"/d", "/e", "--bbs", "envy"}, "only one directory"},
      {{"/d", "--bbs", "envy", "--nodes", "4-2"}, "--nodes 4-2: give N or N-M"},
      {{"/d", "--bbs", "envy", "--nodes", "0"}, "--nodes 0"},
      {{"/d", "--bbs", "envy", "--nodes", "1-x"}, "--nodes 1-x"},
      {{"/d", "--bbs", "envy", "--nodes"}, "--nodes needs a value"},
      {{"/d", "--bbs", "envy", "--name", "A\nB"}, "control character"},
      {{"/d", "--bbs", "envy", "--colour", "red"}, "no option --colour"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const ParsedSetup p = ParseSetupArguments(c.words, "/");
    EXPECT_FALSE(p.Request);
    // The reason is searched for within the message, so text around it may change without breaking
    // the case.
    EXPECT_NE(p.Error.find(c.why), std::string::npos) << p.Error;
  }
}

TEST(NodePaths, EachPackageNamesItsOwnDropFileForTheNode) {
  struct Case {
    std::string kind, dir, drop, moduser;
  };
  // All directories lie two levels below their BBS root, from which the drop file path is built.
  // Only Synchronet uses the BBS's own node directory for the last line; the others get a node
  // directory under the door.
  const Case kCases[] = {
      {"synchronet", "/sbbs/xtrn/melodarc", "/sbbs/node2/DOOR32.SYS", "/sbbs/node2"},
      {"mystic", "/mystic/doors/melodarc", "/mystic/temp2/door32.sys",
       "/mystic/doors/melodarc/node2"},
      {"enigma", "/enigma-bbs/doors/melodarc", "/enigma-bbs/drop/node2/DOOR.SYS",
       "/enigma-bbs/doors/melodarc/node2"},
      {"wwiv", "/wwiv/doors/melodarc", "/wwiv/e/2/temp/door.sys", "/wwiv/doors/melodarc/node2"},
      {"talisman", "/home/bbs/doors/melodarc", "/home/bbs/temp/2/door32.sys",
       "/home/bbs/doors/melodarc/node2"},
      {"envy", "/home/bbs/doors/melodarc", "/home/bbs/temp/2/door.sys",
       "/home/bbs/doors/melodarc/node2"},
      {"magicka", "/home/magicka/doors/melodarc", "/home/magicka/node2/door.sys",
       "/home/magicka/doors/melodarc/node2"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.kind);
    const SetupRequest r = Parsed({c.dir, "--bbs", c.kind, "--nodes", "1-2", "--sysop", "Ann"});
    // The order of the lines is fixed: drop file, BBS name, sysop's first name, last name,
    // directory. "Ann" has no last name, yet its line must stay, or the directory would move up
    // into its place.
    EXPECT_EQ(NodeConfiguration(r, 2), c.drop + "\nMy BBS\nAnn\n\n" + c.moduser + "\n");
  }
  // A BBS in the root directory: no doubled slash.
  const SetupRequest top = Parsed({"/doors/melodarc", "--bbs", "magicka"});
  // Here the root is "/" itself, and simply joining it with "/node1" would give "//node1".
  EXPECT_EQ(NodePathsOf(top, 1).DropFile, "/node1/door.sys");
}

TEST(BbsSideOf, ADirectoryWithBlanksAndQuotesStaysOneWordInEachFormat) {
  const SetupRequest r = Parsed({"/srv/Al's \"BBS\"/doors/mel", "--bbs", "wwiv"});
  // A single quote cannot stand inside single quotes in a shell, so the word is closed, an escaped
  // quote added and the word opened again. The closing quote is left off here because the cases
  // end the word at different places.
  const std::string shell = "'/srv/Al'\\''s \"BBS\"/doors/mel";
  struct Case {
    BbsKind kind;
    std::string line;
  };
  // The first two lines are read as shell words and use single quotes, while the last two are
  // quoted strings in which only the double quotes need a backslash.
  const Case kCases[] = {
      {BbsKind::Wwiv,
       "B) Filename     cd " + shell + "' && exec ./melodarc node%N.cfg /FD \"*100\"\n"},
      {BbsKind::Mystic, "Data     " + shell + "/run.sh' %N\n"},
      {BbsKind::Talisman, "data = \"/srv/Al's \\\"BBS\\\"/doors/mel/run.sh\"\n"},
      {BbsKind::Enigma, "cwd: \"/srv/Al's \\\"BBS\\\"/doors/mel\"\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    SetupRequest kind = r;
    kind.Kind = c.kind;
    EXPECT_NE(BbsSideOf(kind).Files.at(0).Content.find(c.line), std::string::npos)
        << BbsSideOf(kind).Files.at(0).Content;
  }
}

// The order is the songs, the two screens and the start script; the tests below find the first in
// music.dat and the last in run.sh.
const SharedContents kShared = {"songs", "ansi screen", "ascii screen", "#!/bin/sh\n"};

// Keeps the order of the entries, which the next test compares along with the paths.
std::vector<std::string> PathsOf(const std::vector<Entry>& entries) {
  std::vector<std::string> out;
  for (const Entry& e : entries) out.push_back(e.Path);
  return out;
}

TEST(WantedEntries, ParentsFirstTheDoorsFilesTheNodesAndTheBbsSide) {
  const SetupRequest r = Parsed({"/m/doors/melodarc", "--bbs", "magicka", "--nodes", "1-2"});
  const std::vector<Entry> wanted = WantedEntries(r, kShared, "/usr/bin/melodarc");
  const std::string d = "/m/doors/melodarc";
  // The order is part of the result: a directory comes before whatever lies in it, so entries can
  // be created one after another from the front.
  EXPECT_EQ(PathsOf(wanted),
            (std::vector<std::string>{
                "/m", "/m/doors", d, d + "/melodarc", d + "/music.dat", d + "/ansi.mus",
                d + "/ascii.mus", d + "/run.sh", d + "/node1.cfg", d + "/node1", d + "/node2.cfg",
                d + "/node2", d + "/bbs-magicka.ini", d + "/bbs-magicka.mnu"}));
  for (const Entry& e : wanted) {
    SCOPED_TRACE(e.Path);
    // Only "/m" and "/m/doors" are shorter than the door's directory; everything else is that
    // directory or lies below it, so length is enough to tell parents apart.
    const bool parent = e.Path.size() < d.size();
    EXPECT_EQ(e.Parent, parent);
    // Directories above the door and the link to the program are not handed to the BBS user.
    EXPECT_EQ(e.OwnedByUser, !parent && e.Type != EntryType::Link);
    // Directories and the start script need the execute bit, hence 0755; plain files get 0644.
    const uint32_t mode = e.Type == EntryType::Link                                   ? 0777
                          : e.Type == EntryType::Directory || e.Path == d + "/run.sh" ? 0755
                                                                                      : 0644;
    EXPECT_EQ(e.Mode, mode);
  }
  EXPECT_EQ(wanted[3].Type, EntryType::Link);
  EXPECT_EQ(wanted[3].Content, "/usr/bin/melodarc");
  EXPECT_EQ(wanted[4].Content, "songs");
  EXPECT_EQ(wanted[7].Content, "#!/bin/sh\n");
}

TEST(WantedEntries, SynchronetKeepsItsNodeDirectoriesAndNeedsNoStartScript) {
  const SetupRequest r = Parsed({"/sbbs/xtrn/melodarc", "--bbs", "synchronet", "--nodes", "1-3"});
  const std::vector<std::string> paths = PathsOf(WantedEntries(r, kShared, "/p"));
  // Synchronet's nodes use /sbbs/node1 and so on, which belong to the BBS, so setup must neither
  // create them nor add node directories of its own.
  for (const char* absent :
       {"/sbbs/node1", "/sbbs/xtrn/melodarc/node1", "/sbbs/xtrn/melodarc/run.sh"})
    EXPECT_EQ(std::count(paths.begin(), paths.end(), absent), 0) << absent;
  // Node 3 ends the range, so this also shows that the last node is included, and only once.
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "/sbbs/xtrn/melodarc/node3.cfg"), 1);
}

TEST(PlanSetup, CreatesWhatIsMissingAndLeavesWhatDiffers) {
  struct Case {
    Entry want;
    OnDisk now;
    Action action;
    std::string_view why;
  };
  const Entry file = {EntryType::File, "/d/node1.cfg", "a\n"};
  const Entry dir = {EntryType::Directory, "/d/node1", ""};
  const Entry link = {EntryType::Link, "/d/melodarc", "/usr/bin/melodarc"};
  // Builds something present with mode 0644 and owned by root. No owner is asked for in this test,
  // so type and content decide.
  auto there = [](EntryType type, std::string content) {
    return OnDisk{true, type, std::move(content), 0644, 0, 0};
  };
  // An empty OnDisk means nothing is there. Contents are compared byte by byte, so a changed line
  // ending is enough to keep the file. Nothing that differs is ever replaced, whether by type,
  // content or link target.
  const Case kCases[] = {
      {file, {}, Action::Create, ""},
      {file, there(EntryType::File, "a\n"), Action::Unchanged, ""},
      {file, there(EntryType::File, "a\r\n"), Action::Kept, "it differs from what setup writes"},
      {file, there(EntryType::Link, "/elsewhere"), Action::Kept, "a symbolic link is there"},
      {file, there(EntryType::Other, ""), Action::Kept, "something else is there"},
      {dir, {}, Action::Create, ""},
      {dir, there(EntryType::Directory, ""), Action::Unchanged, ""},
      {dir, there(EntryType::File, "x"), Action::Kept, "a file is there, not a directory"},
      {link, there(EntryType::Link, "/usr/bin/melodarc"), Action::Unchanged, ""},
      {link, there(EntryType::Link, "/opt/bin/melodarc"), Action::Kept,
       "it points to /opt/bin/melodarc, not /usr/bin/melodarc"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.want.Path) + " " + std::string(c.why));
    const std::vector<Step> steps = PlanSetup({c.want}, {{c.want.Path, c.now}}, {});
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].Do, c.action);
    EXPECT_NE(steps[0].Why.find(c.why), std::string::npos) << steps[0].Why;
  }
}

TEST(PlanSetup, SetsTheOwnerAndAFilesModeWhereOnlyTheyDiffer) {
  // The user and group setup should give to entries marked as owned by the user; an empty
  // FileOwner stands for a run without --user.
  const FileOwner bbs = {true, 1000, 1000};
  const Entry file = {EntryType::File, "/d/music.dat", "songs", 0644, true};
  const Entry dir = {EntryType::Directory, "/d", {}, 0755, true};
  // The last value marks a directory above the door, and the one before it says that it is not to
  // be owned by the user.
  const Entry parent = {EntryType::Directory, "/srv", {}, 0755, false, true};
  const Entry link = {EntryType::Link, "/d/melodarc", "/usr/bin/melodarc", 0777, false};
  struct Case {
    std::string_view name;
    Entry want;
    OnDisk now;
    FileOwner owner;
    Action action;
  };
  // Content is judged before owner and mode: the edited file is kept although both are wrong. A
  // file's mode is corrected even without --user, but its owner only with it. A directory has its
  // owner set while its mode 0750 is accepted, and parents and links are left as they are.
  const Case kCases[] = {
      {"ours", file, {true, EntryType::File, "songs", 0644, 1000, 1000}, bbs, Action::Unchanged},
      {"root's", file, {true, EntryType::File, "songs", 0644, 0, 0}, bbs, Action::Adjust},
      {"other group", file, {true, EntryType::File, "songs", 0644, 1000, 0}, bbs, Action::Adjust},
      {"mode 600", file, {true, EntryType::File, "songs", 0600, 1000, 1000}, bbs, Action::Adjust},
      {"mode 600, no --user",
       file,
       {true, EntryType::File, "songs", 0600, 0, 0},
       {},
       Action::Adjust},
      {"root's, no --user",
       file,
       {true, EntryType::File, "songs", 0644, 0, 0},
       {},
       Action::Unchanged},
      {"edited and root's",
       file,
       {true, EntryType::File, "my songs", 0600, 0, 0},
       bbs,
       Action::Kept},
      {"directory root's", dir, {true, EntryType::Directory, "", 0755, 0, 0}, bbs, Action::Adjust},
      {"directory mode 750",
       dir,
       {true, EntryType::Directory, "", 0750, 1000, 1000},
       bbs,
       Action::Unchanged},
      {"parent root's",
       parent,
       {true, EntryType::Directory, "", 0700, 0, 0},
       bbs,
       Action::Unchanged},
      {"link root's",
       link,
       {true, EntryType::Link, "/usr/bin/melodarc", 0777, 0, 0},
       bbs,
       Action::Unchanged},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The plan is made for a single entry, so its only step is the first.
    EXPECT_EQ(PlanSetup({c.want}, {{c.want.Path, c.now}}, c.owner)[0].Do, c.action);
  }
}

}  // namespace
}  // namespace setup
