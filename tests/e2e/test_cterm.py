"""Tunes for callers whose terminal is CTerm: the door asks ESC [ c ESC [ 6 n once after
the ANSI test and, only when the answer names CTerm, wraps every tune in ESC [ = 2 M
and ESC [ = 1 M. Every other answer, a broken one, silence and KARVEL_CTERM_MUSIC=0
leave the stream exactly as without the probe."""

import threading
import time

import pytest

from support import ANSWER, WAGER_PROMPT, YELLOW, node_dir, song_record, start

PROBE = b"\x1b[c\x1b[6n"
MUSIC_ON = b"\x1b[=2M"
MUSIC_OFF = b"\x1b[=1M"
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
                        if raw[max(0, at - 3):at] == b"\x1b[c":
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


def play(door, tmp, script, env=None):
    """A game of one song answered wrong once, then right; returns the caller's bytes,
    how long the title screen took after the probe, and the door."""
    d = start(door, tmp, answer_cpr=False, env=env)
    term = Terminal(d, script)
    d.caller.wait_for("Press (ENTER) to Continue")
    shown = time.monotonic()
    waited = shown - term.probe_seen_at if term.probe_seen_at else 0.0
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
    return d.caller.bytes_seen(), waited


def without_probe(stream):
    """The stream as it would be with no probe and no wrapping."""
    at = stream.find(PROBE)
    if at != -1:
        stream = stream[:at] + stream[at + len(PROBE):]
    return stream.replace(MUSIC_ON, b"").replace(MUSIC_OFF, b"")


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
def test_cterm_caller_gets_every_tune_wrapped(door, tmp_path, plain_stream, script):
    stream, _ = play(door, node_dir(tmp_path, YELLOW), script)
    assert stream.count(PROBE) == 1
    tune = YELLOW[79:158]
    # Two showings of the song: each tune as 5 + 79 + 5 bytes, in that order.
    assert stream.count(MUSIC_ON + tune + MUSIC_OFF) == 2
    assert stream.count(MUSIC_ON) == 2 and stream.count(MUSIC_OFF) == 2
    assert without_probe(stream) == plain_stream


@pytest.mark.parametrize("script", OTHER_REPLIES)
def test_other_callers_get_the_tune_as_stored(door, tmp_path, plain_stream, script):
    stream, waited = play(door, node_dir(tmp_path, YELLOW), script)
    assert stream.count(PROBE) == 1
    assert b"\x1b[=" not in stream
    assert stream.count(YELLOW[79:158]) == 2
    assert without_probe(stream) == plain_stream
    assert waited < 2.5


def test_switched_off_no_probe_and_no_wrapping(door, tmp_path, plain_stream):
    assert b"\x1b[c" not in plain_stream and b"\x1b[=" not in plain_stream
    assert plain_stream.count(YELLOW[79:158]) == 2


def test_old_song_without_byte_14_is_closed_and_wrapped(door, tmp_path):
    notes = (b"T200L16" + b"CDEFGAB" * 10)[:75]
    tmp = node_dir(tmp_path, song_record(b"An old tune", notes, ANSWER.encode(), closed=False))
    stream, _ = play(door, tmp, [(0, CTERM_DA + CPR)])
    closed = b"\x1b[MF" + notes + b"\x0e"
    assert stream.count(MUSIC_ON + closed + MUSIC_OFF) == 2
