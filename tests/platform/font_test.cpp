/*
 * Loads console fonts with LoadPcFont and checks which 8 x 8 glyph lands in which code page 437
 * position. Apart from the installed font in the first test, the fonts are put together byte by
 * byte from a header, glyph rows and an optional Unicode table, written to a temporary directory
 * and loaded by path. Glyphs are filled with distinct values, so a wrong position shows as a wrong
 * byte. Input that cannot be used must give an empty result, not an exception or a wait.
 */
#include "platform/console/font.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace platform {
namespace {

struct TempDir {
  std::filesystem::path Path;
  TempDir() {
    // mkdtemp writes the final name over the X characters, so it needs a string that may be
    // changed.
    std::string tmpl = (std::filesystem::temp_directory_path() / "melodarc-font-XXXXXX").string();
    Path = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    // Errors go into a variable because an exception leaving a destructor would end the test
    // program.
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
  std::string operator/(const std::string& name) const { return (Path / name).string(); }
};

std::string Le32(uint32_t v) {
  std::string out;
  // Low byte first whatever the host's byte order: 32 becomes 20 00 00 00 in hex.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}

// The glyph size is the height times the bytes in a row, with the width rounded up to whole bytes:
// 8 x 8 takes 8 bytes, and 16 wide by 8 high takes 16.
std::string Psf2Header(uint32_t glyphs, uint32_t height, uint32_t width, bool table) {
  return "\x72\xb5\x4a\x86" + Le32(0) + Le32(32) + Le32(table ? 1 : 0) + Le32(glyphs) +
         Le32(height * ((width + 7) / 8)) + Le32(height) + Le32(width);
}

std::string Rows(uint8_t fill) { return std::string(8, static_cast<char>(fill)); }

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(LoadPcFont, DebianVgaFontInCodePage437Order) {
  auto font = LoadPcFont();
  if (!font) GTEST_SKIP() << "console-setup-linux font not installed";
  const Glyph kSmiley = {0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x7E};
  EXPECT_EQ((*font)[1], kSmiley);  // U+263A
  EXPECT_EQ((*font)[219], Glyph({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ((*font)[' '], Glyph{});
  EXPECT_EQ((*font)[0], Glyph{});
  // The single horizontal line (196) is one full row and nothing else.
  int full_rows = 0, empty_rows = 0;
  for (uint8_t row : (*font)[196]) {
    full_rows += row == 0xFF;
    empty_rows += row == 0;
  }
  EXPECT_EQ(full_rows, 1);
  EXPECT_EQ(empty_rows, 7);
  EXPECT_NE((*font)['A'], (*font)['B']);
  EXPECT_NE((*font)['A'], Glyph{});
}

TEST(LoadPcFont, Psf2UnicodeTableAndSequences) {
  TempDir dir;
  // glyph 0: U+2588 (full block), glyph 1: 'A' and a combining sequence, glyph 2: U+263A
  std::string table = "\xe2\x96\x88\xff"
                      "A\xfe"
                      "B\xcc\x81\xff"
                      "\xe2\x98\xba\xff";
  // The file order 0, 1, 2 must end up at 219, 'A' and 1, so the table decides the position and
  // not the glyph's index.
  WriteFile(dir / "f.psf",
            Psf2Header(3, 8, 8, true) + Rows(0x11) + Rows(0x22) + Rows(0x33) + table);
  auto font = LoadPcFont(dir / "f.psf");
  ASSERT_TRUE(font);
  EXPECT_EQ((*font)[219], Glyph({0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}));
  EXPECT_EQ((*font)['A'][0], 0x22);
  EXPECT_EQ((*font)[1][7], 0x33);
  EXPECT_EQ((*font)['B'], Glyph{});  // only inside a sequence: no glyph of its own
}

TEST(LoadPcFont, Psf1WithoutTableIsInCodePageOrder) {
  TempDir dir;
  std::string glyphs;
  // Each glyph is filled with its own number, so the byte found at a position names the glyph that
  // was put there.
  for (int g = 0; g < 256; ++g) glyphs += Rows(static_cast<uint8_t>(g));
  WriteFile(dir / "plain.psf", std::string("\x36\x04\x00\x08", 4) + glyphs);
  auto font = LoadPcFont(dir / "plain.psf");
  ASSERT_TRUE(font);
  EXPECT_EQ((*font)[0xC9][3], 0xC9);
  EXPECT_EQ((*font)['Q'][0], 'Q');
}

TEST(LoadPcFont, BadFilesGiveNothing) {
  TempDir dir;
  // The 8 x 16 and the 16-wide font carry enough glyph bytes, so their size alone must rule them
  // out. The count 0xFFFFFFFF asks for far more data than follows, and times 8 it no longer fits
  // in 32 bits.
  const std::string kCases[] = {
      "",
      "\x36\x04",
      std::string("\x36\x04\x00\x08", 4) + Rows(1),                    // truncated glyphs
      std::string("\x36\x04\x00\x10", 4) + std::string(4096, '\x01'),  // 8 x 16
      Psf2Header(3, 8, 8, false).substr(0, 20),
      Psf2Header(0xFFFFFFFF, 8, 8, true) + Rows(1),
      Psf2Header(2, 8, 16, false) + std::string(64, '\x01'),
      "not a font at all, just some text",
  };
  for (const auto& bytes : kCases) {
    SCOPED_TRACE(testing::PrintToString(bytes.substr(0, 8)));
    WriteFile(dir / "bad.psf", bytes);
    EXPECT_FALSE(LoadPcFont(dir / "bad.psf"));
  }
  EXPECT_FALSE(LoadPcFont(dir / "missing.psf.gz"));
  EXPECT_FALSE(LoadPcFont(dir.Path.string()));  // a directory
  // A FIFO with nobody at its other end: refused, never waited on (the alarm ends a hang).
  ASSERT_EQ(mkfifo((dir / "fifo.psf").c_str(), 0644), 0);
  alarm(10);
  EXPECT_FALSE(LoadPcFont(dir / "fifo.psf"));
  alarm(0);
  // A table that stops short still gives the glyphs it did name.
  WriteFile(dir / "short.psf", Psf2Header(2, 8, 8, true) + Rows(7) + Rows(9) + "Z");
  // The entry for Z lacks its closing 0xFF and glyph 1 has no entry at all.
  auto font = LoadPcFont(dir / "short.psf");
  ASSERT_TRUE(font);
  EXPECT_EQ((*font)['Z'][0], 7);
}

}  // namespace
}  // namespace platform
