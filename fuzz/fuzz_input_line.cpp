// InputLine on any caller bytes and sysop keys: the first byte chooses the limits, the
// second where the bytes split between the caller and the local keyboard.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "door/input/input_line.h"
#include "link/link.h"
#include "platform/console/keyboard.h"
#include "platform/descriptor.h"
#include "platform/exits.h"

// Plays both ends of one call in a single thread: the caller's share of the bytes waits in a
// socket pair and the sysop's in the key queue before InputLine runs once. A normal return must
// leave the cursor within rows 1 to 23 and columns 1 to 80, while ProgramEnd and CarrierGone count
// as proper ends.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  // The + 1 lets either side get everything and keeps the divisor above zero when no bytes are
  // left: with 10 bytes, 32 % 11 = 10 gives the caller all.
  const size_t split = data[1] % (bytes.size() + 1);
  DoorContext d;
  d.Io.Clock = platform::ManualClock(2026, 12, 22, 23, 59, 30);
  d.Startup.CommandText = "DOOR.CFG LOCAL";
  d.Caller.MinutesLeft = d.Caller.MinutesRemaining = 60;
  d.Caller.LocalDisplay = -1;
  d.Caller.AnsiMode = d.Caller.ColorMode = -1;
  d.Caller.DropFileType = static_cast<int16_t>(data[0] & 3);
  d.Startup.FossilMode = data[0] >> 7;
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
  const platform::OwnedFd door_end(fds[0]), caller_end(fds[1]);
  callerlink::OpenLink(d.Io.Link,
                       {.Kind = callerlink::LinkKind::Descriptor, .Fd = fds[0], .DevicePath = ""},
                       {.Fossil = 1});
  [[maybe_unused]] ssize_t sent = send(fds[1], bytes.data(), split, 0);
  platform::FeedKeyBytes(d.Io.Console.Keys, bytes.substr(split), 0);
  try {
    // One byte sets four things: 0xD5 gives DropFileType 1, MaxLength 20, ReturnWhenFull 1 and
    // FossilMode 1. The mask makes MaxLength a multiple of 4 from 0 to 60.
    door::InputLine(d, {.MaxLength = static_cast<int16_t>(data[0] & 0x3C),
                        .TimeLimit = 20,
                        .EchoForeground = 10,
                        .ReturnWhenFull = static_cast<int16_t>(data[0] >> 6 & 1),
                        .Prompt = "",
                        .Echo = 1});
    if (d.Cursor.CursorRow < 1 || d.Cursor.CursorRow > 23 || d.Cursor.CursorCol < 1 ||
        d.Cursor.CursorCol > 80)
      abort();
  } catch (const platform::ProgramEnd&) {  // F8, or the keyboard time-out in a chat
  } catch (const platform::CarrierGone&) {
  }
  callerlink::CloseLink(d.Io.Link);
  return 0;
}
