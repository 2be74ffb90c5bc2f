"""Tunes for callers whose terminal is CTerm: the door asks ESC [ c (with the UTF-8
letter and ESC [ 6 n) once after the ANSI test and, only when the answer names CTerm,
opens every tune with ESC [ | in place of ESC [ M, which CTerm plays in each of its music
settings, and sends no music switch (ESC [ =) that would change the caller's setting.
Every other answer, a broken one, silence and KARVEL_CTERM_MUSIC=0 leave the stream
exactly as without the probe."""

import fcntl
import re
import struct
import termios
import threading
import time

import pytest

from harness import POLL_SYSCALL
from support import ANSWER, WAGER_PROMPT, YELLOW, node_dir, song_record, start

# The request, and the erasure of the letter that follows the answer.
PROBE = re.compile(rb"\x1b\[c\x1b\[(\d+);(\d+)H\xc3\xa9\x1b\[6n")
ERASE = rb"\x1b\[%s;%sH\x1b\[K"
CPR = b"\x1b[1;1R"
CTERM_DA = b"\x1b[=67;84;101;114;109;1;332c"


class Terminal:
    """Answers the door's ESC [ 6 n like an ANSI terminal; the CTerm probe (ESC [ c
    ESC [ 6 n) gets the scripted pieces instead, each after its pause."""

    def __init__(self, d, script):
        self.d = d
        self.script = script
        self.probe_seen_at = None
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        answered = 0
        while self.d.proc.poll() is None and not self.d.caller.closed:
            raw = self.d.caller.bytes_seen()
            at = 0
            count = 0
            while True:
                at = raw.find(b"\x1b[6n", at)
                if at == -1:
                    break
                count += 1
                if count > answered:
                    answered = count
                    try:
                        if PROBE.search(raw[max(0, at - 20):at + 4]):
                            self.probe_seen_at = time.monotonic()
                            for pause, piece in self.script:
                                time.sleep(pause)
                                self.d.caller.send(piece)
                        else:
                            self.d.caller.send(CPR)
                    except OSError:
                        return
                at += 4
            time.sleep(0.01)


def probe_waits(d, term, timeout=10.0):
    """The time-outs (ms) of the poll() calls the door sleeps in from its probe to the
    first byte it sends after it, as /proc shows them: one entry
    for each sleep seen, a new one whenever the call or the count of its voluntary
    context switches changed. A sleep seen once a byte after the probe was on its way
    to the caller (in the pty's queue, being read, or read) is the door's next wait."""
    deadline = time.monotonic() + timeout  # a give-up only
    caller = d.caller

    def sent_after_probe():
        queued = struct.unpack("i", fcntl.ioctl(caller.fd, termios.FIONREAD, b"\0" * 4))[0]
        if queued or caller.reading:
            return True
        found = PROBE.search(caller.bytes_seen())
        return found is not None and len(caller.bytes_seen()) > found.end()

    while term.probe_seen_at is None:
        assert d.proc.poll() is None and time.monotonic() < deadline, "no probe"
        time.sleep(0.001)
    waits, last = [], None
    while True:
        assert time.monotonic() < deadline, "the door sent nothing after its probe"
        try:
            with open(f"/proc/{d.proc.pid}/status") as f:
                switches = next(l for l in f if l.startswith("voluntary_ctxt_switches"))
            with open(f"/proc/{d.proc.pid}/syscall") as f:
                call = f.read().split()
        except (OSError, StopIteration):
            call = None
        if sent_after_probe():
            return waits
        if call and call[0] != "running" and (switches, call) != last:
            last = (switches, call)
            assert call[0] == str(POLL_SYSCALL), f"the door sleeps in call {call[0]}"
            waits.append(int(call[3], 16))
        time.sleep(0.0005)


def longest_wait(waits):
    """The most the door can have slept through waits: a time-out that grew began a
    wait of its own, counted whole; each one that shrank is the rest of the one before."""
    return sum(ms for before, ms in zip([0] + waits, waits) if ms > before)


def play(door, tmp, script, env=None):
    """A game of one song answered wrong once, then right; returns the caller's bytes
    and the time-outs of the door's sleeps in its probe (probe_waits)."""
    d = start(door, tmp, answer_cpr=False, env=env)
    term = Terminal(d, script)
    probing = (env or {}).get("KARVEL_CTERM_MUSIC") != "0"
    waits = probe_waits(d, term) if probing else []
    d.caller.wait_for("Press (ENTER) to Continue")
    d.type("\r")
    d.caller.wait_for("INSTRUCTIONS")
    d.type("\r")
    d.wait_input(WAGER_PROMPT)
    # Nothing the terminal sent reached the prompt: the reply field is empty.
    assert d.caller.row(2).rstrip() == WAGER_PROMPT
    d.type("10\r")
    d.caller.wait_for("ANSWER :")
    d.type("WRONG\r")
    d.caller.wait_for("Want to Try Again")
    d.type("y")
    d.caller.wait_for("HINT   : ****** *********")
    d.type(ANSWER + "\r")
    d.caller.wait_for("Want to try another one")
    d.type("n")
    d.caller.wait_for("reloads.")
    assert d.wait() == 0  # the caller hangs up at the goodbye, every byte before it read
    return d.caller.bytes_seen(), waits


def without_probe(stream):
    """The stream as it would be with no probe, and every tune with its ESC [ M."""
    found = PROBE.search(stream)
    if found:
        erase = re.compile(ERASE % (found.group(1), found.group(2)))
        after = erase.match(stream, found.end())
        assert after, "the letter was not erased at once"
        stream = stream[:found.start()] + stream[after.end():]
    return stream.replace(b"\x1b[|", b"\x1b[M")


@pytest.fixture
def plain_stream(door, tmp_path_factory):
    """The bytes of the same game with the probe switched off."""
    tmp = node_dir(tmp_path_factory.mktemp("plain"), YELLOW)
    stream, _ = play(door, tmp, [(0, CTERM_DA + CPR)], env={"KARVEL_CTERM_MUSIC": "0"})
    return stream


CTERM_REPLIES = [
    pytest.param([(0, CTERM_DA + CPR)], id="cterm"),
    pytest.param([(0, b"\x1b[=67;84;"), (0.05, b"101;114;109;1;"), (0.05, b"332c\x1b[1"),
                  (0.05, b";1R")], id="split-across-reads"),
    pytest.param([(0, b"yn12"), (0.05, CTERM_DA + CPR)], id="keys-typed-before"),
    pytest.param([(0, CPR), (0.05, CTERM_DA)], id="answer-after-cursor-report"),
]

OTHER_REPLIES = [
    pytest.param([(0, b"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c" + CPR)], id="xterm"),
    pytest.param([(0, b"\x1b[=73;99;121;84;101;114;109;1;0;0c" + CPR)], id="other-bbs-terminal"),
    pytest.param([(0, b"\x1b[?" + CPR)], id="truncated"),
    pytest.param([(0, b"\x1b[=67;84;101;114;109;1;332" + CPR)], id="cterm-without-final-c"),
    pytest.param([(0, b"yn12")], id="keys-only"),
    pytest.param([], id="silence"),
]


@pytest.mark.parametrize("script", CTERM_REPLIES)
def test_cterm_caller_gets_every_tune_with_ctermss_introducer(door, tmp_path, plain_stream,
                                                              script):
    stream, _ = play(door, node_dir(tmp_path, YELLOW), script)
    assert len(PROBE.findall(stream)) == 1
    tune = YELLOW[79:158]
    # Two showings of the song, the stored field's ESC [ M made ESC [ |.
    assert stream.count(b"\x1b[|" + tune[3:]) == 2
    assert b"\x1b[=" not in stream and b"\x1b[M" not in stream
    assert without_probe(stream) == plain_stream


@pytest.mark.parametrize("script", OTHER_REPLIES)
def test_other_callers_get_the_tune_as_stored(door, tmp_path, plain_stream, script):
    stream, waits = play(door, node_dir(tmp_path, YELLOW), script)
    assert len(PROBE.findall(stream)) == 1
    assert b"\x1b[=" not in stream and b"\x1b[|" not in stream
    assert stream.count(YELLOW[79:158]) == 2
    assert without_probe(stream) == plain_stream
    # The probe's two seconds, and the 150 ms a late answer to ESC [ c is given after
    # the cursor report, at most: no second try, no longer wait.
    assert longest_wait(waits) <= 2150, waits


def test_switched_off_no_probe_and_no_wrapping(door, tmp_path, plain_stream):
    assert b"\x1b[c" not in plain_stream and b"\x1b[=" not in plain_stream
    assert plain_stream.count(YELLOW[79:158]) == 2


def test_old_song_without_byte_14_is_closed_for_cterm(door, tmp_path):
    notes = (b"T200L16" + b"CDEFGAB" * 10)[:75]
    tmp = node_dir(tmp_path, song_record(b"An old tune", notes, ANSWER.encode(), closed=False))
    stream, _ = play(door, tmp, [(0, CTERM_DA + CPR)])
    assert stream.count(b"\x1b[|F" + notes + b"\x0e") == 2
