#include "songs/draw_song.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "songs/song_file.h"
#include "tests/support/headless.h"

namespace songs {
namespace {

// Records in memory: a letter a song, '.' a blank record, '0' one of zero bytes.
struct Shelf {
  std::vector<SongRecord> Records;
  int Reads = 0;
  explicit Shelf(std::string_view layout) {
    for (char c : layout) {
      if (c == '.')
        Records.push_back(SongRecord{});
      else if (c == '0')
        Records.push_back(SongFromBytes(""));
      else
        Records.push_back(MakeSong("clue", "CDE", std::string(1, c)));
    }
  }
  ReadRecord Reader() {
    return [this](int32_t n) {
      ++Reads;
      EXPECT_GE(n, 1);
      EXPECT_LE(n, static_cast<int32_t>(Records.size()));
      return Records.at(static_cast<size_t>(n - 1));
    };
  }
};

std::map<int32_t, int> Tally(Shelf& shelf, int draws) {
  std::map<int32_t, int> seen;
  for (int seed = 0; seed < draws; ++seed) {
    const auto drawn = DrawFrom(static_cast<int64_t>(shelf.Records.size()), seed, shelf.Reader());
    if (!drawn) {
      ADD_FAILURE() << "nothing drawn for seed " << seed;
      continue;
    }
    EXPECT_TRUE(HoldsSong(drawn->Song));
    EXPECT_EQ(drawn->Song.Answer, shelf.Records[drawn->SongNumber - 1].Answer);
    ++seen[drawn->SongNumber];
  }
  return seen;
}

TEST(DrawSong, NothingWhenNoRecordHoldsASong) {
  for (const char* layout : {"", ".", "0", ".0.0.", "....................................."}) {
    SCOPED_TRACE(layout);
    Shelf shelf(layout);
    EXPECT_FALSE(DrawFrom(static_cast<int64_t>(shelf.Records.size()), 7, shelf.Reader()));
  }
}

TEST(DrawSong, UniformAmongRecordsThatHoldASong) {
  Shelf five("ABCDE");
  const auto seen = Tally(five, 5000);
  ASSERT_EQ(seen.size(), 5u);
  for (const auto& [number, times] : seen) {
    SCOPED_TRACE(number);
    EXPECT_GT(times, 850);  // 1000 expected; record 5 is no longer favoured
    EXPECT_LT(times, 1150);
  }

  Shelf gaps(".A0..B.0");
  const auto between = Tally(gaps, 2000);
  ASSERT_EQ(between.size(), 2u);
  EXPECT_GT(between.at(2), 850);
  EXPECT_GT(between.at(6), 850);

  Shelf one("...0..X..");
  const auto only = Tally(one, 200);
  ASSERT_EQ(only.size(), 1u);
  EXPECT_EQ(only.at(7), 200);
}

TEST(DrawSong, ReadsAFewRecordsOfAHugeFile) {
  // The largest file, every record a song: one read.
  Shelf full(std::string(kMaxSongs, 'S'));
  ASSERT_TRUE(DrawFrom(kMaxSongs, 3, full.Reader()));
  EXPECT_EQ(full.Reads, 1);
  // A song in every tenth record: a few reads, bounded by the window.
  std::string tenth(kMaxSongs, '.');
  for (size_t i = 0; i < tenth.size(); i += 10) tenth[i] = 'S';
  Shelf some(tenth);
  for (int seed = 0; seed < 50; ++seed) {
    some.Reads = 0;
    ASSERT_TRUE(DrawFrom(kMaxSongs, seed, some.Reader()));
    EXPECT_LE(some.Reads, kRandomPicks + kSearchWindow);
  }
  // One song among 32,765 blanks (an editor that wrote a record far past the end):
  // always found, though that takes a search to the end.
  std::string sparse(kMaxSongs, '.');
  sparse[20000] = 'S';
  Shelf one(sparse);
  for (int seed = 0; seed < 50; ++seed) {
    const auto drawn = DrawFrom(kMaxSongs, seed, one.Reader());
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->SongNumber, 20001);
  }
  // Counts beyond the 16-bit numbering are cut to it.
  Shelf more(std::string(kMaxSongs, 'S'));
  const auto drawn = DrawFrom(1'000'000, 5, more.Reader());
  ASSERT_TRUE(drawn);
  EXPECT_LE(drawn->SongNumber, kMaxSongs);
}

TEST(DrawSong, FromFilesOfNoneOneAndFiveSongsAndOddLengths) {
  testing_support::TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    size_t songs;
  };
  std::string five;
  for (char c : std::string("ABCDE")) five += SongBytes(MakeSong("c", "CDE", std::string(1, c)));
  const std::string one = SongBytes(SongRecord{}) + SongBytes(MakeSong("c", "C", "ONLY"));
  const Case kCases[] = {
      {"empty", "", 0},
      {"zeros", std::string(237 * 3, '\0'), 0},
      {"ff", std::string(237 * 2 + 50, '\xFF'), 2},
      {"one", one, 1},
      {"five", five, 5},
      {"five-odd", five + "XYZ", 5},  // a short tail is no record
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / c.name;
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(c.bytes.data(), 1, c.bytes.size(), f), c.bytes.size());
    ASSERT_EQ(std::fclose(f), 0);
    std::map<int32_t, int> seen;
    for (uint32_t seed = 0; seed < 300; ++seed) {
      const auto drawn = DrawSong(path, seed);
      if (c.songs == 0) {
        EXPECT_FALSE(drawn);
        break;
      }
      ASSERT_TRUE(drawn);
      EXPECT_TRUE(HoldsSong(drawn->Song));
      ++seen[drawn->SongNumber];
    }
    EXPECT_EQ(seen.size(), c.songs);
  }
  // A missing file holds no song and is not created.
  EXPECT_FALSE(DrawSong(dir / "missing.dat", 1));
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.dat"));
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  ASSERT_EQ(std::fclose(f), 0);
}

// cp over music.dat empties the file, then writes it: a draw that finds it shorter than
// the last draw counted it draws again once, after the pause it is given.
TEST(DrawSong, AFileFoundShorterThanCountedIsDrawnFromAgainOnce) {
  testing_support::TempDir dir;
  const std::string path = dir / "music.dat";
  std::string three;
  for (char c : std::string("ABC")) three += SongBytes(MakeSong("c", "CDE", std::string(1, c)));
  struct Case {
    const char* what;
    std::string now;           // the file as the draw finds it
    uint64_t counted;          // its size at the last draw
    bool copy_done_meanwhile;  // the pause sees the copy through
    int pauses;
    bool drawn;
  };
  const Case kCases[] = {
      {"emptied by cp, written during the pause", "", three.size(), true, 1, true},
      {"half a record written", three.substr(0, 100), three.size(), true, 1, true},
      {"emptied and left empty", "", three.size(), false, 1, false},
      {"empty from the start", "", 0, true, 0, false},
      {"blank records as large as counted", std::string(three.size(), ' '), three.size(), true, 0,
       false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    WriteBytes(path, c.now);
    int pauses = 0;
    const DrawRetry retry{c.counted, [&] {
                            ++pauses;
                            if (c.copy_done_meanwhile) WriteBytes(path, three);
                          }};
    uint64_t seen = 12345;
    const auto drawn = DrawSong(path, 9, retry, &seen);
    EXPECT_EQ(pauses, c.pauses);
    EXPECT_EQ(drawn.has_value(), c.drawn);
    EXPECT_EQ(seen, pauses > 0 && c.copy_done_meanwhile ? three.size() : c.now.size());
  }
  // Without a pause to wait in, the draw is made once.
  WriteBytes(path, "");
  EXPECT_FALSE(DrawSong(path, 9, {three.size(), {}}));
}

TEST(DrawSong, TheReasonAFileThatIsThereHoldsNoSong) {
  struct Case {
    uint64_t size;
    std::string_view want;
  };
  const Case kCases[] = {
      {0, "is empty"},
      {1, "holds 1 byte, less than one 237-byte record"},
      {118, "holds 118 bytes, less than one 237-byte record"},
      {237, "holds no song: its one record has no title (blanks or zero bytes only)"},
      {237 * 3, "holds no song: none of its 3 records has a title (blanks or zero bytes only)"},
      {237 * 3 + 5,
       "holds no song: none of its 3 records has a title (blanks or zero bytes only); its 716 "
       "bytes are no whole number of 237-byte records"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(NoSongReason(c.size), c.want);
  }
}

}  // namespace
}  // namespace songs
