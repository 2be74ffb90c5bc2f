/*
 * Turns a SetupRequest into the texts that tie the door to one of seven BBS packages: the paths of
 * a node, its configuration file, and the menu entry or field list for the BBS. Nothing here
 * touches the disk; everything is returned by value. NodeConfiguration takes its first and last
 * lines from NodePathsOf, while BbsSideOf picks one builder by Kind, and the builders share
 * Quoted, ShellWord and Fields. The node file's name and the /FD switch are spelled out again in
 * the builders that start melodarc directly, so a change to NodeConfigurationName or CallWords has
 * to be made there too.
 */
#include "setup/bbs_side.h"

namespace setup {

namespace {

std::string N(int16_t node) { return std::to_string(node); }

// A string as TOML's and HJSON's quoted strings take it.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // The escape goes in front of the character, which is then added as usual: a"b becomes "a\"b".
    // Characters other than the quote and the backslash pass unchanged.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A word for /bin/sh: as it is when it holds nothing the shell treats specially.
std::string ShellWord(const std::string& word) {
  // An empty word fails this test on purpose: it comes out as '', which the shell still counts as
  // one argument, where nothing at all would vanish from the command.
  if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789/._-+:@%,") == std::string::npos)
    return word;
  std::string out = "'";
  // Inside single quotes the shell has no escape, so a quote in the word closes the string, adds
  // an escaped quote and opens it again: it's becomes 'it'\''s'.
  for (const char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// "label" padded to a column, then the value: the fields as the configuration program
// shows them.
std::string Fields(const std::vector<std::pair<std::string, std::string>>& fields) {
  // The longest label sets the column, with two spaces after it. For Mystic's Command and Data the
  // width is 7, so Command gets 2 spaces and Data 5, and both values start at the tenth column.
  size_t width = 0;
  for (const auto& [label, value] : fields) width = std::max(width, label.size());
  std::string out;
  for (const auto& [label, value] : fields)
    out += label + std::string(width - label.size() + 2, ' ') + value + "\n";
  return out;
}

// The drop file type and its place have to agree with the path NodePathsOf gives for this package,
// DOOR32.SYS in the node directory. The command line is relative, so it depends on the start-up
// directory being r.Dir.
BbsSide Synchronet(const SetupRequest& r) {
  return {{{"bbs-synchronet.txt",
            "; SCFG > External Programs > Online Programs (Doors) > a section > add:\n" +
                Fields({{"Name", "Melodarc"},
                        {"Internal Code", "MELODARC"},
                        {"Start-up Directory", r.Dir},
                        {"Command Line", "./melodarc node%#.cfg /FD *%$"},
                        {"Native Executable", "Yes"},
                        {"I/O Method", "Standard (Translate Character Set: Yes)"},
                        {"Use Shell or New Context", "No"},
                        {"Modify User Data", "Yes"},
                        {"BBS Drop File Type", "DOOR32.SYS"},
                        {"Place Drop File In", "Node Directory"},
                        {"Multiple Concurrent Users", "Yes"}})}},
          "Enter the fields of " + r.Dir +
              "/bbs-synchronet.txt in SCFG: External Programs >\n"
              "Online Programs (Doors) > a section > add a program.\n",
          false};
}

BbsSide Mystic(const SetupRequest& r) {
  // The %N stays outside ShellWord: quoted together with the path, the two would reach the shell
  // as one word and run.sh would get no node number.
  return {{{"bbs-mystic.txt",
            "; ./mystic -cfg > Editors > Menu Editor > the doors menu: a new item with\n" +
                Fields({{"Command", "D3"}, {"Data", ShellWord(r.Dir + "/run.sh") + " %N"}})}},
          "Add the item of " + r.Dir +
              "/bbs-mystic.txt to the doors menu:\n./mystic -cfg > Editors > Menu Editor.\n",
          true};
}

// The submit entry finds its menu by the name doorMelodarc, so the two must change together. The
// arguments are a list of separate strings, which is why *100 needs no shell quoting here, and cwd
// is what lets the relative node file name be found.
BbsSide Enigma(const SetupRequest& r) {
  return {{{"bbs-enigma.hjson",
            "// Into config/menus/<board>-doors.hjson: the submit entry into the doors menu's\n"
            "// submit list, the menu doorMelodarc beside the other menus.\n"
            "menus: {\n"
            "    doorsMainMenu: {\n"
            "        // desc, art, prompt and config stay as they are\n"
            "        submit: [\n"
            "            // the entries already there stay as they are\n"
            "            {\n"
            "                value: { command: \"MELODARC\" }\n"
            "                action: @menu:doorMelodarc\n"
            "            }\n"
            "        ]\n"
            "    }\n"
            "    doorMelodarc: {\n"
            "        desc: Playing Melodarc\n"
            "        module: abracadabra\n"
            "        config: {\n"
            "            name: Melodarc\n"
            "            dropFileType: DOOR\n"
            "            io: stdio\n"
            "            encoding: cp437\n"
            "            nodeMax: 0\n"
            "            cmd: " +
                Quoted(r.Dir + "/melodarc") +
                "\n"
                "            cwd: " +
                Quoted(r.Dir) +
                "\n"
                "            args: [ \"node{node}.cfg\", \"/FD\", \"*100\" ]\n"
                "        }\n"
                "    }\n"
                "}\n"}},
          "Merge " + r.Dir +
              "/bbs-enigma.hjson into ENiGMA's config/menus/<board>-doors.hjson:\n"
              "the submit entry into the doors menu's submit list, doorMelodarc beside the "
              "other menus.\n",
          false};
}

// The chain is launched from the BBS's root, so the command first changes into the door's
// directory; the && keeps the door from starting if that fails. The quotes around *100 stop the
// shell from expanding it as a file name pattern.
BbsSide Wwiv(const SetupRequest& r) {
  return {{{"bbs-wwiv.txt",
            "; wwivconfig > Chains > Insert, with:\n" +
                Fields({{"A) Description", "Melodarc"},
                        {"B) Filename",
                         "cd " + ShellWord(r.Dir) + " && exec ./melodarc node%N.cfg /FD \"*100\""},
                        {"F) Exec Mode", "STDIO"},
                        {"I) Launch From", "BBS Root Directory"},
                        {"K) Multi user", "Yes"}})}},
          "Enter the fields of bbs-wwiv.txt in wwivconfig: Chains > Insert.\n",
          false};
}

// The path goes in as a TOML string, hence Quoted. No node number appears in the data, since the
// package itself hands it to run.sh.
BbsSide Talisman(const SetupRequest& r) {
  return {{{"bbs-talisman.toml",
            "# An item of Talisman's menus/doors.toml, beside the menu's own [menu] section.\n"
            "[[menuitem]]\n"
            "command = \"RUNDOOR\"\n"
            "hotkey = \"M\"\n"
            "data = " +
                Quoted(r.Dir + "/run.sh") + "\n"}},
          "Add the [[menuitem]] of bbs-talisman.toml to Talisman's menus/doors.toml.\n",
          true};
}

// Like Talisman's item, this names run.sh without a node number and puts the path through Quoted
// for TOML.
BbsSide Envy(const SetupRequest& r) {
  return {{{"bbs-envy.toml",
            "# A door of doors.toml in Envy's data path; the doors menu lists every door.\n"
            "[[door]]\n"
            "key = \"MELODARC\"\n"
            "name = \"Melodarc\"\n"
            "script = " +
                Quoted(r.Dir + "/run.sh") + "\n"}},
          "Add the [[door]] of bbs-envy.toml to doors.toml in Envy's data path.\n",
          true};
}

// Two files are needed: the section defines the door, and the menu item's DATA line names that
// section. Renaming Melodarc in one means renaming it in the other.
BbsSide Magicka(const SetupRequest& r) {
  return {{{"bbs-magicka.ini", "; A section of Magicka's config/doors.ini.\n"
                               "[Melodarc]\n"
                               "command = " +
                                   r.Dir +
                                   "/run.sh\n"
                                   "stdio = true\n"
                                   "codepage = CP437\n"},
           {"bbs-magicka.mnu", "HOTKEY M\n"
                               "COMMAND RUNDOOR\n"
                               "DATA Melodarc\n"}},
          "Add the section of " + r.Dir +
              "/bbs-magicka.ini to Magicka's config/doors.ini,\n"
              "and the item of " +
              r.Dir + "/bbs-magicka.mnu to the doors menu, menus/doors.mnu.\n",
          true};
}

}  // namespace

NodePaths NodePathsOf(const SetupRequest& r, int16_t node) {
  const std::string own = r.Dir + "/node" + N(node);
  // A root of "/" is dropped because each path below adds its own slash: Mystic's node 2 then
  // gives /temp2/door32.sys rather than //temp2/door32.sys.
  const std::string root = r.Root == "/" ? "" : r.Root;
  switch (r.Kind) {
    case BbsKind::Synchronet:
      // Synchronet reads MODUSER.DAT back from the drop file's directory, its node
      // directory.
      return {root + "/node" + N(node) + "/DOOR32.SYS", root + "/node" + N(node), true};
    case BbsKind::Mystic:
      // Leaving out the third member keeps ModUserDirIsTheBbs false: MODUSER.DAT goes to the
      // door's own node directory. The letter case of the drop file name differs between packages
      // and matters on a case-sensitive file system.
      return {root + "/temp" + N(node) + "/door32.sys", own};
    case BbsKind::Enigma:
      return {root + "/drop/node" + N(node) + "/DOOR.SYS", own};
    case BbsKind::Wwiv:
      return {root + "/e/" + N(node) + "/temp/door.sys", own};
    case BbsKind::Talisman:
      return {root + "/temp/" + N(node) + "/door32.sys", own};
    case BbsKind::Envy:
      return {root + "/temp/" + N(node) + "/door.sys", own};
    case BbsKind::Magicka:
      return {root + "/node" + N(node) + "/door.sys", own};
  }
  // Reached only by a Kind outside the cases above. With no default in the switch, a compiler can
  // warn when a new package is added to the enum but not here.
  return {};
}

std::string NodeConfigurationName(int16_t node) { return "node" + N(node) + ".cfg"; }

std::string NodeConfiguration(const SetupRequest& r, int16_t node) {
  const NodePaths paths = NodePathsOf(r, node);
  // The file is read by position, one value to a line: drop file, BBS name, the sysop's first and
  // last name, MODUSER.DAT directory. An empty value still writes its line break, so the lines
  // after it keep their places.
  return paths.DropFile + "\n" + r.BbsName + "\n" + r.SysopFirstName + "\n" + r.SysopLastName +
         "\n" + paths.ModUserDir + "\n";
}

BbsSide BbsSideOf(const SetupRequest& r) {
  switch (r.Kind) {
    case BbsKind::Synchronet:
      return Synchronet(r);
    case BbsKind::Mystic:
      return Mystic(r);
    case BbsKind::Enigma:
      return Enigma(r);
    case BbsKind::Wwiv:
      return Wwiv(r);
    case BbsKind::Talisman:
      return Talisman(r);
    case BbsKind::Envy:
      return Envy(r);
    case BbsKind::Magicka:
      return Magicka(r);
  }
  return {};
}

std::vector<std::string> CallWords(int16_t node) {
  // These are finished arguments, not shell text, so *100 stands here without the quotes that
  // Wwiv's command needs.
  return {NodeConfigurationName(node), "/FD", "*100"};
}

}  // namespace setup
