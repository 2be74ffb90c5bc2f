"""Runs the real build/melodarc as a BBS would, with the sysop console on one
pseudo-terminal and the caller on another (or on a socket), and reads both screens
through pyte as a real terminal would show them."""

import codecs
import fcntl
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

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BINARY = os.environ.get("MELODARC_BIN", os.path.join(REPO, "build", "melodarc"))
FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"

ESC = b"\x1b"
MUSIC = re.compile(rb"\x1b\[[MN][^\x0e]*\x0e", re.S)
CTERM_MUSIC_SWITCH = re.compile(rb"\x1b\[=[0-9;]*M")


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


class Side:
    """One end the test holds: everything that arrives is kept raw and fed to a pyte
    screen. CP437 for the caller (a BBS terminal), UTF-8 for the sysop's terminal."""

    def __init__(self, fd, encoding, music_aware=True, is_socket=False):
        self.fd = fd
        self.is_socket = is_socket
        self.raw = bytearray()
        self.lock = threading.Condition()
        self.screen = pyte.Screen(80, 25)
        self.stream = pyte.Stream(self.screen)
        self.decoder = codecs.getincrementaldecoder(encoding)("replace")
        self.music_aware = music_aware
        self.pending = b""
        self.closed = False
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
            try:
                data = self.fd.recv(65536) if self.is_socket else os.read(self.fd, 65536)
            except (OSError, ValueError):
                data = b""
            if not data:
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
                self.lock.notify_all()

    def _feed(self, data):
        if self.music_aware:
            # A terminal with ANSI music plays ESC [ M ... byte 14 and shows nothing;
            # a sequence split across reads waits for its end.
            data = MUSIC.sub(b"", self.pending + data)
            self.pending = b""
            for opener in (b"\x1b[M", b"\x1b[N"):
                at = data.find(opener)
                if at != -1:
                    self.pending, data = data[at:], data[:at]
                    break
            else:
                tail = data.rfind(b"\x1b")
                if tail != -1 and len(data) - tail < 3:
                    self.pending, data = data[tail:], data[:tail]
            data = CTERM_MUSIC_SWITCH.sub(b"", data)
        self.stream.feed(self.decoder.decode(data))

    def send(self, data):
        if isinstance(data, str):
            data = data.encode("latin-1")
        if self.is_socket:
            self.fd.sendall(data)
        else:
            os.write(self.fd, data)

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


class Door:
    """build/melodarc started in cwd with args. caller: "serial" (KARVEL_COM1 names a
    pty, no /FD needed), "stdio" (the caller is the door's standard streams: pass
    "/FD"), "socket" (a socketpair end inherited as descriptor fd; env says how) or
    None (local call). console: True gives the door a sysop terminal on a pty.
    link_env False leaves KARVEL_LINK unset for a socket caller (a drop file names the
    descriptor instead); before_start(door) runs just before the program starts, when
    door.socket_fd is known (to write a drop file that names it). argv, when given, is
    the whole command instead of the binary and args (a BBS's shell line or script)."""

    def __init__(self, args, cwd, caller="serial", console=True, env=None, faketime=None,
                 caller_cooked=False, answer_cpr=True, link_env=True, before_start=None,
                 argv=None):
        self.cwd = str(cwd)
        full_env = {k: v for k, v in os.environ.items() if not k.startswith("KARVEL_")}
        full_env["TERM"] = "xterm"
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
            self.caller = Side(master, "cp437")
        elif caller == "stdio":
            master, slave = os.openpty()
            if not caller_cooked:
                make_raw(slave)
            set_winsize(slave)
            self._slaves.append(slave)
            stdin = stdout = slave
            self.caller = Side(master, "cp437")
        elif caller == "socket":
            ours, theirs = socket.socketpair()
            self.socket_fd = theirs.fileno()
            self._theirs = theirs
            self.pass_fds.append(theirs.fileno())
            if link_env:
                full_env.setdefault("KARVEL_LINK", f"fd:{theirs.fileno()}")
            self.caller = Side(ours, "cp437", is_socket=True)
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
            self.faketime_file = os.path.join(self.cwd, ".faketime")
            with open(self.faketime_file, "w") as f:
                f.write(faketime + "\n")
            full_env["LD_PRELOAD"] = FAKETIME_LIB
            full_env["FAKETIME_TIMESTAMP_FILE"] = self.faketime_file
            full_env["FAKETIME_NO_CACHE"] = "1"
            full_env["FAKETIME_DONT_RESET"] = "1"
        self.env = full_env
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

    def attach_caller(self, side):
        """A caller on a descriptor the test handed over itself (pass_fds in
        before_start): its screen becomes d.caller and cursor probes are answered."""
        self.caller = side
        if self.answer_cpr:
            self._cpr = threading.Thread(target=self._answer_cpr, daemon=True)
            self._cpr.start()

    def set_time(self, stamp):
        """Moves the fake clock to stamp, e.g. "@2026-12-23 00:03:00"."""
        with open(self.faketime_file, "w") as f:
            f.write(stamp + "\n")

    def _answer_cpr(self):
        """Answers each ESC [ 6 n from the door the way an ANSI terminal does."""
        answered = 0
        while self.proc.poll() is None and not self.caller.closed:
            raw = self.caller.bytes_seen()
            count = raw.count(b"\x1b[6n")
            if count > answered:
                answered = count
                try:
                    self.caller.send(b"\x1b[%d;%dR" % (self.caller.screen.cursor.y + 1,
                                                       self.caller.screen.cursor.x + 1))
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

    def wait(self, timeout=10.0):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("melodarc did not end within %ss" % timeout)

    def close(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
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

