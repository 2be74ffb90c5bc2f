/*
 * Pins how the door's CP437 bytes become UTF-8 on their way to a caller, while control bytes,
 * escape sequences and ANSI music stay as they are. AppendUtf8 appends to the output and keeps its
 * place within a sequence in a Utf8Output, so one such state has to follow a caller's text from
 * send to send. The first two tests call it directly; the last goes through a Link, where
 * translation meets held sends and telnet's doubling of IAC.
 */
#include "link/cp437_utf8.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "link/link.h"

namespace {

using callerlink::AppendUtf8;
using callerlink::Utf8Output;

// One state serves all the sends, so a sequence cut between two of them is still recognised.
std::string Translated(std::initializer_list<std::string_view> sends) {
  Utf8Output at;
  std::string out;
  for (std::string_view s : sends) AppendUtf8(at, s, out);
  return out;
}

TEST(AppendUtf8, CharactersTranslatedControlsAndSequencesKept) {
  struct Case {
    const char* name;
    std::vector<std::string_view> sends;
    std::string_view want;
  };
  // Byte 0x0E is the telling one: it ends a tune and must then stay raw, but elsewhere it is the
  // glyph ♫. In the music row the first 0x0E closes the tune and the second is already text.
  const Case kCases[] = {
      {"ascii", {"Hello, World ~"}, "Hello, World ~"},
      {"boxes", {"\xC9\xCD\xBB\xBA\xC8\xBC\xC4\xB3"}, "╔═╗║╚╝─│"},
      {"blocks", {"\xDB\xDC\xDF\xB0\xB1\xB2\xFE"}, "█▄▀░▒▓■"},
      {"accented letters", {"\x82\x81\x87\xA4\x9A"}, "éüçñÜ"},
      {"glyphs of low bytes", {"\x0E\x01\x03\x10\x1E\x7F"}, "♫☺♥►▲⌂"},
      {"the last byte", {"\xFF"}, "\u00A0"},
      {"controls",
       {std::string_view("\r\n\b\a\t\f\x0F\0", 8)},
       std::string_view("\r\n\b\a\t\f\x0F\0", 8)},
      {"colour", {"\x1b[1;33;44m\xDB\x1b[0m"}, "\x1b[1;33;44m█\x1b[0m"},
      {"music", {"\x1b[MFT120O4C\x0e\x0e"}, "\x1b[MFT120O4C\x0e♫"},
      {"cterm's music", {"\x1b[|FCDE\x0e\xDB"}, "\x1b[|FCDE\x0e█"},
      {"banana music", {"\x1b[NCDE\x0e"}, "\x1b[NCDE\x0e"},
      {"delete lines is no music", {"\x1b[2M\x0e"}, "\x1b[2M♫"},
      {"private M is no music", {"\x1b[=2M\x0e"}, "\x1b[=2M♫"},
      {"sequence split across sends", {"\x1b", "[", "MFC", "DE\x0e\xB0"}, "\x1b[MFCDE\x0e░"},
      {"two-byte escape",
       {"\x1b(B\xDB\x1b"
        "7\xDB"},
       "\x1b(B█\x1b"
       "7█"},
      {"cancelled sequence", {"\x1b[1\x18\xDB"}, "\x1b[1\x18█"},
      {"high byte in a sequence", {"\x1b[\xDBm\xDB"}, "\x1b[\xDBm█"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Utf8Output at;
    std::string out;
    for (std::string_view s : c.sends) AppendUtf8(at, s, out);
    EXPECT_EQ(out, c.want);
    // A state left inside a sequence would keep the next send's glyphs from being translated.
    EXPECT_EQ(at.Stage, callerlink::Utf8Stage::Text);
  }
}

// Every byte the door shows as a PC glyph becomes a character of its own in valid UTF-8.
TEST(AppendUtf8, EachGlyphIsItsOwnCharacter) {
  std::set<std::string> seen;
  for (int b = 1; b < 256; ++b) {
    if (b == 7 || b == 8 || b == 9 || b == 10 || b == 12 || b == 13 || b == 15 || b == 27) continue;
    const std::string out = Translated({std::string(1, static_cast<char>(b))});
    SCOPED_TRACE(b);
    ASSERT_FALSE(out.empty());
    const auto lead = static_cast<uint8_t>(out[0]);
    // The length the lead byte promises; a stray continuation byte gives 0, which no non-empty
    // output can match.
    const size_t length = lead < 0x80 ? 1 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    ASSERT_EQ(out.size(), length);
    for (size_t i = 1; i < out.size(); ++i) EXPECT_EQ(static_cast<uint8_t>(out[i]) & 0xC0, 0x80);
    EXPECT_TRUE(seen.insert(out).second) << "twice";
  }
}

// The link translates on its way out, before telnet doubles IAC, and holds the
// translation as it holds the bytes.
TEST(AppendUtf8, TheLinkSendsTranslatedBytes) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  callerlink::Link link;
  link.Open = true;
  link.IsSocket = true;
  link.InFd = link.OutFd = sv[0];
  link.Telnet = true;
  link.Utf8 = true;
  callerlink::HoldSends(link);
  // 0xFF turns into the two bytes C2 A0, so no IAC is left to double; after Utf8 is switched off
  // the same byte goes out as FF FF.
  callerlink::SendText(link, "\xFF\x1b[M");
  callerlink::SendText(link, "FC\x0e\xDB");
  callerlink::SendHeld(link);
  link.Utf8 = false;
  callerlink::SendText(link, "\xFF");
  char buffer[64];
  const ssize_t n = read(sv[1], buffer, sizeof buffer);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), "\u00A0\x1b[MFC\x0e█\xFF\xFF");
  close(sv[0]);
  close(sv[1]);
}

}  // namespace
