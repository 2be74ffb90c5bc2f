#include <termios.h>

#include <gtest/gtest.h>

#include "link/terminal_mode.h"

namespace callerlink {
namespace {

// A cooked 7E1 line at 2400 baud with XON/XOFF on, as a BBS might leave a port.
termios Cooked() {
  termios t{};
  t.c_iflag = ICRNL | IXON | ISTRIP | BRKINT;
  t.c_oflag = OPOST | ONLCR;
  t.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
  t.c_cflag = CS7 | PARENB | CREAD | CLOCAL;
  t.c_cc[VMIN] = 0;
  cfsetispeed(&t, B2400);
  cfsetospeed(&t, B2400);
  return t;
}

TEST(MakeRawMode, FlowControlOnlyOnASerialPort) {
  struct Case {
    int16_t flow;
    bool serial;
    bool xon, rts;
  };
  const Case cases[] = {{3, true, true, true},
                        {1, true, true, false},
                        {2, true, false, true},
                        {0, true, false, false},
                        {3, false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "flow " << c.flow << " serial " << c.serial);
    OpenArgs args;
    args.FlowControl = c.flow;
    const termios raw = MakeRawMode(Cooked(), args, c.serial);
    EXPECT_EQ((raw.c_iflag & IXON) != 0, c.xon);
    EXPECT_EQ((raw.c_iflag & IXOFF) != 0, c.xon);
    EXPECT_EQ((raw.c_cflag & CRTSCTS) != 0, c.rts);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | ISTRIP | BRKINT), 0u);
    EXPECT_EQ(raw.c_cc[VMIN], 1);  // a read of 0 bytes then means end of file
  }
}

TEST(MakeRawMode, RateZeroAndNoDataBitsKeepTheLine) {
  OpenArgs args;  // rate 0, data bits 0, parity 0: as the door always opens
  termios raw = MakeRawMode(Cooked(), args, true);
  EXPECT_EQ(cfgetospeed(&raw), static_cast<speed_t>(B2400));
  EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
  EXPECT_NE(raw.c_cflag & PARENB, 0u);
  args.Rate = 19200;
  args.DataBits = 8;
  raw = MakeRawMode(Cooked(), args, true);
  EXPECT_EQ(cfgetospeed(&raw), static_cast<speed_t>(B19200));
  EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  args.Rate = 12345;  // no such speed: the port keeps its own
  EXPECT_EQ(cfgetospeed(&(raw = MakeRawMode(Cooked(), args, true))), static_cast<speed_t>(B2400));
}

}  // namespace
}  // namespace callerlink
