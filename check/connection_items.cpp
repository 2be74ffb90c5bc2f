// The check of the caller's connection and the sysop's console: ChooseCallerLink and
// ChooseConsole decide, as in a call, with what the shell can know of the descriptors.
#include <algorithm>
#include <cerrno>
#include <string>

#include "check/check_run.h"
#include "check/path_facts.h"
#include "context/error_lines.h"
#include "door/run_program.h"
#include "door/start_door.h"
#include "dropfiles/drop_formats.h"
#include "link/choose_connection.h"
#include "platform/error_numbers.h"

namespace check {

namespace {

using callerlink::kCommSerial;
using callerlink::kCommTelnet;
using platform::kDeviceUnavailable;

// The check runs from the sysop's shell, where nothing the BBS hands over is open: a
// descriptor that the drop file or KARVEL_LINK names is taken to be handed over as named
// (a socket for comm type 2, a terminal for type 1), the standard streams to be the
// terminal most packages give. ChooseConnection decides with those facts.
callerlink::FdFacts AsHandedOver(int fd, int32_t comm_type) {
  // Used as the probe in CheckConnection, so the shell's real descriptors never sway the choice.
  callerlink::FdFacts facts;
  facts.Open = true;
  // The standard streams ignore the comm type: descriptor 0 with comm type 2 still counts as a
  // terminal, while descriptor 5 with comm type 2 counts as a socket.
  if (fd <= 2) {
    facts.Terminal = true;
    return facts;
  }
  // A comm type that is neither of these leaves both facts false: the descriptor is open, but is
  // neither socket nor terminal.
  facts.Socket = comm_type == kCommTelnet;
  facts.Terminal = comm_type == kCommSerial;
  return facts;
}

// A local caller plays on the sysop's console, so a headless choice, harmless for a remote call,
// is a failure here. The caller passes in why the call is local, to open the message.
void CheckLocalConsole(CheckRun& run, const std::string& why) {
  const door::ConsoleChoice console = door::ChooseConsole(run.Markers.Local, run.D.Io.Env);
  if (console.Source == door::ConsoleSource::Headless) {
    Add(run, Verdict::Fail, "connection",
        DoorAdvice(run, {kDeviceUnavailable, lines::kStartLocalWithoutSysop}));
    return;
  }
  Add(run, Verdict::Ok, "connection", why + ": the game is played at the sysop's terminal");
}

void CheckSerialDevice(CheckRun& run, const callerlink::LinkTarget& target) {
  // Looked at, never opened: opening a modem's device can raise or drop its lines.
  const PathFacts device = ProbePath(target.DevicePath);
  // The port needs both directions, so a device that can only be read fails too. One that exists
  // without the rights is reported as EACCES, a missing one with the error the probe met.
  if (!device.Exists || !device.Readable || !device.Writable) {
    // What the door's open would have failed with, for the door's own words.
    run.D.Io.Link.OpenError = device.Exists ? EACCES : device.Error;
    // OpenError has to be set before this, because DoorAdvice words the failure from the run's
    // context.
    Add(run, Verdict::Fail, "connection",
        DoorAdvice(run, {kDeviceUnavailable, lines::kStartSerialOpen}));
    return;
  }
  Add(run, Verdict::Ok, "connection",
      "the serial device " + target.DevicePath + " of COM" + std::to_string(run.D.Caller.ComPort) +
          " (no /FD: the door drives the port, and the carrier is its DCD line)");
}

// Without /FD the drop file names the connection; when it is not there now, what each
// value the BBS may write would do.
void CheckConnectionWithoutDropFile(CheckRun& run) {
  // Before the configuration is read there is no configured drop file name to look up. A null
  // format also stands for a name that matches no known format.
  const dropfiles::DropFormat* format =
      run.ConfigRead ? dropfiles::FormatNamed(run.D.Caller.DropFilePath) : nullptr;
  // Needs CheckDropFile to have run first, and finds its result by the item text "drop file", so
  // changing that text there would break this test. A file that is merely absent gave a warning,
  // not a failure, and goes on below.
  if (format == nullptr ||
      std::any_of(run.Findings.begin(), run.Findings.end(), [](const Finding& f) {
        return f.Status == Verdict::Fail && f.Item == "drop file";
      })) {
    Add(run, Verdict::Skipped, "connection", "not checked: it depends on the drop file");
    return;
  }
  run.Unchecked.push_back("the connection the drop file names");
  if (format->DropFileType == dropfiles::kDoor32SysType) {
    Add(run, Verdict::Warn, "connection",
        "no /FD, so DOOR32.SYS decides, and it is not there now: when the BBS writes comm type "
        "0 (local; what a BBS that hands the caller over on standard input and output may "
        "write), the call ends at once with \"Device unavailable\", as a local call with no "
        "sysop terminal: then add /FD. When it writes comm type 2 with the socket it hands "
        "over, the door plays on that socket");
    return;
  }
  // With no port known, COM1 serves as the example: ComPort 0 gives port 1, and KARVEL_COM1 is
  // looked up for its device.
  const int16_t port = run.D.Caller.ComPort > 0 ? run.D.Caller.ComPort : 1;
  const std::string com = "COM" + std::to_string(port);
  const std::string device = callerlink::SerialDevicePath(
      port, platform::GetEnv(run.D.Io.Env, "KARVEL_COM" + std::to_string(port)));
  Add(run, Verdict::Warn, "connection",
      "no /FD, so the door opens the serial port the drop file names, and it is not there now "
      "(" +
          com + " is " + (device.empty() ? std::string("no device") : device) +
          "): right for a modem on that port. A BBS that hands the caller over on standard "
          "input and output (every telnet BBS) needs /FD, or every call ends with \"Device "
          "unavailable\"");
}

// Settles the cases in order, each adding its finding and returning: LOCAL, no drop file, a local
// caller, then whatever target the door's own choice gives.
void CheckConnection(CheckRun& run) {
  if (run.Markers.Local == 1) {
    CheckLocalConsole(run, "a LOCAL call");
    return;
  }
  // With /FD the check goes on even without a drop file, since the BBS then hands the caller over
  // and the file need not name a connection.
  if (!run.DropFileRead && run.Markers.FossilMode != 1) {
    CheckConnectionWithoutDropFile(run);
    return;
  }
  DoorContext& d = run.D;
  if (run.DropFileRead && d.Caller.LocalMode == 1) {
    CheckLocalConsole(run, "the drop file says the caller is local");
    return;
  }
  callerlink::ConnectionFacts facts =
      callerlink::FactsFromEnvironment(d.Io.Env, run.Markers.FossilMode, d.Caller.ComPort, -1);
  const auto comm_type = static_cast<int32_t>(d.Carried.Door32CommType);
  // Captures the comm type by value, so the probe does not depend on the local variable wherever
  // the facts are copied.
  facts.Probe = [comm_type](int fd) { return AsHandedOver(fd, comm_type); };
  const door::CallerLinkChoice choice = door::ChooseCallerLink(d, facts);
  const callerlink::LinkTarget& target = choice.Target;
  // Tells only that KARVEL_LINK is set; it decides which source the messages below name.
  const bool named_by_link = facts.KarvelLink.has_value();
  if (choice.LocalCall) {
    CheckLocalConsole(run, "DOOR32.SYS comm type 0 without /FD: a local call");
    return;
  }
  if (!callerlink::HasConnection(target)) {
    Add(run, Verdict::Fail, "connection",
        DoorAdvice(run, {kDeviceUnavailable, lines::kStartNoConnection}));
    return;
  }
  if (callerlink::CarriesStandardStreams(target)) {
    Add(run, Verdict::Ok, "connection",
        "the standard input and output the BBS hands over" +
            std::string(named_by_link ? " (KARVEL_LINK)" : " (/FD)"));
    return;
  }
  if (callerlink::IsSerialDevice(target)) {
    CheckSerialDevice(run, target);
    return;
  }
  // One descriptor handed over by number.
  if (target.Fd < 0) {
    // Streams and serial devices are dealt with above, so a descriptor number is needed here. A
    // negative one means there is none to use, and the message quotes the KARVEL_LINK value.
    Add(run, Verdict::Fail, "connection",
        "KARVEL_LINK=" + facts.KarvelLink.value_or("") +
            " is none of stdio, fd:N or telnet:N: name the caller's connection so");
    return;
  }
  const std::string kind =
      callerlink::SpeaksTelnet(target) ? "the telnet socket" : "the connection";
  const std::string source = named_by_link ? "KARVEL_LINK" : "DOOR32.SYS line 2";
  // Only a descriptor named by DOOR32.SYS gets a fallback text: with /FD the standard streams take
  // over, without it the call ends.
  std::string fallback =
      named_by_link
          ? ""
          : (run.Markers.FossilMode == 1 ? "; if the BBS does not, /FD takes the standard streams"
                                         : "; if the BBS does not, the call ends (add /FD to take "
                                           "the standard streams then)");
  // Ok although the descriptor was never seen: the check assumes the hand-over, and the text makes
  // that condition plain.
  Add(run, Verdict::Ok, "connection",
      kind + " on descriptor " + std::to_string(target.Fd) + " that " + source +
          " names, when the BBS hands it over" + fallback);
}

// Makes the same console choice as CheckLocalConsole but reports it as an item of its own. No
// outcome here is a failure, because a remote call can run without a console.
void CheckSysopConsole(CheckRun& run) {
  const door::ConsoleChoice console = door::ChooseConsole(run.Markers.Local, run.D.Io.Env);
  switch (console.Source) {
    case door::ConsoleSource::Headless:
      // The monitor command needs a node number: the drop file's when it was read, else 1.
      Add(run, Verdict::Ok, "sysop console",
          "none: the node runs headless; `melodarc monitor " +
              std::to_string(run.DropFileRead ? run.D.Caller.NodeNumber : 1) +
              "` attaches to it from the door's directory");
      return;
    case door::ConsoleSource::OwnTerminal:
      Add(run, Verdict::Ok, "sysop console", "the terminal the local game is started in");
      return;
    case door::ConsoleSource::Stdio:
      // LOCAL is left out because no remote caller then holds the standard streams, so the sysop's
      // screen may use them.
      if (run.Markers.FossilMode == 1 && run.Markers.Local != 1) {
        Add(run, Verdict::Warn, "sysop console",
            "KARVEL_CONSOLE=stdio names the standard streams that /FD gives the caller: the "
            "door never shows the sysop's screen to a caller, so the node runs headless; "
            "leave KARVEL_CONSOLE unset, or name another terminal");
        return;
      }
      Add(run, Verdict::Ok, "sysop console", "the door's standard streams (KARVEL_CONSOLE=stdio)");
      return;
    case door::ConsoleSource::Device: {
      const PathFacts device = ProbePath(console.DevicePath);
      // The character device test turns away an ordinary file, even one this user may read and
      // write.
      if (!device.CharDevice || !device.Readable || !device.Writable) {
        Add(run, Verdict::Warn, "sysop console",
            "KARVEL_CONSOLE=" + console.DevicePath +
                " is no terminal this user may open: the node runs headless");
        return;
      }
      Add(run, Verdict::Ok, "sysop console", console.DevicePath + " (KARVEL_CONSOLE)");
      return;
    }
  }
}

}  // namespace

// Runs after the drop file items, whose values and findings CheckConnection reads. The console is
// reported whatever the connection's outcome.
void CheckConnectionAndConsole(CheckRun& run) {
  CheckConnection(run);
  CheckSysopConsole(run);
}

}  // namespace check
