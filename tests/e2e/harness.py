"""Runs the real build/melodarc as a BBS would, with the sysop console on one
pseudo-terminal and the caller on another (or on a socket), and reads both screens
through pyte as a real terminal would show them. A remote call is also watched through
its sysop monitor socket, which says when the door waits for input: the tests wait for
that, not for silence."""

import atexit
import codecs
import fcntl
import glob
import os
import re
import select
import signal
import socket
import struct
import subprocess
import termios
import threading
import time

import pyte
import shutil
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BINARY = os.environ.get("MELODARC_BIN", os.path.join(REPO, "build", "melodarc"))
# MELODARC_FAKETIME_LIB: the fake clock's library for a build of another architecture.
FAKETIME_LIB = os.environ.get("MELODARC_FAKETIME_LIB",
                              "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1")

ESC = b"\x1b"
MUSIC_OPENERS = (b"\x1b[M", b"\x1b[N", b"\x1b[|")
CTERM_MUSIC_SWITCH = re.compile(rb"\x1b\[=[0-9;]*M")
GOODBYE = re.compile(r"Please wait while .* reloads\.")
LOCAL_END = "Returning you to DOS"

# The tests' own terminals: what each answers to ESC [ c, and the ANSI-music introducers
# it plays (a tune of any other introducer reaches its screen as bytes: ESC [ M deletes
# the line, the notes show). SyncTERM's three settings (ANSIMusic 0: ESC [ | only, 1: its
# default, also ESC [ N, 2: all ANSI music, also ESC [ M); IcyTerm in its default
# setting, fTelnet and the VT family play none. "music" is the terminal these tests had
# before: it answers no ESC [ c and plays every tune.
CTERM_DA = b"\x1b[=67;84;101;114;109;1;332c"
TERMINALS = {
    "music": (None, MUSIC_OPENERS),
    "cterm-0": (CTERM_DA, (b"\x1b[|",)),
    "cterm-1": (CTERM_DA, (b"\x1b[|", b"\x1b[N")),
    "cterm-2": (CTERM_DA, MUSIC_OPENERS),
    "icyterm": (b"\x1b[=73;99;121;84;101;114;109;1;0;0c", ()),
    "ftelnet": (b"\x1b[?50;86;84;88c", ()),
    "vt": (b"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", ()),
    "none": (None, ()),
}
TRAPPED = "  Aborting......."  # the error screen's line on the sysop's console
POLL_SYSCALL = 7  # x86-64


def program_for_other_users():
    """build/melodarc where another user (the BBS's, nobody) can run it, wherever the
    build is (a clone under a home of mode 0700 is out of that user's reach): a copy in a
    directory every user may enter, made once and removed at the end."""
    global _SHARED_PROGRAM
    if _SHARED_PROGRAM is None:
        directory = tempfile.mkdtemp(prefix="melodarc-program-")
        os.chmod(directory, 0o755)
        atexit.register(shutil.rmtree, directory, True)
        _SHARED_PROGRAM = os.path.join(directory, "melodarc")
        shutil.copy(BINARY, _SHARED_PROGRAM)
        os.chmod(_SHARED_PROGRAM, 0o755)
    return _SHARED_PROGRAM


_SHARED_PROGRAM = None


def set_winsize(fd, rows=25, cols=80):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))


def make_raw(fd):
    attrs = termios.tcgetattr(fd)
    attrs[0] &= ~(termios.IGNBRK | termios.BRKINT | termios.PARMRK | termios.ISTRIP
                  | termios.INLCR | termios.IGNCR | termios.ICRNL | termios.IXON)
    attrs[1] &= ~termios.OPOST
    attrs[2] &= ~(termios.CSIZE | termios.PARENB)
    attrs[2] |= termios.CS8
    attrs[3] &= ~(termios.ECHO | termios.ECHONL | termios.ICANON | termios.ISIG | termios.IEXTEN)
    termios.tcsetattr(fd, termios.TCSANOW, attrs)


def lift_music(data, plays):
    """What a terminal that plays the tunes of the introducers in plays shows of data:
    (the bytes it shows, the bytes that wait for more, the notes of each tune played).
    A tune runs to byte 14; one split across reads waits for its end, and so does an
    escape that may begin one. SyncTERM's music switch (ESC [ = n M) shows nothing."""
    shown, at, tunes = bytearray(), 0, []
    pending = b""
    while True:
        starts = [(data.find(o, at), o) for o in plays if data.find(o, at) != -1]
        if not starts:
            rest = data[at:]
            tail = rest.rfind(b"\x1b")
            if tail != -1 and len(rest) - tail < 3:
                pending, rest = rest[tail:], rest[:tail]
            shown += rest
            break
        start, opener = min(starts)
        end = data.find(b"\x0e", start)
        shown += data[at:start]
        if end == -1:
            pending = data[start:]
            break
        tunes.append(data[start + len(opener):end])
        at = end + 1
    return CTERM_MUSIC_SWITCH.sub(b"", bytes(shown)), pending, tunes


class Side:
    """One end the test holds: everything that arrives is kept raw and fed to a pyte
    screen. CP437 for the caller (a BBS terminal), UTF-8 for the sysop's terminal."""

    def __init__(self, fd, encoding, music_aware=True, is_socket=False, tty=None,
                 plays=MUSIC_OPENERS):
        self.fd = fd
        self.plays = plays if music_aware else ()
        self.tunes = []  # the notes of every tune the terminal played
        self.tty = tty  # the far end's pseudo-terminal, whose line discipline reads first
        self.is_socket = is_socket
        self.raw = bytearray()
        self.lock = threading.Condition()
        self.screen = pyte.Screen(80, 25)
        self.stream = pyte.Stream(self.screen)
        self.decoder = codecs.getincrementaldecoder(encoding)("replace")
        self.music_aware = music_aware
        self.pending = b""
        self.closed = False
        self.sent = 0  # bytes the test has handed to the door through this side
        self.sending = threading.Lock()  # the count and the bytes in one order
        self.reading = False  # bytes read from fd and not yet on the screen
        self.paused = False  # a terminal or caller that has stopped reading
        self.thread = threading.Thread(target=self._pump, daemon=True)
        self.thread.start()

    def _pump(self):
        while True:
            if self.paused and not self.closed:
                time.sleep(0.02)
                continue
            # Never sit in a blocking read: a read in progress keeps the descriptor
            # alive through close(), and the door would never see the hang-up.
            try:
                ready, _, _ = select.select([self.fd], [], [], 0.05)
            except (OSError, ValueError):
                ready = None
            if self.closed and not ready:
                break
            if ready == []:
                continue
            self.reading = True
            try:
                data = self.fd.recv(65536) if self.is_socket else os.read(self.fd, 65536)
            except (OSError, ValueError):
                data = b""
            if not data:
                self.reading = False
                # A pty master reads EIO while no slave is open yet; keep trying
                # until the test closes it.
                if self.closed:
                    break
                time.sleep(0.01)
                if not self.is_socket:
                    continue
                break
            with self.lock:
                self.raw += data
                self._feed(data)
                self.reading = False
                self.lock.notify_all()

    def _feed(self, data):
        if self.plays:
            data, self.pending, tunes = lift_music(self.pending + data, self.plays)
            self.tunes += tunes
        self.stream.feed(self.decoder.decode(data))

    def send(self, data, to_door=True):
        """Hands data to the door. to_door False: another program reads this terminal now
        (the sysop's shell), so the bytes are no input the door will count as read."""
        if isinstance(data, str):
            data = data.encode("latin-1")
        with self.sending:
            if self.is_socket:
                self.fd.sendall(data)
            else:
                view = memoryview(data)
                while view:
                    view = view[os.write(self.fd, view):]
            if to_door:
                self.sent += len(data) - self.kept_by_tty(data)

    def all_read(self):
        """True when nothing the far end wrote waits to be read and shown here."""
        with self.lock:
            if self.reading:
                return False
            try:
                return select.select([self.fd], [], [], 0)[0] == []
            except (OSError, ValueError):
                return True

    def kept_by_tty(self, data):
        """How many of data's bytes the far end's line discipline takes for itself and
        never hands to the door: XON and XOFF while it does flow control (IXON)."""
        if self.tty is None:
            return 0
        try:
            attrs = termios.tcgetattr(self.tty)
        except termios.error:
            return 0
        if not attrs[0] & termios.IXON:
            return 0
        cc = attrs[6]
        return sum(data.count(c) for c in {cc[termios.VSTART], cc[termios.VSTOP]})

    def wait_bytes(self, count, timeout=10.0):
        """Waits until count bytes have arrived from the door in all."""
        deadline = time.monotonic() + timeout
        with self.lock:
            while len(self.raw) < count:
                left = deadline - time.monotonic()
                if left <= 0 or (self.closed and not self.thread.is_alive()):
                    raise AssertionError(f"{len(self.raw)} of the door's {count} bytes arrived")
                self.lock.wait(min(left, 0.1))

    def text(self):
        with self.lock:
            return "\n".join(self.screen.display)

    def row(self, n):
        """Row n (1-based) as shown."""
        with self.lock:
            return self.screen.display[n - 1]

    def cell(self, row, col):
        with self.lock:
            return self.screen.buffer[row - 1][col - 1]

    def bytes_seen(self):
        with self.lock:
            return bytes(self.raw)

    def wait_for(self, needle, timeout=10.0, on_screen=True):
        """Waits until needle is on the screen (or, with on_screen False, in the raw
        bytes); returns the time it took."""
        start = time.monotonic()
        deadline = start + timeout
        with self.lock:
            while True:
                if on_screen:
                    found = needle in "\n".join(self.screen.display)
                else:
                    if isinstance(needle, str):
                        needle = needle.encode("latin-1")
                    found = needle in self.raw
                if found:
                    return time.monotonic() - start
                left = deadline - time.monotonic()
                if left <= 0:
                    shown = "\n".join(self.screen.display)
                    raise AssertionError(f"{needle!r} not seen within {timeout}s; screen:\n{shown}\nlast bytes: {bytes(self.raw[-400:])!r}")
                self.lock.wait(min(left, 0.1))

    def mark(self):
        with self.lock:
            return len(self.raw)

    def since(self, mark):
        with self.lock:
            return bytes(self.raw[mark:])

    def stop_reading(self):
        """Reads nothing more: what the far end writes piles up in the kernel's buffers
        until they are full."""
        self.paused = True

    def close(self):
        """Hangs up: the far end sees end of file (or the pty's hang-up) at once."""
        if self.closed:
            return
        self.closed = True
        if threading.current_thread() is not self.thread:
            self.thread.join(1.0)
        try:
            if self.is_socket:
                try:
                    self.fd.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                self.fd.close()
            else:
                os.close(self.fd)
        except OSError:
            pass


class WaitState:
    """A Waiting frame of the monitor stream: the door sleeps until a key comes, with the
    cursor at row, col (from 1) on a row that shows line; by then it had read caller_read
    bytes from the caller and keys_read of the sysop's keys, sent caller_sent bytes to the
    caller and terminal_sent to the sysop's terminal, and gone to sleep in its input loop
    sleeps times, this one counted."""

    HEADER = struct.Struct(">BBQQQQQ")

    def __init__(self, payload):
        (self.row, self.col, self.caller_read, self.keys_read, self.caller_sent,
         self.terminal_sent, self.sleeps) = self.HEADER.unpack_from(payload)
        self.line = payload[self.HEADER.size:].decode("cp437")

    def __repr__(self):
        return (f"WaitState(row={self.row}, col={self.col}, read={self.caller_read}+"
                f"{self.keys_read}, sent={self.caller_sent}+{self.terminal_sent}, "
                f"sleeps={self.sleeps}, line={self.line!r})")


class Monitor:
    """The door's sysop monitor socket, attached as `melodarc monitor` attaches. Keeps the
    door's last word on its waits: state is the latest Waiting frame while no screen frame
    has come after it (the door still sleeps), else None; waits counts the Waiting frames."""

    SCREEN_FRAMES = b"CPLB"

    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.sock.sendall(b"A\0\0\0\0")
        self.lock = threading.Condition()
        self.state = None
        self.waits = 0
        self.facts = None
        self.ended = None  # the door's last words (its end, a refusal), or "" when gone
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        buffer = b""
        while True:
            try:
                data = self.sock.recv(65536)
            except OSError:
                data = b""
            with self.lock:
                if not data:
                    if self.ended is None:
                        self.ended = ""
                    self.lock.notify_all()
                    return
                buffer += data
                while len(buffer) >= 5:
                    length = struct.unpack(">I", buffer[1:5])[0]
                    if len(buffer) < 5 + length:
                        break
                    kind, payload = buffer[:1], buffer[5:5 + length]
                    buffer = buffer[5 + length:]
                    if kind == b"W":
                        self.state = WaitState(payload)
                        self.waits += 1
                    elif kind in self.SCREEN_FRAMES:
                        self.state = None
                    elif kind == b"F":
                        self.facts = payload.decode("cp437")
                    elif kind in b"EX":
                        self.ended = payload.decode("cp437")
                self.lock.notify_all()

    def close(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()
        self.thread.join(1.0)


class Door:
    """build/melodarc started in cwd with args. caller: "serial" (KARVEL_COM1 names a
    pty, no /FD needed), "stdio" (the caller is the door's standard streams: pass
    "/FD"), "socket" (a socketpair end inherited as descriptor fd; env says how) or
    None (local call); caller_encoding is what the caller's terminal reads ("utf-8" for a
    UTF-8 terminal, which the door's probe finds); terminal names the caller's terminal
    in TERMINALS (its answer to ESC [ c, the tunes it plays). console: True gives the door a sysop terminal on a pty.
    link_env False leaves KARVEL_LINK unset for a socket caller (a drop file names the
    descriptor instead); before_start(door) runs just before the program starts, when
    door.socket_fd is known (to write a drop file that names it). argv, when given, is
    the whole command instead of the binary and args (a BBS's shell line or script)."""

    def __init__(self, args, cwd, caller="serial", console=True, env=None, faketime=None,
                 caller_cooked=False, answer_cpr=True, link_env=True, before_start=None,
                 argv=None, caller_encoding="cp437", terminal="music"):
        self.cwd = str(cwd)
        self.attributes, plays = TERMINALS[terminal]
        full_env = {k: v for k, v in os.environ.items() if not k.startswith("KARVEL_")}
        full_env["TERM"] = "xterm"
        # The tests' terminal lifts ANSI music out as a terminal that plays it does: the
        # board says its callers hear the tunes unless a test says otherwise.
        full_env["KARVEL_MUSIC"] = "always"
        full_env.update(env or {})
        self.console = None
        self.caller = None
        self.answer_cpr = answer_cpr
        self.pass_fds = []
        stdin = stdout = subprocess.DEVNULL
        self._slaves = []
        self.socket_fd = None
        if caller == "serial":
            master, slave = os.openpty()
            make_raw(slave)
            self._slaves.append(slave)
            full_env["KARVEL_COM1"] = os.ttyname(slave)
            self.caller = Side(master, caller_encoding, tty=slave, plays=plays)
        elif caller == "stdio":
            master, slave = os.openpty()
            if not caller_cooked:
                make_raw(slave)
            set_winsize(slave)
            self._slaves.append(slave)
            stdin = stdout = slave
            self.caller = Side(master, caller_encoding, tty=slave, plays=plays)
        elif caller == "socket":
            ours, theirs = socket.socketpair()
            self.socket_fd = theirs.fileno()
            self._theirs = theirs
            self.pass_fds.append(theirs.fileno())
            if link_env:
                full_env.setdefault("KARVEL_LINK", f"fd:{theirs.fileno()}")
            self.caller = Side(ours, caller_encoding, is_socket=True, plays=plays)
        self.console_slave_name = None
        if console:
            cmaster, cslave = os.openpty()
            set_winsize(cslave)
            self._slaves.append(cslave)
            self.console_slave_name = os.ttyname(cslave)
            if caller == "stdio":
                full_env["KARVEL_CONSOLE"] = self.console_slave_name
            else:
                full_env["KARVEL_CONSOLE"] = "stdio"
                stdin = stdout = cslave
            self.console = Side(cmaster, "utf-8", music_aware=False)
        if faketime:
            # The door's clock stands still at the stamp until the test moves it
            # (set_time); its monotonic clock, which times its waits, runs as it does.
            self.faketime_file = os.path.join(self.cwd, ".faketime")
            self.set_time(faketime)
            full_env["LD_PRELOAD"] = FAKETIME_LIB
            full_env["FAKETIME_TIMESTAMP_FILE"] = self.faketime_file
            full_env["FAKETIME_NO_CACHE"] = "1"
            full_env["FAKETIME_DONT_RESET"] = "1"
            full_env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1"
        self.env = full_env
        self.watch = None  # the Monitor, once a wait for input has attached it
        self._rest = (0, 0)  # bytes read and typed at the last wait_asleep
        if before_start is not None:
            before_start(self)
        self.proc = subprocess.Popen(
            list(argv) if argv else [BINARY] + list(args), cwd=self.cwd, env=full_env,
            stdin=stdin, stdout=stdout,
            stderr=open(os.path.join(self.cwd, "stderr.log"), "wb"),
            pass_fds=self.pass_fds, start_new_session=True)
        if caller == "socket":
            theirs.close()
        if self.answer_cpr and self.caller is not None:
            self._cpr = threading.Thread(target=self._answer_cpr, daemon=True)
            self._cpr.start()

    def monitor_path(self):
        """Where the door's monitor socket is: KARVEL_MONITOR (each %N a node number),
        else melodarc-node<N>.sock in its working directory; None while there is none."""
        pattern = self.env.get("KARVEL_MONITOR") or "melodarc-node%N.sock"
        found = glob.glob(os.path.join(self.cwd, glob.escape(pattern).replace("%N", "*")))
        return found[0] if len(found) == 1 else None

    def monitor(self, timeout=10.0):
        """The door's monitor, attached at the first call. A remote call begins to listen
        at its first wait; until the socket is there its directory is looked at again."""
        deadline = time.monotonic() + timeout
        while self.watch is None:
            path = self.monitor_path()
            if path is not None:
                try:
                    self.watch = Monitor(path)
                    break
                except OSError:
                    pass  # made but not yet listening, or left by a door that died
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise AssertionError(f"no monitor socket in {self.cwd} (a local call, or the "
                                     "door ended)")
            time.sleep(0.005)
        return self.watch

    def wait_input(self, prompt=None, timeout=10.0, after=None):
        """Waits until the door sleeps in its input loop, having read every byte this test
        has sent it (the caller's and the sysop's keys), with prompt on the cursor's row
        when given, and in a later sleep than the WaitState after when given; then until
        the caller and the sysop's terminal (those the test still reads) have received all
        that it sent before. Returns that WaitState."""
        watch = self.monitor(timeout)
        deadline = time.monotonic() + timeout
        caller = self.caller.sent if self.caller is not None else 0
        keys = self.console.sent if self.console is not None else 0
        with watch.lock:
            while True:
                state = watch.state
                if (state is not None and state.caller_read >= caller
                        and state.keys_read >= keys
                        and (prompt is None or prompt in state.line)
                        and (after is None or state.sleeps > after.sleeps)):
                    break
                left = deadline - time.monotonic()
                if watch.ended is not None or left <= 0:
                    shown = self.caller.text() if self.caller is not None else ""
                    raise AssertionError(
                        f"the door is not waiting for input at {prompt!r} after {caller} "
                        f"bytes of the caller and {keys} keys (last: {state}; ended: "
                        f"{watch.ended!r}); caller's screen:\n{shown}")
                watch.lock.wait(min(left, 0.1))
        for side, count in ((self.caller, state.caller_sent),
                            (self.console, state.terminal_sent)):
            if side is not None and not side.closed and not side.paused:
                side.wait_bytes(count, max(0.1, deadline - time.monotonic()))
        return state

    def sleeping_in_poll(self, untimed=False):
        """The descriptors (fd, events) of the poll() the door sleeps in, or None when it
        sleeps in no poll (it runs, or waits in another call), or with untimed in none
        without a time-out."""
        try:
            with open(f"/proc/{self.proc.pid}/syscall") as f:
                fields = f.read().split()
            if fields[0] != str(POLL_SYSCALL):
                return None
            address, count = int(fields[1], 16), int(fields[2], 16)
            # No time-out: -1, or the longest a poll() takes (INT_MAX ms, 24 days).
            if untimed and int(fields[3], 16) & 0xFFFFFFFF not in (0xFFFFFFFF, 0x7FFFFFFF):
                return None
            with open(f"/proc/{self.proc.pid}/mem", "rb") as memory:
                memory.seek(address)
                raw = memory.read(8 * count)
        except (OSError, ValueError, IndexError):
            return None
        return [struct.unpack_from("iH", raw, 8 * i) for i in range(count)]

    def polled_for_input(self):
        """What the poll() the door sleeps in watches for input: the targets of those
        descriptors as /proc/PID/fd names them (/dev/pts/3, socket:[1234])."""
        targets = set()
        for fd, events in self.sleeping_in_poll() or []:
            if fd >= 0 and events & select.POLLIN:
                try:
                    targets.add(os.readlink(f"/proc/{self.proc.pid}/fd/{fd}"))
                except OSError:
                    pass
        return targets

    def caller_target(self):
        """The caller's descriptor as /proc/PID/fd names it in the door: its socket, or
        its pseudo-terminal; None for a caller handed over by the test itself."""
        if self.socket_fd is not None:
            return os.readlink(f"/proc/{self.proc.pid}/fd/{self.socket_fd}")
        return os.ttyname(self._slaves[0]) if self._slaves and self.caller else None

    def follow_to_end(self, act, timeout=30.0):
        """Does act (a hang-up, a signal, a key) and follows the door in /proc until it
        has ended, then collects its exit code. Returns (exit code, the sleeps it went
        into after act, the read calls it made after act): each sleep as (system call
        number, poll()'s time-out in ms or None, what that poll() watches for input as
        polled_for_input names it), a new one whenever the call or the
        count of its voluntary context switches changed; the sleep it was in when act
        came is not counted. timeout only turns a door that never ends into a failure."""
        pid = self.proc.pid

        def look():
            with open(f"/proc/{pid}/stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
            with open(f"/proc/{pid}/status") as f:
                switches = next(l for l in f if l.startswith("voluntary_ctxt_switches"))
            with open(f"/proc/{pid}/syscall") as f:
                call = f.read().split()
            with open(f"/proc/{pid}/io") as f:
                reads = next(int(l.split()[1]) for l in f if l.startswith("syscr:"))
            return state, (switches, tuple(call)), reads

        _, last, reads_before = look()
        act()
        sleeps, reads = [], reads_before
        deadline = time.monotonic() + timeout
        while True:
            assert time.monotonic() < deadline, f"the door did not end within {timeout}s"
            try:
                state, seen, reads = look()
            except (OSError, StopIteration, IndexError):
                break  # gone: reaped elsewhere, or a zombie that shows no calls
            if state == "Z":
                break
            call = seen[1]
            if seen != last and call and call[0] != "running":
                number = int(call[0])
                if number == POLL_SYSCALL:
                    polled = frozenset(self.polled_for_input())
                    try:
                        with open(f"/proc/{pid}/syscall") as f:
                            if tuple(f.read().split()) != call:
                                continue  # left that poll() as it was looked at: again
                    except OSError:
                        continue
                    last = seen
                    sleeps.append((number, int(call[3], 16) & 0xFFFFFFFF, polled))
                else:
                    last = seen
                    sleeps.append((number, None, frozenset()))
        return self.proc.wait(timeout), sleeps, reads - reads_before

    def wait_pausing(self, timeout=10.0):
        """Waits until the door sleeps in a poll() with a time-out (a pause, a probe, a
        hold) and returns that time-out in milliseconds, as the kernel shows the call."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                with open(f"/proc/{self.proc.pid}/syscall") as f:
                    fields = f.read().split()
                if fields[0] == str(POLL_SYSCALL) and int(fields[3], 16) != 0xFFFFFFFF:
                    return int(fields[3], 16)
            except (OSError, ValueError, IndexError):
                pass
            assert self.proc.poll() is None, "the door ended"
            assert time.monotonic() < deadline, "the door never paused"
            time.sleep(0.002)

    def read_so_far(self):
        """Bytes the door has read in all, from any descriptor (/proc/PID/io)."""
        with open(f"/proc/{self.proc.pid}/io") as f:
            for line in f:
                if line.startswith("rchar:"):
                    return int(line.split()[1])
        return 0

    def wait_asleep(self, timeout=10.0):
        """For the song editor, which has no monitor: waits until it sleeps in a poll()
        without a time-out (a pause that a key ends has one) for its terminal's input,
        having read since it last did so at least as many bytes as were typed since (a
        program that nothing else wakes reads nothing else), the terminal's input queue
        empty, and all it wrote to the terminal read here. The kernel's own account of the
        process, from /proc."""
        deadline = time.monotonic() + timeout
        terminal = os.stat(self.console_slave_name).st_rdev
        slave = self._slaves[-1]
        rest_read, rest_typed = self._rest
        typed = self.console.sent

        def asleep_for_the_terminal():
            for fd, events in self.sleeping_in_poll(untimed=True) or []:
                try:
                    device = os.stat(f"/proc/{self.proc.pid}/fd/{fd}").st_rdev
                except OSError:
                    continue
                if events & select.POLLIN and device == terminal:
                    return True
            return False

        while True:
            # Read before and after the look at its sleep: the same count both times, it
            # slept through (nothing but input wakes it, and input it reads).
            try:
                read = self.read_so_far()
                if (read >= rest_read + typed - rest_typed and asleep_for_the_terminal()
                        and struct.unpack("i", fcntl.ioctl(slave, termios.FIONREAD,
                                                           b"\0" * 4))[0] == 0
                        and self.console.all_read() and asleep_for_the_terminal()
                        and self.read_so_far() == read):
                    self._rest = (read, typed)
                    return
            except OSError:
                pass
            assert self.proc.poll() is None, "the door ended"
            assert time.monotonic() < deadline, "the door never slept waiting for a key"
            time.sleep(0.002)

    def waiting_to_send(self, to="caller", timeout=10.0):
        """Waits until the door sleeps because one of its ends takes no more: in a poll()
        for room to write (POLLOUT) to the sysop's terminal (to="terminal") or to another
        descriptor, the caller's. The kernel's own account of the process, from /proc."""
        deadline = time.monotonic() + timeout
        terminal = os.stat(self.console_slave_name).st_rdev if self.console_slave_name else -1
        while True:
            for fd, events in self.sleeping_in_poll() or []:
                if not events & select.POLLOUT or fd < 0:
                    continue
                try:
                    device = os.stat(f"/proc/{self.proc.pid}/fd/{fd}").st_rdev
                except OSError:
                    continue
                if (device == terminal) == (to == "terminal"):
                    return
            assert self.proc.poll() is None, "the door ended"
            assert time.monotonic() < deadline, f"the door never waited to send to its {to}"
            time.sleep(0.002)

    def drain(self):
        """After the door has ended: every byte it wrote read by the caller's side and the
        sysop's terminal, each then closed."""
        assert self.proc.poll() is not None, "the door still runs"
        for side in (self.caller, self.console):
            if side is not None:
                side.close()

    def attach_caller(self, side):
        """A caller on a descriptor the test handed over itself (pass_fds in
        before_start): its screen becomes d.caller and cursor probes are answered."""
        self.caller = side
        if self.answer_cpr:
            self._cpr = threading.Thread(target=self._answer_cpr, daemon=True)
            self._cpr.start()

    def set_time(self, stamp):
        """Sets the fake clock to stamp, "2026-12-23 00:03:00" (a leading @ is ignored),
        where it stands until it is set again. The file is replaced whole: libfaketime
        reads it at every reading of the clock."""
        fresh = self.faketime_file + ".new"
        with open(fresh, "w") as f:
            f.write(stamp.lstrip("@") + "\n")
        os.replace(fresh, self.faketime_file)

    def _answer_cpr(self):
        """Answers each ESC [ 6 n from the door the way an ANSI terminal does, and an
        ESC [ c before it with the terminal's device attributes, when it has them."""
        answered = 0
        asked = 0  # bytes up to the last ESC [ 6 n answered
        while self.proc.poll() is None and not self.caller.closed:
            raw = self.caller.bytes_seen()
            count = raw.count(b"\x1b[6n")
            if count > answered:
                answered = count
                last = raw.rfind(b"\x1b[6n")
                reply = b""
                if self.attributes and raw.find(b"\x1b[c", asked, last) != -1:
                    reply = self.attributes
                asked = last + 4
                with self.caller.lock:
                    cursor = self.caller.screen.cursor
                    reply += b"\x1b[%d;%dR" % (cursor.y + 1, cursor.x + 1)
                try:
                    self.caller.send(reply)
                except OSError:
                    return
            time.sleep(0.02)

    def key(self, data):
        """A key of the sysop's keyboard."""
        self.console.send(data)

    def type(self, text, delay=0.0):
        """The caller types text."""
        if delay:
            for ch in text:
                self.caller.send(ch)
                time.sleep(delay)
        else:
            self.caller.send(text)

    def hang_up(self):
        self.caller.close()

    def leaving(self):
        """True once the door is on its way out: its goodbye on the caller's screen, or its
        error screen on the sysop's (the two pauses that wait() ends)."""
        return ((self.caller is not None and GOODBYE.search(self.caller.text()) is not None)
                or (self.console is not None and TRAPPED in self.console.text()))

    def wait(self, timeout=10.0, hold=False):
        """Waits for the door to end and returns its exit code. Two of its pauses end at an
        event the test gives, unless hold (the door is to end by itself): the goodbye
        ("Please wait while ... reloads.") stays on a remote caller's screen for three
        seconds, which the caller's hang-up ends (the caller hangs up once the goodbye is
        there, everything before it read), and a local call's last screen ("Returning you
        to DOS") stays on the sysop's as long, which a key ends; the error screen ("... Aborting.......") stays
        on the sysop's two seconds, which a key of the sysop's ends (a blank is typed once
        it is there)."""
        deadline = time.monotonic() + timeout
        dismissed = False
        while self.proc.poll() is None:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("melodarc did not end within %ss" % timeout)
            if not hold and not dismissed and self.console is not None:
                text = self.console.text()
                if TRAPPED in text or LOCAL_END in text:
                    self.console.send(b" ")
                    dismissed = True
            caller = self.caller
            if hold or caller is None or caller.closed:
                try:
                    return self.proc.wait(min(left, 0.02))
                except subprocess.TimeoutExpired:
                    continue
            with caller.lock:
                said_goodbye = GOODBYE.search("\n".join(caller.screen.display)) is not None
                if not said_goodbye:
                    caller.lock.wait(min(left, 0.02))
            if said_goodbye:
                caller.close()
        return self.proc.returncode

    def close(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
        if self.watch is not None:
            self.watch.close()
        for side in (self.caller, self.console):
            if side is not None:
                side.close()
        for fd in self._slaves:
            try:
                os.close(fd)
            except OSError:
                pass


# Function keys as xterm sends them.
KEYS = {
    "up": b"\x1b[A", "down": b"\x1b[B", "right": b"\x1b[C", "left": b"\x1b[D",
    "home": b"\x1b[H", "f3": b"\x1bOR", "f4": b"\x1bOS", "f5": b"\x1b[15~",
    "f7": b"\x1b[18~", "f8": b"\x1b[19~", "f9": b"\x1b[20~", "f10": b"\x1b[21~",
    "esc": b"\x1b", "alt-x": b"\x1bx", "alt-n": b"\x1bn",
}

