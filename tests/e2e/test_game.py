"""The game through the real binary: a remote caller on a pseudo-terminal serial link
with a DOOR.SYS plays from "Detecting Graphics.." to the goodbye lines against a
song file of our own; wagers, credits and MODUSER.DAT at every step; a local call
whose tune goes to the WAV file of KARVEL_WAV; song files and replies that are wrong
in every way."""

import math
import os
import struct
import time
import wave

import pytest

from golden_screen import assert_screen
from support import (ANSWER, CLUE, FIRST_PROMPT, WAGER_PROMPT, YELLOW, node_dir, song_record,
                     start, to_wager_prompt)


def moduser(tmp):
    return (tmp / "MODUSER.DAT").read_bytes()


def row_with(side, needle):
    for n in range(1, 26):
        if needle in side.row(n):
            return n
    raise AssertionError(f"{needle!r} not on the screen:\n{side.text()}")


def balance_shown(d):
    row = d.caller.row(row_with(d.caller, "You currently Have"))
    return row.split("Have ")[1].split(".")[0]


def wager(d, text):
    """Types a wager at the prompt and waits for the song's first answer prompt."""
    d.type(text + "\r")
    d.caller.wait_for("ANSWER :")


def test_whole_game_start_100_win_10_then_20(door, tmp_path):
    tmp = node_dir(tmp_path, YELLOW)
    d = start(door, tmp)
    d.caller.wait_for("Detecting Graphics..")
    row = d.caller.row(row_with(d.caller, "Detecting Graphics.."))
    assert row.startswith("\u25a0Detecting Graphics..")  # the square and the notice share a line
    to_wager_prompt(d)
    assert balance_shown(d) == " 100"
    assert moduser(tmp) == b" 0\r\n"

    # First song: right at the first answer, typed in small letters.
    wager(d, "10")
    d.type("yellow submarine\r")
    d.caller.wait_for("That's Right!")
    d.caller.wait_for("Earnings:  10 Want to try another one [Y/N] ?")
    assert moduser(tmp) == b" 10\r\n"  # the song's result is written as soon as it is known
    d.type("y")
    d.caller.wait_for(WAGER_PROMPT)
    assert balance_shown(d) == " 110"
    assert moduser(tmp) == b" 10\r\n"

    # Second song: wrong only in the last letter, then right at the second answer.
    wager(d, "20")
    d.caller.wait_for("You're winnings today is  10 Credits!")
    d.type("YELLOW SUBMARINX\r")
    d.caller.wait_for("Want to Try Again [Y/N]?")
    assert "Wrong--  Want to Try Again [Y/N]?" in d.caller.text()
    d.type("y")
    d.wait_input()
    assert "HINT   : YELLOW SUBMARIN*" in d.caller.text()
    d.type("Yellow Submarine\r")
    d.caller.wait_for("Earnings:  30 Want to try another one [Y/N] ?")
    d.type("x")  # any other key asks again on a fresh line
    d.wait_input()
    assert d.caller.text().count("Earnings:  30 Want to try another one") == 2
    d.type("Y")
    d.caller.wait_for(WAGER_PROMPT)
    assert balance_shown(d) == " 130"
    assert moduser(tmp) == b" 30\r\n"

    d.type("0\r")
    d.caller.wait_for("Your Total Winnings/Losses Were :  30")
    d.caller.wait_for("reloads.")
    assert "Thank you for using Zentrova's Melodarc!" in d.caller.text()
    assert d.wait() == 0
    assert moduser(tmp) == b" 30\r\n"


# The screens of the game as the caller sees them, each against its golden file.
TITLE = """The title screen (data/ansi.mus) of a caller whose terminal answered the cursor
probe, at its first prompt. Nothing on it varies; nothing masked."""
INSTRUCTIONS = """The instruction screen, after ENTER at the title screen. Nothing on it varies;
nothing masked."""
FIRST_TRY = """A song shown after a wager of 10 from 100 credits: its clue, the tune (played by
the caller's terminal, so nothing shown), every letter of the hint a star.
Pinned: music.dat holds this one song, so the draw is fixed. Nothing masked."""
SECOND_TRY = """The same song after a first answer wrong only in its last letter and Y to try
again: the hint shows the letters that were in place.
Pinned: music.dat holds this one song, so the draw is fixed. Nothing masked."""


def test_title_and_instruction_screens_golden(door, tmp_path):
    d = start(door, node_dir(tmp_path, YELLOW))
    d.wait_input(FIRST_PROMPT)
    assert_screen(d.caller, "title", TITLE)
    d.type("\r")
    d.wait_input()
    assert_screen(d.caller, "instructions", INSTRUCTIONS)


def test_song_screens_golden(door, tmp_path):
    d = start(door, node_dir(tmp_path, YELLOW))
    to_wager_prompt(d)
    wager(d, "10")
    d.wait_input("ANSWER :")
    assert_screen(d.caller, "song_first_try", FIRST_TRY)
    d.type("YELLOW SUBMARINX\r")
    d.caller.wait_for("Want to Try Again [Y/N]?")
    d.type("y")
    d.wait_input("ANSWER :")
    assert_screen(d.caller, "song_second_try", SECOND_TRY)


# Replies to the wager prompt: what each reads as, and what the game does with it.
WAGER_REPLIES = [
    pytest.param("500", "Sorry; You don't have that many credits.", id="more-than-balance"),
    pytest.param("-5", "Illegal Wager", id="negative"),
    pytest.param("1e400", "Sorry; You don't have that many credits.", id="overflowing-exponent"),
    pytest.param("9" * 10240, "Sorry; You don't have that many credits.", id="10KiB-of-digits"),
]


@pytest.mark.parametrize("reply, refusal", WAGER_REPLIES)
def test_refused_wager_asks_again_with_credits_unchanged(door, tmp_path, reply, refusal):
    tmp = node_dir(tmp_path, YELLOW)
    d = start(door, tmp)
    to_wager_prompt(d)
    d.type(reply + "\r")
    d.caller.wait_for(refusal)
    d.caller.wait_for("Press (ENTER) to Continue")
    d.type("\r")
    d.caller.wait_for(WAGER_PROMPT)
    assert balance_shown(d) == " 100"
    assert moduser(tmp) == b" 0\r\n"
    assert d.proc.poll() is None


@pytest.mark.parametrize("reply", ["12abc", "   12abc", "12.0e0xyz"])
def test_wager_read_up_to_the_first_character_that_is_no_number(door, tmp_path, reply):
    tmp = node_dir(tmp_path, YELLOW)
    d = start(door, tmp)
    to_wager_prompt(d)
    wager(d, reply)
    d.type("wrong\r")
    d.caller.wait_for("Want to Try Again")
    d.type("n")
    d.caller.wait_for("Earnings: -12 Want to try another one")
    d.type("y")
    d.caller.wait_for(WAGER_PROMPT)
    assert balance_shown(d) == " 88"
    assert moduser(tmp) == b"-12\r\n"


@pytest.mark.parametrize("reply", ["abc", "nan", "--5", ""])
def test_wager_that_reads_as_zero_ends_the_game(door, tmp_path, reply):
    tmp = node_dir(tmp_path, YELLOW)
    d = start(door, tmp)
    to_wager_prompt(d)
    d.type(reply + "\r")
    d.caller.wait_for("Your Total Winnings/Losses Were :  0")
    assert d.wait() == 0
    assert moduser(tmp) == b" 0\r\n"


ANSWERS = [
    pytest.param(b"Y" * 10240, id="10KiB"),
    # XOFF (19) holds the door's output on a serial link with flow control until XON.
    pytest.param(bytes(b for b in range(256) if b not in (8, 13, 127)) + b"\x11",
                 id="bytes-0-255"),
    pytest.param(b"\x1b[2J\x1b[31mYELLOW\x1b[0m SUBMARINE\x1b[6n", id="ansi-typed-in"),
]


@pytest.mark.parametrize("reply", ANSWERS)
def test_answers_of_any_bytes_are_wrong_and_cost_the_wager(door, tmp_path, reply):
    tmp = node_dir(tmp_path, YELLOW)
    d = start(door, tmp)
    to_wager_prompt(d)
    wager(d, "10")
    d.type(reply + b"\r")
    d.caller.wait_for("Want to Try Again", timeout=20)
    d.type("n")
    d.caller.wait_for("Earnings: -10 Want to try another one")
    d.type("n")
    d.caller.wait_for("Your Total Winnings/Losses Were : -10")
    assert d.wait() == 0
    assert moduser(tmp) == b"-10\r\n"


def test_three_wrong_answers_then_the_next_hints_uncover_what_was_in_place(door, tmp_path):
    tmp = node_dir(tmp_path, YELLOW)
    d = start(door, tmp)
    to_wager_prompt(d)
    wager(d, "5")
    d.type("YELLOW\r")                     # shorter: the rest stays stars
    d.caller.wait_for("Want to Try Again")
    d.type("\r")                           # any key but N goes on
    d.caller.wait_for("YELLOW *********")
    d.type(" YELLOW SUBMARINE\r")          # a leading blank is wrong and shifts every letter
    d.caller.wait_for("Wrong -- Want a Final Try [Y/N] ?")
    d.type("y")
    d.wait_input()
    hints = [r for r in d.caller.text().split("\n") if r.startswith("HINT   : ")]
    # Only the second L of YELLOW lines up with the shifted reply; the third showing
    # reaches the bottom of the caller's 25 rows and scrolls, nothing overwritten.
    assert hints[-1].rstrip() == "HINT   : ***L** *********"
    assert [r.rstrip() for r in d.caller.text().split("\n")[19:23]] == [
        "CLUE   : " + CLUE, "MUSIC  :", "HINT   : ***L** *********", "ANSWER :"]
    d.type("YELLOW  SUBMARINE\r")          # two blanks: wrong
    d.caller.wait_for("Sorry... that was incorrect.")
    d.caller.wait_for("Earnings: -5 Want to try another one")


SONG_FILES = [
    pytest.param(YELLOW + b"\x01" * 100, True, id="odd-length-short-tail"),
    pytest.param(YELLOW + b"\xff" * 150, True, id="odd-length-counted-tail"),
    pytest.param(b"\0" * (237 * 4) + YELLOW, True, id="zero-records-before-the-song"),
    pytest.param(b"\xff" * (237 * 2), True, id="0xFF-bytes"),
    pytest.param(b"\0" * (237 * 3), False, id="zero-bytes"),
    pytest.param(b"", False, id="empty"),
    pytest.param(b" " * 1000, False, id="blanks"),
]


@pytest.mark.parametrize("songs, playable", SONG_FILES)
def test_song_files_of_odd_content(door, tmp_path, songs, playable):
    tmp = node_dir(tmp_path, songs)
    d = start(door, tmp)
    d.caller.wait_for("Press (ENTER) to Continue")
    d.type("\r")
    d.caller.wait_for("INSTRUCTIONS")
    d.type("\r")
    if not playable:
        # No wager on a song that cannot be won: the finish with the credits untouched.
        d.caller.wait_for("There are no songs to play.")
        assert WAGER_PROMPT not in d.caller.text()
        d.type("\r")
        d.caller.wait_for("Your Total Winnings/Losses Were :  0")
        assert d.wait() == 0
        assert moduser(tmp) == b" 0\r\n"
        assert (tmp / "music.dat").read_bytes() == songs
        return
    d.caller.wait_for(WAGER_PROMPT)
    wager(d, "10")
    if songs.startswith(b"\xff"):
        d.type("wrong\r")
        d.caller.wait_for("Want to Try Again")
        d.type("n")
        d.caller.wait_for("Earnings: -10")
    else:
        assert "HINT   : ****** *********" in d.caller.text()
        d.type(ANSWER + "\r")
        d.caller.wait_for("Earnings:  10")
    d.type("n")
    d.caller.wait_for("Your Total Winnings/Losses Were :")
    assert d.wait() == 0
    assert (tmp / "music.dat").read_bytes() == songs


def test_tune_goes_out_exactly_as_stored(door, tmp_path):
    tmp = node_dir(tmp_path, YELLOW)
    d = start(door, tmp, env={"KARVEL_CTERM_MUSIC": "0"})
    to_wager_prompt(d)
    mark = d.caller.mark()
    wager(d, "10")
    sent = d.caller.since(mark)
    assert sent.count(YELLOW[79:158]) == 1
    assert sent.count(b"\x1b[M") == 1


def test_old_song_without_byte_14_is_closed_after_its_notes(door, tmp_path):
    notes = b"T200L16" + b"CDEFGAB" * 10
    notes = notes[:75]
    old = song_record(b"An old tune", notes, b"OLD TUNE", closed=False)
    assert old[79:158] == b"\x1b[MF" + notes
    tmp = node_dir(tmp_path, old)
    d = start(door, tmp, env={"KARVEL_CTERM_MUSIC": "0"})
    to_wager_prompt(d)
    mark = d.caller.mark()
    wager(d, "1")
    sent = d.caller.since(mark)
    assert b"\x1b[MF" + notes + b"\x0e" in sent
    # The text after it is shown, not taken as music.
    assert "HINT   : *** ****" in d.caller.text()


# --- a local call: the tune played on the tone player and captured in KARVEL_WAV.

RATE_TOLERANCE = 0.01


def note_frequency(octave, semitone):
    """Equal temperament with A of octave 2 at 440 Hz, the pitch of BBS ANSI music."""
    return 440.0 * 2 ** ((octave * 12 + semitone - 33) / 12)


def sounding_runs(samples, rate):
    """(start, end) sample indices of the stretches that sound, gaps of silence over
    5 ms between them."""
    runs = []
    start = None
    quiet = 0
    gap = int(rate * 0.005)
    for i, s in enumerate(samples):
        if s != 0:
            if start is None:
                start = i
            quiet = 0
            last = i
        elif start is not None:
            quiet += 1
            if quiet > gap:
                runs.append((start, last + 1))
                start = None
    if start is not None:
        runs.append((start, last + 1))
    return runs


def measured_frequency(samples, rate):
    """Sign changes over the middle of a run give the pitch."""
    middle = samples[len(samples) // 4: 3 * len(samples) // 4]
    changes = sum(1 for a, b in zip(middle, middle[1:]) if (a < 0) != (b < 0))
    return changes / 2 / (len(middle) / rate)


# ALSA's default device as a file: libasound itself writes what the door plays.
ALSA_TO_FILE = """pcm.!default {
  type file
  slave.pcm { type null }
  file "%s"
  format "raw"
}
"""
SAMPLE_RATE = 22050


def captured_frames(capture, path):
    """The tune's bytes (16-bit mono) and its rate. A local caller hears a tune while the
    door writes the row that holds it, before anything after it: once the answer prompt
    is on the sysop's screen, the file holds the whole tune."""
    if capture == "alsa":
        return path.read_bytes(), SAMPLE_RATE
    with wave.open(str(path)) as w:
        assert w.getsampwidth() == 2 and w.getnchannels() == 1
        return w.readframes(w.getnframes()), w.getframerate()


@pytest.mark.parametrize("capture", ["wav", "alsa"])
def test_local_call_plays_the_tune(door, tmp_path, capture):
    # O2 A for a quarter, O3 C for an eighth, O2 E for a half, at 120 beats.
    tmp = node_dir(tmp_path, song_record(b"Three notes", b"T120O2L4AO3L8CO2L2E",
                                         ANSWER.encode()))
    if capture == "wav":
        path = tmp / "tune.wav"
        env = {"KARVEL_WAV": str(path)}
    else:
        path = tmp_path / "device.raw"
        (tmp_path / "asound.conf").write_text(ALSA_TO_FILE % path)
        env = {"ALSA_CONFIG_PATH": str(tmp_path / "asound.conf")}
    d = door(["LOCAL", "*100"], cwd=tmp, caller=None, env=env)
    d.console.wait_for("Press (ENTER) to Continue")
    d.key(b"\r")
    d.console.wait_for("INSTRUCTIONS")
    d.key(b"\r")
    d.console.wait_for(WAGER_PROMPT)
    assert moduser(tmp) == b" 0\r\n"  # no configuration file: the current directory
    d.key(b"10\r")
    d.console.wait_for("ANSWER :")
    music_row = d.console.row(row_with(d.console, "MUSIC  :"))
    assert music_row.rstrip() == "MUSIC  :"
    raw = d.console.bytes_seen()
    assert b"T120O2L4A" not in raw and b"\x1b[M" not in raw

    frames, rate = captured_frames(capture, path)
    samples = struct.unpack("<%dh" % (len(frames) // 2), frames)
    runs = sounding_runs(samples, rate)
    assert len(runs) == 3, runs
    expected = [(note_frequency(2, 9), 500), (note_frequency(3, 0), 250),
                (note_frequency(2, 4), 1000)]
    for (begin, end), (freq, length_ms), nxt in zip(runs, expected, runs[1:] + [None]):
        got = measured_frequency(samples[begin:end], rate)
        assert math.isclose(got, freq, rel_tol=RATE_TOLERANCE), (got, freq)
        # Normal legato: 7/8 of the note sounds, the rest is silence before the next.
        sounding_ms = (end - begin) * 1000 / rate
        assert math.isclose(sounding_ms, length_ms * 7 / 8, abs_tol=3), (sounding_ms, length_ms)
        if nxt is not None:
            onset_gap_ms = (nxt[0] - begin) * 1000 / rate
            assert math.isclose(onset_gap_ms, length_ms, abs_tol=3), (onset_gap_ms, length_ms)
    d.key(ANSWER.encode() + b"\r")
    d.console.wait_for("Earnings:  10")
    d.key(b"n")
    d.console.wait_for("Your Total Winnings/Losses Were :  10")
    assert d.wait() == 0
    assert moduser(tmp) == b" 10\r\n"


def test_a_local_games_last_screen_stays_until_a_key(door, tmp_path):
    """The console leaves its alternate screen as the door ends: the total stays until
    the sysop's key (or three seconds), as a remote caller's goodbye does."""
    tmp = node_dir(tmp_path, YELLOW)
    d = door(["LOCAL", "*100"], cwd=tmp, caller=None)
    d.console.wait_for("Press (ENTER) to Continue")
    d.key(b"\r")
    d.console.wait_for("INSTRUCTIONS")
    d.key(b"\r")
    d.console.wait_for(WAGER_PROMPT)
    d.key(b"0\r")
    d.console.wait_for("Returning you to DOS")
    assert "Your Total Winnings/Losses Were :  0" in d.console.text()
    terminal = os.stat(d.console_slave_name).st_rdev

    def holding():
        for fd, _ in d.sleeping_in_poll() or []:
            try:
                if os.stat(f"/proc/{d.proc.pid}/fd/{fd}").st_rdev == terminal:
                    return True
            except OSError:
                pass
        return False

    while d.proc.poll() is None and not holding():
        time.sleep(0.01)
    assert d.proc.poll() is None, "ended at once: the total went with the alternate screen"
    d.key(b" ")
    assert d.wait(hold=True) == 0
