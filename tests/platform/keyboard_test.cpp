#include "platform/console/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

std::string Ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

std::vector<std::string> AllKeys(KeyDecoder& d) {
  std::vector<std::string> keys;
  for (std::string k = TakeKey(d); !k.empty(); k = TakeKey(d)) keys.push_back(k);
  return keys;
}

// Feeds the bytes in one go at time 0 and lets any wait run out.
std::vector<std::string> Decode(const std::string& bytes) {
  KeyDecoder d;
  FeedKeyBytes(d, bytes, 0);
  ExpireKeys(d, 1000);
  return AllKeys(d);
}

TEST(KeyDecoder, PlainKeys) {
  struct Case {
    std::string bytes;
    std::vector<std::string> keys;
  };
  const Case kCases[] = {
      {"a", {"a"}},           {"Hi 5", {"H", "i", " ", "5"}},
      {"\x7f", {"\b"}},       {"\b", {"\b"}},
      {"\r", {"\r"}},         {"\n", {"\r"}},
      {"\r\n", {"\r"}},       {"\r\r", {"\r", "\r"}},
      {"\n\n", {"\r", "\r"}}, {"x\r\ny\n", {"x", "\r", "y", "\r"}},
      {"\x03", {"\x03"}},     {std::string(1, '\0'), {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(Decode(c.bytes), c.keys);
  }
}

TEST(KeyDecoder, ExtendedKeysInEveryTerminalForm) {
  struct Case {
    std::string bytes;
    int scan;
  };
  const Case kCases[] = {
      // arrows: CSI, SS3 (application cursor keys), with modifiers
      {"\x1b[A", 0x48},
      {"\x1b[B", 0x50},
      {"\x1b[C", 0x4D},
      {"\x1b[D", 0x4B},
      {"\x1bOA", 0x48},
      {"\x1bOB", 0x50},
      {"\x1bOC", 0x4D},
      {"\x1bOD", 0x4B},
      {"\x1b[1;5A", 0x48},
      {"\x1b[1;2D", 0x4B},
      {"\x1b[1;3C", 0x4D},
      {"\x1bO5B", 0x50},
      // Home: xterm, SS3, VT220 (screen, tmux, Linux console), rxvt
      {"\x1b[H", 0x47},
      {"\x1bOH", 0x47},
      {"\x1b[1~", 0x47},
      {"\x1b[7~", 0x47},
      {"\x1b[1;5H", 0x47},
      // F1-F4: SS3 (xterm), Linux console, VT220, xterm with modifiers
      {"\x1bOP", 0x3B},
      {"\x1bOQ", 0x3C},
      {"\x1bOR", 0x3D},
      {"\x1bOS", 0x3E},
      {"\x1b[[A", 0x3B},
      {"\x1b[[B", 0x3C},
      {"\x1b[[C", 0x3D},
      {"\x1b[[D", 0x3E},
      {"\x1b[[E", 0x3F},
      {"\x1b[11~", 0x3B},
      {"\x1b[12~", 0x3C},
      {"\x1b[13~", 0x3D},
      {"\x1b[14~", 0x3E},
      {"\x1b[1;2P", 0x3B},
      {"\x1b[1;5R", 0x3D},
      // F5-F12
      {"\x1b[15~", 0x3F},
      {"\x1b[17~", 0x40},
      {"\x1b[18~", 0x41},
      {"\x1b[19~", 0x42},
      {"\x1b[20~", 0x43},
      {"\x1b[21~", 0x44},
      {"\x1b[23~", 0x85},
      {"\x1b[24~", 0x86},
      {"\x1b[21;5~", 0x44},
      {"\x1b[15;2~", 0x3F},
      // the rest of the editing block
      {"\x1b[F", 0x4F},
      {"\x1b[4~", 0x4F},
      {"\x1b[2~", 0x52},
      {"\x1b[3~", 0x53},
      {"\x1b[5~", 0x49},
      {"\x1b[6~", 0x51},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(Decode(c.bytes), std::vector<std::string>{Ext(c.scan)});
  }
}

TEST(KeyDecoder, AltLetters) {
  // ESC + letter and the UTF-8 form of letter | 0x80, both cases, all of A-Z.
  const std::string kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const int kScans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (int i = 0; i < 26; ++i) {
    for (char letter : {kLetters[i], static_cast<char>(kLetters[i] + 32)}) {
      SCOPED_TRACE(std::string(1, letter));
      uint8_t meta = static_cast<uint8_t>(letter) | 0x80;
      std::string utf8 = {static_cast<char>(0xC0 | (meta >> 6)),
                          static_cast<char>(0x80 | (meta & 0x3F))};
      EXPECT_EQ(Decode(std::string("\x1b") + letter), std::vector<std::string>{Ext(kScans[i])});
      EXPECT_EQ(Decode(utf8), std::vector<std::string>{Ext(kScans[i])});
    }
  }
  EXPECT_EQ(Decode("\x1bx"), std::vector<std::string>{Ext(0x2D)});
  EXPECT_EQ(Decode("\xc3\xae"), std::vector<std::string>{Ext(0x31)});  // meta n
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
  struct Case {
    std::string bytes;
    std::vector<std::string> keys;
  };
  const Case kCases[] = {
      {"\x1b[99~x", {"x"}},
      {"\x1b[Zx", {"x"}},         // shift-tab
      {"\x1b[2Ax", {"x"}},        // a cursor move, not a key
      {"\x1b[<0;12;5Mx", {"x"}},  // mouse report
      {"\x1b[Ix", {"x"}},         // focus in
      {"\x1b[?1;2cx", {"x"}},     // device attributes answer
      {"\x1b[12;40Rx", {"x"}},    // cursor position report
      {"\x1b[[Zx", {"x"}},
      {"\x1bOjx", {"x"}},  // keypad in application mode
      {"\x1b"
       "5x",
       {"x"}},                          // Alt + digit
      {"\x1b[1;5\x1b[A", {Ext(0x48)}},  // broken off by the next sequence
      {"\xe2\x82\xacx", {"x"}},         // the euro sign: no PC key
      {"\xc2\xa7x", {"x"}},             // U+00A7: meta of a non-letter
      {"\xc3\x80x", {"x"}},             // meta @
      {"\x80\xffx", {"x"}},             // stray bytes
      {"\xc3x", {"x"}},                 // a lead byte without its follower
      {"\x1b[" + std::string(100, '1') + "~x", {"x"}},
      {"\x1b[" + std::string(100, ';') + "\rx", {"\r", "x"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(Decode(c.bytes), c.keys);
  }
}

TEST(KeyDecoder, LoneEscapeWaitsFiftyMilliseconds) {
  KeyDecoder d;
  FeedKeyBytes(d, "\x1b", 1000);
  EXPECT_EQ(KeyDeadlineMs(d), 1050);
  ExpireKeys(d, 1049);
  EXPECT_EQ(TakeKey(d), "");
  ExpireKeys(d, 1050);
  EXPECT_EQ(TakeKey(d), "\x1b");
  EXPECT_EQ(KeyDeadlineMs(d), -1);

  // ESC ESC: the first is an Esc at once, the second waits.
  FeedKeyBytes(d, "\x1b\x1b", 2000);
  EXPECT_EQ(TakeKey(d), "\x1b");
  EXPECT_EQ(TakeKey(d), "");
  ExpireKeys(d, 2050);
  EXPECT_EQ(TakeKey(d), "\x1b");

  // A sequence split across reads within the wait is still one key.
  FeedKeyBytes(d, "\x1b[", 3000);
  FeedKeyBytes(d, "1", 3010);
  FeedKeyBytes(d, "5~", 3020);
  EXPECT_EQ(AllKeys(d), std::vector<std::string>{Ext(0x3F)});

  // An Esc long gone is not the start of the next key: Esc then x, not Alt-X.
  FeedKeyBytes(d, "\x1b", 4000);
  FeedKeyBytes(d, "x", 4200);
  EXPECT_EQ(AllKeys(d), (std::vector<std::string>{"\x1b", "x"}));

  // An unfinished sequence that times out is dropped; ESC O alone is Alt-O.
  FeedKeyBytes(d, "\x1b[1;", 5000);
  ExpireKeys(d, 5100);
  EXPECT_TRUE(AllKeys(d).empty());
  EXPECT_TRUE(d.Pending.empty());
  FeedKeyBytes(d, "\x1bO", 6000);
  ExpireKeys(d, 6100);
  EXPECT_EQ(AllKeys(d), std::vector<std::string>{Ext(0x18)});
}

TEST(KeyDecoder, AFloodOfKeysIsBounded) {
  KeyDecoder d;
  FeedKeyBytes(d, std::string(100000, 'k'), 0);
  EXPECT_LE(d.Keys.size(), 1000u);
  EXPECT_EQ(TakeKey(d), "k");
}

TEST(KeyDecoder, KeysMixedInOneRead) {
  EXPECT_EQ(Decode("a\x1b[Ab\x1bOPc\x1bx\r"),
            (std::vector<std::string>{"a", Ext(0x48), "b", Ext(0x3B), "c", Ext(0x2D), "\r"}));
}

}  // namespace
}  // namespace platform
