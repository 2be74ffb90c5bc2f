"""The song editor (melodarc EDITOR) on the sysop's terminal, a pseudo-terminal: add,
edit, list and delete, checked on the screen and byte for byte in music.dat."""

import os

import pytest

from golden_screen import assert_screen
from support import song_record

MENU_PROMPT = "[5] Quit"


def records(n):
    return [song_record(b"Clue %d" % i, b"T120C%d" % i, b"ANSWER %d" % i) for i in range(1, n + 1)]


def editor(door, tmp, songs=None):
    if songs is not None:
        (tmp / "music.dat").write_bytes(b"".join(songs))
    d = door(["editor"], cwd=tmp, caller=None)  # the word in any case
    d.console.wait_for(MENU_PROMPT)
    d.wait_asleep()
    return d


def answer(d, text, then):
    """Types a line; waits until the editor asks for the next one, then showing then."""
    d.key(text + b"\r")
    d.wait_asleep()
    assert then in d.console.text(), d.console.text()


def flat(d):
    """The console's rows run together: a message that wrapped at column 80 reads whole."""
    return d.console.text().replace("\n", "")


def rows(d):
    return [row.rstrip() for row in d.console.text().split("\n")]


def quit_editor(d):
    d.wait_asleep()
    assert MENU_PROMPT in d.console.text(), d.console.text()
    d.key(b"5\r")
    assert d.wait() == 0


MENU = """The song editor's menu (melodarc EDITOR) on the sysop's terminal, three songs in
music.dat. Row 1 names the song file by its path, which varies: the test checks it
apart, the file holds rows 2-25."""


def test_menu_golden(door, tmp_path):
    d = editor(door, tmp_path, records(3))
    assert d.console.row(1).rstrip() == f"Song file: {tmp_path}/music.dat"
    assert_screen(d.console, "editor_menu", MENU, rows=range(2, 26))
    quit_editor(d)


def test_only_add_creates_a_song_file(door, tmp_path):
    d = editor(door, tmp_path)
    assert flat(d).startswith(f"Song file: {tmp_path}/music.dat ")
    assert "There is no song file yet: [1] creates it with the first song." in rows(d)
    for command, number in ((b"2", b"1"), (b"3", None), (b"4", b"1")):
        answer(d, command, "Number of Record" if number else "Press Enter to return to the menu")
        if number:
            answer(d, number, "Press Enter to return to the menu")
        assert f"There is no song file {tmp_path}/music.dat. Add a song with [1] to create it." \
            in flat(d)
        answer(d, b"", MENU_PROMPT)
    assert not (tmp_path / "music.dat").exists()
    answer(d, b"1", "Clue (79 characters long)")
    assert f"There is no song file yet: this song creates {tmp_path}/music.dat." in flat(d)
    for reply, then in ((b"c", "Ansi Music Notes"), (b"CDE", "ENTER ANSWER"),
                        (b"A", "Enter Another?")):
        answer(d, reply, then)
    assert f"Created {tmp_path}/music.dat." in flat(d)
    d.key(b"\r")
    quit_editor(d)
    assert (tmp_path / "music.dat").read_bytes() == song_record(b"c", b"CDE", b"A")


def test_add_to_a_missing_file(door, tmp_path):
    d = editor(door, tmp_path)
    answer(d, b"1", "Clue (79 characters long)")
    assert "There are 0 Music Records." in d.console.text()
    answer(d, b"A yellow boat", "Ansi Music Notes (79 characters long)")
    answer(d, b"T120L8O3CDEFG", "ENTER ANSWER WITH ALL CAPITALS")
    answer(d, b"YELLOW SUBMARINE", "Enter Another?")
    assert (tmp_path / "music.dat").read_bytes() == \
        song_record(b"A yellow boat", b"T120L8O3CDEFG", b"YELLOW SUBMARINE")
    # Another one: notes too long for the field keep 74 characters and byte 14.
    answer(d, b"y", "There are 1 Music Records.")
    long_notes = b"CDEFGAB" * 12
    for reply, then in ((b"x" * 100, "Ansi Music Notes"), (long_notes, "ENTER ANSWER"),
                        (b"LONG", "Enter Another?")):
        answer(d, reply, then)
    data = (tmp_path / "music.dat").read_bytes()
    assert len(data) == 2 * 237
    assert data[237:] == b"x" * 79 + b"\x1b[MF" + long_notes[:74] + b"\x0e" + b"LONG".ljust(79)
    d.key(b"\r")  # an empty line returns to the menu
    quit_editor(d)


def test_edit_beyond_the_last_record_is_refused(door, tmp_path):
    songs = records(1)
    d = editor(door, tmp_path, songs)
    answer(d, b"2", "Number of Record to edit:")
    answer(d, b"2", "Press Enter to return to the menu")
    assert "There is no record 2: the song file holds 1 Music Records. Add new songs with [1]." \
        in flat(d)
    d.key(b"\r")
    quit_editor(d)
    assert (tmp_path / "music.dat").read_bytes() == songs[0]


EDITS = [
    pytest.param((b"", b"", b""), (b"Clue 2", b"T120C2", b"ANSWER 2"), id="enter-keeps-all"),
    pytest.param((b"New clue", b"", b""), (b"New clue", b"T120C2", b"ANSWER 2"), id="clue"),
    pytest.param((b"", b"L8CDE", b""), (b"Clue 2", b"L8CDE", b"ANSWER 2"), id="notes"),
    pytest.param((b"", b"", b"NEW"), (b"Clue 2", b"T120C2", b"NEW"), id="answer"),
]


@pytest.mark.parametrize("typed, stored", EDITS)
def test_edit_keeps_each_field_left_empty(door, tmp_path, typed, stored):
    songs = records(3)
    d = editor(door, tmp_path, songs)
    answer(d, b"2", "Number of Record to edit:")
    answer(d, b"2", "Clue (79 characters long)")
    screen = d.console.text()
    assert "There are 3 Music Records." in screen
    assert "Editing Record Number  2 " in screen
    assert "ENTER alone keeps a field as it is." in screen
    # The stored tune as the sysop reads it: the music sequence written out, its end
    # marker as the PC's music-note glyph.
    shown = rows(d)
    assert shown[shown.index(" Music :") + 1] == "ESC[MF T120C2\u266b"
    answer(d, typed[0], "Ansi Music Notes")
    answer(d, typed[1], "ENTER ANSWER IN ALL CAPITALS")
    # "Saving..." stands only until the menu is drawn again: seen in the mirror's bytes.
    mark = d.console.mark()
    d.key(typed[2] + b"\r")
    d.console.wait_for(b"Saving...", on_screen=False)
    assert d.console.since(mark).count(b"Saving...") == 1
    quit_editor(d)
    assert (tmp_path / "music.dat").read_bytes() == \
        songs[0] + song_record(*stored) + songs[2]


def test_a_song_that_would_not_play_as_typed_is_saved_with_a_warning(door, tmp_path):
    d = editor(door, tmp_path, records(1))
    answer(d, b"1", "Clue (79 characters long)")
    for reply, then in ((b"A clue", "Ansi Music Notes"), (b"hello", "ENTER ANSWER"),
                        (b"", "Enter Another?")):
        answer(d, reply, then)
    shown = rows(d)
    first = shown.index("Warning: notes: column 1: 'h' is not part of the music language")
    assert shown[first + 1:first + 5] == [
        "Warning: notes: column 3: L needs a number",
        "Warning: notes: column 4: L needs a number",
        "Warning: notes: column 5: O needs a number",
        "Warning: title: empty"]
    d.key(b"\r")
    quit_editor(d)
    assert (tmp_path / "music.dat").read_bytes()[237:] == song_record(b"A clue", b"hello", b"")


def test_a_clue_longer_than_the_callers_row_is_saved_with_a_warning(door, tmp_path):
    d = editor(door, tmp_path, records(1))
    answer(d, b"1", "Clue (79 characters long)")
    for reply, then in ((b"c" * 72, "Ansi Music Notes"), (b"CDE", "ENTER ANSWER"),
                        (b"CUT", "Enter Another?")):
        answer(d, reply, then)
    assert ("Warning: clue: 72 characters; a caller sees the first 71 (the row ends at column "
            "80)") in flat(d)
    d.key(b"\r")
    quit_editor(d)
    assert (tmp_path / "music.dat").read_bytes()[237:] == song_record(b"c" * 72, b"CDE", b"CUT")


@pytest.mark.parametrize("stray", [b"x", b"", b"6", b"\x1b[A"], ids=["letter", "enter", "six",
                                                                    "arrow"])
def test_a_reply_that_is_no_choice_says_what_the_keys_are_and_stays(door, tmp_path, stray):
    d = editor(door, tmp_path, records(1))
    answer(d, stray, "Type 1, 2, 3 or 4 and ENTER for a command, 5 and ENTER to quit.")
    assert d.proc.poll() is None
    answer(d, b"1", "Clue (79 characters long)")
    for reply, then in ((b"A clue", "Ansi Music Notes"), (b"CDE", "ENTER ANSWER"),
                        (b"NEW", "Enter Another?"), (b"yes", "Y and ENTER adds another song; N "
                                                             "and ENTER, or ENTER alone, is the "
                                                             "menu.")):
        answer(d, reply, then)
    answer(d, b"n", MENU_PROMPT)
    quit_editor(d)
    assert (tmp_path / "music.dat").read_bytes()[237:] == song_record(b"A clue", b"CDE", b"NEW")


def test_list_ends_at_q(door, tmp_path):
    songs = records(3)
    d = editor(door, tmp_path, songs)
    answer(d, b"3", "Press Enter to continue... or Q to Quit")
    screen = d.console.text()
    assert "Record Number :  1 " in screen and "Music Clue :Clue 1" in screen
    assert "Music Answer :ANSWER 1" in screen
    # The stored tune as text, not played or swallowed.
    shown = rows(d)
    assert shown[shown.index("Music :") + 1] == "ESC[MF T120C1\u266b"
    answer(d, b"q", MENU_PROMPT)
    assert "Clue 2" not in d.console.text()
    quit_editor(d)
    assert (tmp_path / "music.dat").read_bytes() == b"".join(songs)


DELETES = [
    pytest.param(b"2", b"y", [1, 3, 4, 5], id="record-2"),
    pytest.param(b"2.9", b"Y", [1, 3, 4, 5], id="2.9-is-2"),
    pytest.param(b"5", b"y", [1, 2, 3, 4], id="last"),
    pytest.param(b"2", b"n", [1, 2, 3, 4, 5], id="declined"),
    pytest.param(b"2", b"", [1, 2, 3, 4, 5], id="enter-declines"),
]


@pytest.mark.parametrize("reply, confirm, kept", DELETES)
def test_delete_of_five_asks_first_showing_the_song(door, tmp_path, reply, confirm, kept):
    songs = records(5)
    d = editor(door, tmp_path, songs)
    answer(d, b"4", "Number of Record to Delete:")
    answer(d, reply, "Delete this song [Y/N]?")
    n = int(float(reply))
    screen = d.console.text()
    assert f"Record Number :  {n} " in screen and f"Music Clue :Clue {n}" in screen
    assert f"ESC[MF T120C{n}\u266b" in screen and f"Music Answer :ANSWER {n}" in screen
    mark = d.console.mark()
    d.key(confirm + b"\r")
    if confirm in (b"y", b"Y"):
        # The message stands only until the menu is drawn again: seen in the mirror's bytes.
        d.console.wait_for(b"Done", on_screen=False)
        assert b"Deleting record number  %d " % n in d.console.since(mark)
    quit_editor(d)
    assert (b"Deleting" in d.console.since(mark)) == (confirm in (b"y", b"Y"))
    assert (tmp_path / "music.dat").read_bytes() == b"".join(songs[n - 1] for n in kept)
    # No temporary file is left; the lock file stays once a change was made.
    assert sorted(os.listdir(tmp_path)) == \
        ["music.dat"] + (["music.lck"] if kept != [1, 2, 3, 4, 5] else []) + ["stderr.log"]


@pytest.mark.parametrize("reply, shown", [(b"abc", "0"), (b"6", "6"), (b"99999", "99999")])
def test_delete_of_no_record_is_refused(door, tmp_path, reply, shown):
    songs = records(5)
    d = editor(door, tmp_path, songs)
    answer(d, b"4", "Number of Record to Delete:")
    answer(d, reply, "Press Enter to return to the menu")
    assert f"There is no record {shown}: the song file holds 5 Music Records. Nothing was " \
        "deleted." in flat(d)
    d.key(b"\r")
    quit_editor(d)
    assert (tmp_path / "music.dat").read_bytes() == b"".join(songs)


def test_add_refused_at_the_16_bit_limit(door, tmp_path):
    full = song_record(b"c", b"C", b"A") * 32766
    (tmp_path / "music.dat").write_bytes(full)
    d = editor(door, tmp_path)
    answer(d, b"1", "is the most it can number")
    assert (tmp_path / "music.dat").stat().st_size == len(full)
    d.close()
