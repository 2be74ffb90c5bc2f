"""Callers whose terminal plays no music: asked once after their first tune whether they
heard it, the answer kept in melodarc.callers, the screen mended after a tune that a
terminal took for Delete Line, and for those who hear nothing a piano roll in place of
any music byte. The caller's screen is read twice: by pyte as it is (ESC [ M deletes the
row, the notes show as text) and by the tests' own terminal, which lifts the music out
as a terminal that plays it does; both must equal the door's at every prompt."""

import os
import re
import signal

import pytest

from harness import MUSIC_OPENERS
from support import (SIGNALS, WAGER_PROMPT, ends_at_once, node_dir, song_record, start,
                     to_wager_prompt, wait_ended)
from test_scores import run_scores
from test_screens_agree import ENTER_PROMPT, SONG_FILE, Game, Reading, disagreement

NOTES = b"T120L8O3CDEFG"
ANSWER = "YELLOW SUBMARINE"
SONGS = song_record(b"A yellow boat under the sea", NOTES, ANSWER.encode())
ASKED = "Did you hear a tune? (Y/N)"
OPENERS = MUSIC_OPENERS
ICYTERM_ADVICE = 'IcyTerm plays the tunes with Settings, ANSI music: "Conflicting" or "Both".'
BLOCKS = set("\u2584\u2580")  # the roll's half blocks as the caller's terminal shows them


class Screens:
    """The door's screen (the sysop's terminal) against the caller's, read raw and with
    the music lifted out, each at 25 and 24 rows."""

    def __init__(self, d):
        self.d = d
        self.door = Reading(d.console, (25,), "utf-8", ())
        self.raw = Reading(d.caller, (25, 24), "cp437", ())
        self.lifted = Reading(d.caller, (25, 24), "cp437", MUSIC_OPENERS)

    def agree(self, where, raw=True):
        """raw False: a terminal that plays music only (a caller who said they hear it)."""
        __tracebackhide__ = True
        for reading in (self.door, self.raw, self.lifted):
            reading.update()
        readings = [("the tests' terminal", self.lifted)] + ([("pyte", self.raw)] if raw else [])
        for name, reading in readings:
            for rows, screen in zip((25, 24), reading.screens):
                found = disagreement(self.door.screens[0], screen)
                assert not found, f"{where}, {name}, {rows} rows:\n{found}"

    def rows(self):
        return self.door.screens[0].display[:23]


def at_prompt(d, text):
    d.wait_input()
    assert text in d.caller.text(), d.caller.text()


def roll_rows(screens):
    """The rows of the latest roll: from its "MUSIC  : " row down to the HINT row."""
    rows = screens.rows()
    top = max(i for i, row in enumerate(rows) if row.startswith("MUSIC  : "))
    bottom = next(i for i in range(top, 23) if rows[i].startswith("HINT   : "))
    return rows[top:bottom]


def callers_file(tmp):
    return (tmp / "melodarc.callers").read_bytes().decode()


def test_asked_once_then_the_roll_for_a_caller_who_heard_nothing(door, tmp_path):
    tmp = node_dir(tmp_path, SONGS)
    d = start(door, tmp, env={"KARVEL_MUSIC": "ask"})
    screens = Screens(d)
    to_wager_prompt(d)
    mark = d.caller.mark()
    d.type("5\r")
    at_prompt(d, ASKED)
    sent = d.caller.since(mark)
    # The tune went out, then SI, then the rows a Delete Line moved were drawn again:
    # pyte deleted the row and the door put it back.
    tune_end = sent.index(b"\x0e", sent.index(b"\x1b[MF" + NOTES))
    assert b"\x0f" in sent[tune_end:]
    screens.agree("the question after the first tune")

    mark = d.caller.mark()
    d.type("n")
    at_prompt(d, "ANSWER :")
    after = d.caller.since(mark)
    assert not any(opener in after for opener in OPENERS)
    screens.agree("the first answer, the tune drawn again as a roll")
    roll = roll_rows(screens)
    assert len(roll) == 3 and all(set(row[9:]) <= BLOCKS | {" "} for row in roll)
    assert sum(ch in BLOCKS for row in roll for ch in row) > 0
    assert re.fullmatch(r"# melodarc\.callers 1\r\nheard=no caller=\S.*\r\n", callers_file(tmp))

    mark = d.caller.mark()
    d.type("wrong\r")
    at_prompt(d, "Want to Try Again")
    d.type("y")
    at_prompt(d, "ANSWER :")
    screens.agree("the second answer, the roll with the note names")
    # Five eighths: one block each, rising, and their names under them.
    roll = roll_rows(screens)
    assert len(roll) == 4
    assert roll[3][9:].split() == ["C", "D", "E", "F", "G"]
    columns = [roll[3].index(name, 9) for name in "CDEFG"]
    heights = []
    for col in columns:
        cells = [(r, roll[r][col]) for r in range(3) if roll[r][col] in BLOCKS]
        assert len(cells) == 1, roll
        r, ch = cells[0]
        heights.append(2 * (2 - r) + (ch == "\u2580"))
    assert heights == sorted(heights) and len(set(heights)) == 5
    assert not any(opener in d.caller.since(mark) for opener in OPENERS)

    d.type(ANSWER + "\r")
    at_prompt(d, "Want to try another one")
    screens.agree("the right answer")
    d.type("n")
    wait_ended(d)
    # One song played, named, by sight.
    line = (tmp / "melodarc.scores").read_text().splitlines()[-1]
    assert line.split()[4:9] == ["1", "1", "1", "1", "+5"], line
    # The hall of fame marks the caller, and says what the mark means.
    bulletin = run_scores(tmp, "--ascii").stdout.decode()
    ranked = [row for row in bulletin.splitlines() if " *" in row and "Caller" in row]
    assert ranked and "(* some by sight)" in bulletin, bulletin


def test_a_caller_who_heard_it_keeps_todays_game(door, tmp_path):
    tmp = node_dir(tmp_path, SONGS)
    d = start(door, tmp, env={"KARVEL_MUSIC": "ask"})
    screens = Screens(d)
    to_wager_prompt(d)
    d.type("5\r")
    at_prompt(d, ASKED)
    mark = d.caller.mark()
    d.type("y")
    at_prompt(d, "ANSWER :")
    screens.agree("the first answer after a yes", raw=False)
    assert b"\x1b[M" not in d.caller.since(mark)  # the tune is not sent twice
    d.type("wrong\r")
    at_prompt(d, "Want to Try Again")
    mark = d.caller.mark()
    d.type("y")
    at_prompt(d, "ANSWER :")
    again = d.caller.since(mark)
    # The second try plays the tune as before: no mending, no question.
    assert b"\x1b[MF" + NOTES + b"\x0e" in again and b"\x0f" not in again and ASKED.encode() not in again
    screens.agree("the second answer", raw=False)
    assert "heard=yes caller=" in callers_file(tmp)


def whole_call_bytes(door, tmp, env):
    """One call through a wrong answer and its second try; the caller's bytes."""
    d = start(door, tmp, env=env)
    screens = Screens(d)
    to_wager_prompt(d)
    d.type("5\r")
    at_prompt(d, "ANSWER :")
    screens.agree("the first answer")
    d.type("wrong\r")
    at_prompt(d, "Want to Try Again")
    d.type("y")
    at_prompt(d, "ANSWER :")
    screens.agree("the second answer")
    d.type("wrong\r")
    at_prompt(d, "Want a Final Try")
    d.type("n")
    at_prompt(d, "Want to try another one")
    d.hang_up()
    wait_ended(d)
    return d.caller.bytes_seen()


def test_no_music_byte_for_a_caller_who_said_no_or_on_a_board_that_never_plays(door, tmp_path):
    # The answer of an earlier call, in a file that a later door also writes to.
    remembered = tmp_path / "remembered"
    remembered.mkdir()
    tmp = node_dir(remembered, SONGS)
    first = start(door, tmp, env={"KARVEL_MUSIC": "ask"})
    to_wager_prompt(first)
    first.type("5\r")
    at_prompt(first, ASKED)
    first.type("n")
    at_prompt(first, "ANSWER :")
    first.hang_up()
    wait_ended(first)
    kept = callers_file(tmp).replace("heard=no ", "board=7 heard=no ")
    (tmp / "melodarc.callers").write_bytes(kept.encode())

    never = tmp_path / "never"
    never.mkdir()
    for where, env in ((tmp, {"KARVEL_MUSIC": "ask"}),
                       (node_dir(never, SONGS), {"KARVEL_MUSIC": "never"})):
        sent = whole_call_bytes(door, where, env)
        assert not any(opener in sent for opener in OPENERS), where
        assert ASKED.encode() not in sent
        assert sent.count(b"MUSIC  : ") == 2
    assert "board=7 heard=no caller=" in callers_file(tmp)  # the other field kept
    assert not (never / "melodarc.callers").exists()


def test_the_instruction_screen_changes_the_answer(door, tmp_path):
    tmp = node_dir(tmp_path, SONGS)
    (tmp / "melodarc.callers").write_bytes(b"# melodarc.callers 1\r\nheard=no caller=NOBODY\r\n")
    d = start(door, tmp, env={"KARVEL_MUSIC": "ask"})
    screens = Screens(d)
    d.caller.wait_for("Press (ENTER) to Continue")
    d.type("\r")
    at_prompt(d, "TUNES: type M, then ENTER")
    screens.agree("the instructions")
    d.type("M\r")
    at_prompt(d, "Does your terminal play the tunes? (Y/N)")
    d.type("n")
    at_prompt(d, "You will see the tunes drawn as notes.")
    screens.agree("the answer changed")
    d.type("\r")
    at_prompt(d, WAGER_PROMPT)
    mark = d.caller.mark()
    d.type("5\r")
    at_prompt(d, "ANSWER :")
    assert not any(opener in d.caller.since(mark) for opener in OPENERS)
    assert ASKED.encode() not in d.caller.since(mark)
    lines = callers_file(tmp).splitlines()
    assert lines[1] == "heard=no caller=NOBODY" and lines[2].startswith("heard=no caller=")


def test_the_instructions_offer_no_change_where_the_board_decides(door, tmp_path):
    tmp = node_dir(tmp_path, SONGS)
    for setting in ("always", "never"):
        d = start(door, tmp, env={"KARVEL_MUSIC": setting})
        d.caller.wait_for("Press (ENTER) to Continue")
        d.type("\r")
        at_prompt(d, "INSTRUCTIONS")
        assert "TUNES:" not in d.caller.text()
        d.hang_up()
        wait_ended(d)


@pytest.mark.parametrize("terminal, encoding, reply", [
    pytest.param("cterm-0", "cp437", None, id="cterm-0"),
    pytest.param("cterm-1", "cp437", None, id="cterm-1"),
    pytest.param("cterm-2", "cp437", None, id="cterm-2"),
    pytest.param("icyterm", "cp437", "n", id="icyterm"),
    pytest.param("ftelnet", "cp437", None, id="ftelnet"),
    pytest.param("vt", "cp437", "n", id="vt"),
    pytest.param("vt", "utf-8", "n", id="vt-utf8"),
    pytest.param("none", "cp437", "n", id="no-answer"),
    pytest.param("music", "cp437", "y", id="no-answer-but-plays"),
])
def test_a_game_on_each_terminal_family(door, tmp_path, terminal, encoding, reply):
    """The board as shipped (KARVEL_MUSIC=ask), each of the tests' own terminals showing
    only what it would: its tunes played, every other tune's bytes shown."""
    tmp = node_dir(tmp_path, SONG_FILE)
    d = start(door, tmp, terminal=terminal, caller_encoding=encoding,
              env={"KARVEL_MUSIC": "ask"})
    g = Game(d, encoding)
    g.wait(ENTER_PROMPT, "the title")
    g.type("\r")
    g.wait("INSTRUCTIONS", "the instructions")
    assert ("TUNES: type M" in d.caller.text()) == (reply is not None)
    g.type("\r")
    g.wait(WAGER_PROMPT, "the wager prompt")
    g.type("5\r")
    if reply is not None:
        g.wait(ASKED, "the question after the first tune")
        g.type(reply)
    after_question = d.caller.mark()
    g.wait("ANSWER :", "the first answer prompt")
    advice = ICYTERM_ADVICE in d.caller.text()
    g.answer("wrong", "Try Again", "a wrong answer")
    g.type("y")
    g.wait("ANSWER :", "the second answer prompt")
    g.answer("wrong again", "Final Try", "a second wrong answer")
    g.type("y")
    g.wait("ANSWER :", "the third answer prompt")
    g.answer("no", "Sorry... that was incorrect.", "the third wrong answer")
    g.another("n")
    g.end("the goodbye")
    sent = d.caller.bytes_seen()
    hears = terminal.startswith("cterm") or reply == "y"
    later = sent[after_question:]
    assert any(opener in later for opener in OPENERS) == hears
    if terminal == "ftelnet":
        assert not any(opener in sent for opener in OPENERS)
    assert (ASKED.encode() in sent) == (reply is not None)
    assert advice == (terminal == "icyterm")
    assert b"\x1b[=" not in sent
    assert (tmp / "melodarc.callers").exists() == (reply is not None)
    # The three tries seen as piano rolls, or heard.
    assert any(block.encode(encoding) in later for block in BLOCKS) == (not hears)


SLOW = song_record(b"A slow one", b"MLT60L2CEGE", ANSWER.encode())  # eight seconds


def into_a_roll(door, tmp_path):
    """A call on a board that never plays the tunes, in the middle of the first roll."""
    tmp = node_dir(tmp_path, SLOW)
    d = start(door, tmp, env={"KARVEL_MUSIC": "never"})
    to_wager_prompt(d)
    d.type("5\r")
    d.caller.wait_for("\u2584", timeout=10)  # the first note's blocks
    return d


@pytest.mark.parametrize("end, watching", [
    pytest.param(lambda d: d.hang_up(), "caller", id="hang-up"),
    pytest.param(lambda d: os.kill(d.proc.pid, signal.SIGTERM), SIGNALS, id="sigterm"),
])
def test_the_roll_ends_at_once_with_the_call(door, tmp_path, end, watching):
    d = into_a_roll(door, tmp_path)
    ends_at_once(d, lambda: end(d), watching=watching)
    assert "ANSWER :" not in d.caller.text()


def test_keys_typed_during_the_roll_answer_after_it(door, tmp_path):
    d = into_a_roll(door, tmp_path)
    d.type(ANSWER.lower() + "\r")
    d.caller.wait_for("That's Right!", timeout=20)
    text = d.caller.text()
    # The whole roll came before the prompt that took the answer: its four notes.
    roll = text[text.index("MUSIC  : "):text.index("HINT   : ")]
    assert "\u2580" in roll and "\u2584" in roll
    assert text.index("MUSIC  : ") < text.index("ANSWER : ")


def test_whole_game_by_sight_screens_agree_on_25_and_24_rows(door, tmp_path):
    # The songs whose clues and hints reach column 80, one of them a tune of one note;
    # every song to its third try, so that the rolls with their names scroll the screen.
    tmp = node_dir(tmp_path, SONG_FILE)
    for setting, answer in (("never", None), ("ask", "n")):
        d = start(door, tmp, env={"KARVEL_MUSIC": setting})
        g = Game(d)
        g.wait("Press (ENTER) to Continue", "the title")
        g.type("\r")
        g.wait("INSTRUCTIONS", "the instructions")
        g.type("\r")
        for song in range(3):
            g.wait(WAGER_PROMPT, "the wager prompt")
            g.type("1\r")
            if answer is not None and song == 0:
                g.wait(ASKED, "the question")
                g.type(answer)
            g.wait("ANSWER :", "the first answer prompt")
            for n, then in enumerate(("Try Again", "Final Try", "Sorry... that was incorrect.")):
                g.answer("wrong " * (n + 1), then, f"wrong answer {n + 1}")
                if n < 2:
                    g.type("y")
                    g.wait("ANSWER :", f"answer prompt {n + 2}")
            g.another("y" if song < 2 else "n")
        g.end("the goodbye")
        # Music bytes for the first tune only of the caller who was asked, and then said no.
        sent = d.caller.bytes_seen()
        assert sum(sent.count(opener) for opener in OPENERS) == (0 if answer is None else 1)


def test_the_roll_for_a_utf8_caller(door, tmp_path):
    tmp = node_dir(tmp_path, SONGS)
    d = start(door, tmp, env={"KARVEL_MUSIC": "never", "KARVEL_CHARSET": "utf8"})
    door_screen = Reading(d.console, (25,), "utf-8", ())
    caller = Reading(d.caller, (25, 24), "utf-8", ())
    d.caller.wait_for("Press (ENTER) to Continue")
    d.type("\r")
    at_prompt(d, "INSTRUCTIONS")
    d.type("\r")
    at_prompt(d, WAGER_PROMPT)
    mark = d.caller.mark()
    d.type("5\r")
    at_prompt(d, "ANSWER :")
    door_screen.update()
    caller.update()
    for screen in caller.screens:
        found = disagreement(door_screen.screens[0], screen)
        assert not found, found
    sent = d.caller.since(mark)
    assert "\u2584".encode() in sent and b"\xdc" not in sent.replace("\u2584".encode(), b"")


def test_the_roll_for_a_caller_without_ansi_is_one_row_of_plain_bytes(door, tmp_path):
    tmp = node_dir(tmp_path, SONGS)
    d = start(door, tmp, answer_cpr=False, env={"KARVEL_MUSIC": "never"})
    to_wager_prompt(d)
    mark = d.caller.mark()
    d.type("5\r")
    at_prompt(d, "ANSWER :")
    d.type("wrong\r")
    at_prompt(d, "Want to Try Again")
    d.type("y")
    at_prompt(d, "ANSWER :")
    sent = d.caller.since(mark)
    assert b"\x1b" not in sent  # no sequence at all: no music, no cursor moves
    rows = [row for row in d.caller.text().splitlines() if row.startswith("MUSIC  : ")]
    assert len(rows) == 2
    for row in rows:  # five notes, each a run of one block, rising
        runs = re.findall(r"([\u2584\u25a0\u2580])\1*", row[9:])
        assert len(runs) == 5 and runs[0] == "\u2584" and runs[-1] == "\u2580", row
    # The second try's names in one line after its roll.
    text = d.caller.text()
    names = text[text.rindex("MUSIC  : "):text.rindex("HINT   : ")].splitlines()[1]
    assert names.split() == ["C", "D", "E", "F", "G"]


def test_no_probe_and_no_setting_keep_the_classic_stream(door, tmp_path):
    tmp = node_dir(tmp_path, SONGS)
    d = start(door, tmp, terminal="none", env={"KARVEL_MUSIC": "", "KARVEL_CTERM_MUSIC": "0"})
    to_wager_prompt(d)
    mark = d.caller.mark()
    d.type("5\r")
    at_prompt(d, "ANSWER :")
    sent = d.caller.since(mark)
    assert b"\x1b[MF" + NOTES + b"\x0e" in sent
    assert b"\x0f" not in sent and ASKED.encode() not in sent
    assert not (tmp / "melodarc.callers").exists()


def test_a_callers_file_that_cannot_be_used_costs_only_the_remembering(door, tmp_path):
    tmp = node_dir(tmp_path, SONGS)
    (tmp / "melodarc.callers").mkdir()  # neither read nor replaced
    d = start(door, tmp, env={"KARVEL_MUSIC": "ask"})
    screens = Screens(d)
    to_wager_prompt(d)
    d.type("5\r")
    at_prompt(d, ASKED)
    mark = d.caller.mark()
    d.type("n")
    at_prompt(d, "ANSWER :")
    screens.agree("the roll after the answer")
    assert not any(opener in d.caller.since(mark) for opener in OPENERS)
    d.hang_up()
    wait_ended(d)
    errors = (tmp / "KARVEL.ERR").read_text().splitlines()
    # The answer could not be kept: its own line in KARVEL.ERR, and nothing else wrong.
    assert errors and all(" in Line 2060 " in line for line in errors), errors
    assert (tmp / "melodarc.callers").is_dir()
