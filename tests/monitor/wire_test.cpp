#include "monitor/wire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace monitor {
namespace {

TEST(MonitorFrames, SurviveAnySplitAndRefuseOversizedLengths) {
  const std::string stream = EncodeFrame(FrameType::Keys, "\x1b[A") +
                             EncodeFrame(FrameType::ShellDone, "") +
                             EncodeFrame(FrameType::Cells, std::string(300, '\xff'));
  FrameReader reader;
  std::vector<Frame> frames;
  for (char byte : stream) {  // one byte at a time: the worst split a socket can give
    FeedFrames(reader, std::string_view(&byte, 1));
    while (auto frame = TakeFrame(reader)) frames.push_back(*frame);
  }
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].Type, FrameType::Keys);
  EXPECT_EQ(frames[0].Payload, "\x1b[A");
  EXPECT_EQ(frames[1].Payload, "");
  EXPECT_EQ(frames[2].Payload, std::string(300, '\xff'));

  FrameReader small;  // the door's limit on what a monitor may send
  FeedFrames(small, EncodeFrame(FrameType::Keys, std::string(5000, 'k')));
  EXPECT_FALSE(TakeFrame(small));
  EXPECT_TRUE(small.Broken);
  // After a bad length the start of the next frame is unknown, so even a good frame must not be
  // taken.
  FeedFrames(small, EncodeFrame(FrameType::Keys, "x"));
  EXPECT_FALSE(TakeFrame(small)) << "a broken stream stays broken";
}

TEST(MonitorFrames, CellsAndCursorRoundTripAndAnythingBeyondTheScreenIsRefused) {
  // The runs reach the edges: row 25, column 80 is the last cell, and 78 cells from column 3 end
  // at 3 + 78 - 1 = 80.
  const std::vector<platform::CellRun> runs = {{1, 1, {{'\x1b', 0x07}, {']', 0xFF}}},
                                               {25, 80, {{0, 0}}},
                                               {12, 3, std::vector<platform::Cell>(78)}};
  EXPECT_EQ(DecodeCells(EncodeCells(runs)), runs);
  EXPECT_EQ(DecodeCells(""), std::vector<platform::CellRun>{});
  const CursorPlace place{25, 80, false};
  EXPECT_EQ(DecodeCursor(EncodeCursor(place)), place);

  // Builds a three-byte header and two bytes per cell; count and cells are separate so that the
  // header can claim more than follows.
  auto run = [](int row, int first, int count, int cells) {
    std::string payload{static_cast<char>(row), static_cast<char>(first), static_cast<char>(count)};
    return payload + std::string(static_cast<size_t>(2 * cells), 'x');
  };
  struct Case {
    const char* what;
    std::string payload;
  };
  // Two cells from column 80 would reach 81, and "cut short" promises 3 cells, 6 bytes, but holds
  // 4. In "half a cell" a good run comes first, and the payload is still refused.
  const Case kBadCells[] = {
      {"row 0", run(0, 1, 1, 1)},
      {"row 26", run(26, 1, 1, 1)},
      {"column 0", run(1, 0, 1, 1)},
      {"past column 80", run(1, 80, 2, 2)},
      {"255 cells", run(1, 1, 255, 255)},
      {"an empty run", run(1, 1, 0, 0)},
      {"cut short", run(1, 1, 3, 2)},
      {"half a header", std::string("\x01\x01")},
      {"half a cell", run(1, 1, 1, 1) + std::string("\x01\x01\x01x")},
  };
  for (const Case& c : kBadCells) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(DecodeCells(c.payload));
  }
  // In order: row 0, row 26, column 81, a visibility byte of 2, one byte too few, one too many.
  for (std::string_view bad :
       {std::string_view("\x00\x01\x01", 3), std::string_view("\x1a\x01\x01"),
        std::string_view("\x01\x51\x01"), std::string_view("\x01\x01\x02"),
        std::string_view("\x01\x01"), std::string_view("\x01\x01\x01\x01")}) {
    SCOPED_TRACE(testing::PrintToString(bad));
    EXPECT_FALSE(DecodeCursor(bad));
  }
  EXPECT_EQ(DecodeFlag(std::string_view("\x00", 1)), false);
  EXPECT_EQ(DecodeFlag("\x01"), true);
  EXPECT_FALSE(DecodeFlag("\x02"));
  EXPECT_FALSE(DecodeFlag(""));
}

TEST(MonitorFrames, AWaitForInputRoundTripsAndAnythingElseIsRefused) {
  const WaitState wait{.Row = 25,
                       .Col = 80,
                       .CallerRead = 0x0102030405060708,
                       .KeysRead = 3,
                       .CallerSent = 70000,
                       .TerminalSent = 0,
                       .Sleeps = 12,
                       .Line = std::string(79, '\xdb') + "\x1b"};
  EXPECT_EQ(DecodeWaitState(EncodeWaitState(wait)), wait);
  const std::string plain = EncodeWaitState({.Row = 2, .Col = 37, .Line = "Enter 0 :"});
  EXPECT_EQ(plain.size(), 42u + 9u);
  EXPECT_EQ(plain.substr(0, 3), std::string("\x02\x25\x00", 3)) << "row, column, counts";
  EXPECT_EQ(DecodeWaitState(plain)->Line, "Enter 0 :");
  EXPECT_EQ(DecodeWaitState(EncodeWaitState({}))->Line, "") << "the display off: no text";

  auto with = [&](size_t at, char byte) {
    std::string payload = plain;
    payload[at] = byte;
    return payload;
  };
  struct Case {
    const char* what;
    std::string payload;
  };
  const Case kBad[] = {
      {"empty", ""},
      {"cut in its counts", plain.substr(0, 20)},
      {"row 0", with(0, 0)},
      {"row 26", with(0, 26)},
      {"column 0", with(1, 0)},
      {"column 81", with(1, 81)},
      {"a line longer than a row", plain.substr(0, 42) + std::string(81, 'x')},
      {"a line that ends in a blank", plain + " "},
  };
  for (const Case& c : kBad) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(DecodeWaitState(c.payload));
  }
}

TEST(MonitorFrames, AnUpdateIsTheFramesOfWhatChanged) {
  platform::RemoteUpdate update;
  EXPECT_EQ(UpdateFrames(update), "");
  update.Runs = {{3, 4, {{'A', 0x1F}}}};
  update.Bells = 3;
  FrameReader reader{{}, kDoorFrameMax, false};
  FeedFrames(reader, UpdateFrames(update));
  std::vector<FrameType> types;
  while (auto frame = TakeFrame(reader)) types.push_back(frame->Type);
  EXPECT_EQ(types, (std::vector<FrameType>{FrameType::Cells, FrameType::Bell}));
  // Runs and Bells are still set, so the second update has four frames. Cells go out before the
  // cursor is placed, and three bells make one Bell frame.
  update.DisplayChanged = true;
  update.DisplayOff = true;
  update.CursorChanged = true;
  FeedFrames(reader, UpdateFrames(update));
  types.clear();
  while (auto frame = TakeFrame(reader)) types.push_back(frame->Type);
  EXPECT_EQ(types, (std::vector<FrameType>{FrameType::Display, FrameType::Cells, FrameType::Cursor,
                                           FrameType::Bell}));
}

}  // namespace
}  // namespace monitor
