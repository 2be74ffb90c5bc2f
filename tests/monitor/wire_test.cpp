#include "monitor/wire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace monitor {
namespace {

TEST(MonitorFrames, SurviveAnySplitAndRefuseOversizedLengths) {
  const std::string stream = EncodeFrame(FrameType::Keys, "\x1b[A") +
                             EncodeFrame(FrameType::ShellDone, "") +
                             EncodeFrame(FrameType::Screen, std::string(300, '\xff'));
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
  FeedFrames(small, EncodeFrame(FrameType::Keys, "x"));
  EXPECT_FALSE(TakeFrame(small)) << "a broken stream stays broken";
}

TEST(MonitorFrames, TerminalSizeText) {
  struct Case {
    std::string_view text;
    int rows, cols;
  };
  constexpr Case kCases[] = {{"25 80", 25, 80},   {"50 132", 50, 132},
                             {"", 25, 80},        {"0 -4", 25, 80},
                             {"99999 7", 500, 7}, {"30", 30, 80},
                             {"x y", 25, 80},     {"40 99999999999999999999", 40, 80}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const TerminalSize size = ParseSize(c.text);
    EXPECT_EQ(size.Rows, c.rows);
    EXPECT_EQ(size.Cols, c.cols);
  }
}

}  // namespace
}  // namespace monitor
