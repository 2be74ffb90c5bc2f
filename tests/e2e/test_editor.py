"""The song editor (melodarc EDITOR) on the sysop's terminal, a pseudo-terminal: add,
edit, list and delete, checked on the screen and byte for byte in music.dat."""

import os

import pytest

from golden_screen import assert_screen
from support import song_record, wait_settled

MENU_PROMPT = "[5] Quit"


def records(n):
    return [song_record(b"Clue %d" % i, b"T120C%d" % i, b"ANSWER %d" % i) for i in range(1, n + 1)]


def editor(door, tmp, songs=None):
    if songs is not None:
        (tmp / "music.dat").write_bytes(b"".join(songs))
    d = door(["editor"], cwd=tmp, caller=None)  # the word in any case
    d.console.wait_for(MENU_PROMPT)
    wait_settled(d.console, quiet=0.2)
    return d


def answer(d, text, then):
    d.key(text + b"\r")
    d.console.wait_for(then)
    wait_settled(d.console, quiet=0.2)


def quit_editor(d):
    d.console.wait_for(MENU_PROMPT)
    wait_settled(d.console, quiet=0.2)
    d.key(b"5\r")
    assert d.wait() == 0


MENU = """The song editor's menu (melodarc EDITOR) on the sysop's terminal, three songs in
music.dat. Nothing on it varies; nothing masked."""


def test_menu_golden(door, tmp_path):
    d = editor(door, tmp_path, records(3))
    assert_screen(d.console, "editor_menu", MENU)
    quit_editor(d)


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


def test_edit_beyond_the_end_extends_the_file(door, tmp_path):
    songs = records(1)
    d = editor(door, tmp_path, songs)
    answer(d, b"2", "Number of Record to edit:")
    answer(d, b"3", "Clue (79 characters long)")
    screen = d.console.text()
    assert "There are 1 Music Records." in screen
    assert "Editing Record Number  3 " in screen
    # The record past the end reads as zero bytes: blank on the screen.
    assert [r for r in screen.split("\n") if r.startswith(" Clue :")][0].strip() == "Clue :"
    answer(d, b"New clue", "Ansi Music Notes")
    answer(d, b"CDE", "ENTER ANSWER IN ALL CAPITALS")
    # "Saving..." stands only until the menu is drawn again: seen in the mirror's bytes.
    mark = d.console.mark()
    d.key(b"NEW\r")
    d.console.wait_for(b"Saving...", on_screen=False)
    assert d.console.since(mark).count(b"Saving...") == 1
    data = (tmp_path / "music.dat").read_bytes()
    assert len(data) == 3 * 237
    assert data[:237] == songs[0]
    assert data[2 * 237:] == song_record(b"New clue", b"CDE", b"NEW")
    quit_editor(d)


def test_list_ends_at_q(door, tmp_path):
    songs = records(3)
    d = editor(door, tmp_path, songs)
    answer(d, b"3", "Press Enter to continue... or Q to Quit")
    screen = d.console.text()
    assert "Record Number :  1 " in screen and "Music Clue :Clue 1" in screen
    assert "Music Answer :ANSWER 1" in screen
    # The stored tune is not shown as text on the console.
    assert "T120C1" not in screen
    answer(d, b"q", MENU_PROMPT)
    assert "Clue 2" not in d.console.text()
    quit_editor(d)
    assert (tmp_path / "music.dat").read_bytes() == b"".join(songs)


DELETES = [
    pytest.param(b"2", True, [1, 3, 4, 5], id="record-2"),
    pytest.param(b"2.9", True, [1, 3, 4, 5], id="2.9-is-2"),
    pytest.param(b"abc", True, [1, 2, 3, 4, 5], id="abc-deletes-nothing"),
    pytest.param(b"5", True, [1, 2, 3, 4], id="last"),
    pytest.param(b"99999", True, [1, 2, 3, 4, 5], id="beyond-16-bits"),
]


@pytest.mark.parametrize("reply, shown, kept", DELETES)
def test_delete_of_five(door, tmp_path, reply, shown, kept):
    songs = records(5)
    d = editor(door, tmp_path, songs)
    answer(d, b"4", "Number of Record to Delete:")
    mark = d.console.mark()
    d.key(reply + b"\r")
    if shown:
        # The message stands only until the menu is drawn again: seen in the mirror's bytes.
        d.console.wait_for(b"Deleting", on_screen=False)
        d.console.wait_for(b"Done", on_screen=False)
    quit_editor(d)
    assert (b"Deleting" in d.console.since(mark)) == shown
    assert (tmp_path / "music.dat").read_bytes() == b"".join(songs[n - 1] for n in kept)
    assert sorted(os.listdir(tmp_path)) == ["music.dat", "stderr.log"]


def test_delete_that_cannot_replace_the_file_keeps_the_songs(door, tmp_path):
    songs = records(5)
    (tmp_path / "music.dat").write_bytes(b"".join(songs))
    # A directory where the temporary file must go: the copy cannot be written.
    (tmp_path / "music.$$$").mkdir()
    d = editor(door, tmp_path)
    answer(d, b"4", "Number of Record to Delete:")
    d.key(b"2\r")
    d.console.wait_for("the song file was not changed")
    assert (tmp_path / "music.dat").read_bytes() == b"".join(songs)
    d.close()


def test_add_refused_at_the_16_bit_limit(door, tmp_path):
    full = song_record(b"c", b"C", b"A") * 32766
    (tmp_path / "music.dat").write_bytes(full)
    d = editor(door, tmp_path)
    answer(d, b"1", "is the most it can number")
    assert (tmp_path / "music.dat").stat().st_size == len(full)
    d.close()
