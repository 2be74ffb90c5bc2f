// The caller's link: the FOSSIL-style operations over one Linux descriptor. Three
// kinds: the standard streams or a handed-over descriptor (the FOSSIL flag), a telnet
// socket, and a serial device (the built-in UART driver).
#pragma once
#include <termios.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "link/cp437_utf8.h"
#include "link/link_target.h"
#include "platform/clock.h"
#include "platform/descriptor.h"

namespace callerlink {

constexpr uint16_t kFossilSignature = 0x1954;

enum class TelnetState : uint8_t { Data, Iac, Option, Sub, SubIac, Cr };

struct Link {
  LinkKind Kind = LinkKind::None;
  int InFd = -1, OutFd = -1;
  bool Open = false;
  platform::OwnedFd Device;    // a serial device the door opened itself
  bool HasModemLines = false;  // carrier is DCD
  bool HungUp = false;         // end of file, POLLHUP, EIO, ECONNRESET, write error
  bool CarrierEvent = false;   // the watch fired inside CharWaiting or SendText
  bool RestoreMode = false;
  termios SavedMode{};
  termios RawMode{};
  bool Telnet = false;
  TelnetState TelnetAt = TelnetState::Data;
  bool LastWasCr = false;  // a LF or NUL right after CR is no character
  std::string Received;    // bytes read from the descriptor, not yet taken
  // Every byte read from the caller and handed to the kernel for the caller in this run,
  // telnet commands too.
  uint64_t BytesRead = 0, BytesSent = 0;
  bool IsSocket = false;  // written with send(MSG_NOSIGNAL); TCP_NODELAY set
  int SavedInFlags = -1;  // fcntl flags before O_NONBLOCK, restored at CloseLink
  int SavedOutFlags = -1;
  int OpenError = 0;           // errno of a device that could not be opened
  int32_t TelnetSubBytes = 0;  // length of the subnegotiation being skipped
  int SendStallMs = 60000;     // SendText gives up (hang-up) after this long without progress
  // What the waits for room are timed on: the real clock, as the caller reads in real
  // time. A manual one (a test's) moves on by each wait's whole time instead, then looks.
  platform::Clock SendClock;
  // Bytes a send did not hand to the kernel before a wake-up descriptor ended its wait;
  // they go first with the next send.
  std::string Unsent;
  int64_t StalledSinceMs = -1;  // since when the kernel has taken nothing
  // -1: a send waits for room. Otherwise it waits at most this long without progress,
  // then drops what is left (and every later send what does not fit at once).
  int DropAfterMs = -1;
  // While Holding, what the door sends is kept (escaped) in Held and goes out with the
  // next send that is not held: all that one key makes the door say, in one write.
  bool Holding = false;
  std::string Held;
  // A caller whose terminal reads UTF-8: what the door sends is translated from CP437
  // on its way out (before telnet's escaping), in a buffer kept from send to send.
  bool Utf8 = false;
  Utf8Output Utf8At;
  std::string Translated;
};

struct OpenArgs {
  int16_t Port = 0;  // ComPort
  int16_t Irq = 0;   // kept for the record; no use on Linux
  int16_t DataBits = 0;
  int16_t Parity = 0;
  int32_t Rate = 0;         // 0 keeps the port's rate
  int16_t FlowControl = 3;  // 1 XON/XOFF, 2 RTS/CTS, 3 both
  int16_t Fossil = 0;       // 1: the connection the BBS handed over
};

// Opens link_target. With Fossil 1 the result is kFossilSignature when the descriptor is open
// and usable, something else when not; without, 0.
uint16_t OpenLink(Link& link, const LinkTarget& link_target, const OpenArgs& args);
void CloseLink(Link& link);
void PurgeInput(Link& link);
int16_t CharWaiting(Link& link);  // also the carrier test of the watch
int16_t ReadChar(Link& link);     // 0 when none waits
// Nonzero when the carrier is gone; 0 when closed. Without read_link the descriptor is
// not read first: what the link knows (a hang-up it saw, a modem line's DCD) is looked at.
int16_t NoCarrier(Link& link, bool read_link = true);
// One write, partial writes finished, after what an earlier send left (Unsent). While
// the kernel has no room it waits for the caller, and also for wake_fds to become
// readable: then it returns with the rest in Unsent. SendText with nothing new sends
// that rest.
void SendText(Link& link, std::string_view text, std::initializer_list<int> wake_fds = {});
// From now on SendText keeps what it is given, until SendHeld sends it in one write (or
// it grows past 16 KiB, or a send finds earlier bytes still unsent).
void HoldSends(Link& link);
// What was held, sent as SendText sends; sends are no longer held.
void SendHeld(Link& link, std::initializer_list<int> wake_fds = {});
// From now on a send waits at most most_ms for a caller who takes nothing, then drops
// the rest (0: only what fits at once goes). Only ever shortens the wait.
void LimitSendWait(Link& link, int most_ms);
// The idle reset: port settings re-applied in place, never closing the descriptor.
void ReapplySettings(Link& link);
int PollFd(const Link& link);  // the descriptor to wait on, -1 when closed
// The carrier event the watch left, taken: true once for each time it fired.
bool TakeCarrierEvent(Link& link);
// Reads what the descriptor has without waiting (poll loops call it after waking).
void PumpInput(Link& link);
// Telnet input filter: IAC commands and negotiations removed, IAC IAC kept as 255.
std::string FilterTelnet(Link& link, std::string_view bytes);
std::string EscapeTelnet(std::string_view bytes);  // IAC doubled

}  // namespace callerlink
