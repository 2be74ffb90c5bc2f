"""melodarc songs export, import and check: the song file as the song pack's text and
back, byte for byte, and every song checked as the door will use it."""

import os
import subprocess

import pytest

from harness import BINARY, REPO
from support import song_record

BUILD_PACK = os.path.join(os.path.dirname(BINARY), "music.dat")
SONGS_TXT = os.path.join(REPO, "data", "songs.txt")


def songs(cwd, *args, stdin=None):
    return subprocess.run([BINARY, "songs"] + list(args), cwd=cwd, input=stdin,
                          capture_output=True, timeout=30)


def test_the_builds_song_pack_is_what_import_makes_of_the_pack_text(tmp_path):
    p = songs(tmp_path, "import", SONGS_TXT)
    assert p.returncode == 0, p.stderr
    made = (tmp_path / "music.dat").read_bytes()
    assert p.stdout.decode() == f"{tmp_path}/music.dat created: {len(made) // 237} songs " \
        f"from {SONGS_TXT}\n"
    with open(BUILD_PACK, "rb") as f:
        assert f.read() == made


def test_export_then_import_gives_the_same_file_byte_for_byte(tmp_path):
    odd = [
        song_record(b"A caf\x82 in Z\x81rich: \xae quoted \xaf \x9b1", b"T120L8O3CDE", b"CAFE"),
        song_record(b"  two blanks before", b"CDE ", b" LEADING BLANK"),
        song_record(b'"In quotes"', b"MLT200 cde", b'"QUOTED" title'),
        song_record(b"@Colour@ codes ^stay^", b"O2 A4. B8 > C#", b"A-Z & 0-9 ~!"),
    ]
    for name, data in (("pack", open(BUILD_PACK, "rb").read()), ("odd", b"".join(odd))):
        src = tmp_path / name
        src.mkdir()
        (src / "music.dat").write_bytes(data)
        out = songs(src, "export")
        assert out.returncode == 0 and out.stderr == b""
        to_file = songs(src, "export", "songs.txt")
        assert to_file.returncode == 0 and (src / "songs.txt").read_bytes() == out.stdout
        # The standard streams by their device names, the one device a text may be.
        assert songs(src, "export", "/dev/stdout").stdout == out.stdout
        assert out.stdout.decode("utf-8").startswith(
            f"# Melodarc songs from {src}/music.dat: {len(data) // 237} songs.\n")
        dst = tmp_path / (name + "-back")
        dst.mkdir()
        for stdin_name in ("-", "/dev/stdin"):
            back = songs(dst, "import", stdin_name, stdin=out.stdout)
            assert back.returncode == 0, back.stderr
            assert (dst / "music.dat").read_bytes() == data
        check = songs(dst, "check")
        assert check.returncode == 0
        assert check.stdout.decode() == \
            f"{dst}/music.dat: {len(data) // 237} songs, every one sound\n"
    text = (tmp_path / "odd" / "songs.txt").read_text("utf-8")
    assert 'clue:  A café in Zürich: « quoted » ¢1\nnotes: T120L8O3CDE\ntitle: CAFE\n' in text
    assert 'clue:  "  two blanks before"\nnotes: "CDE "\ntitle: " LEADING BLANK"\n' in text


IMPORT_FAULTS = [
    pytest.param("clue: c\nnotes: hello world!!\ntitle: T\n",
                 ["2: notes: column 1: 'h' is not part of the music language",
                  "2: notes: column 3: L needs a number"], id="not-music"),
    pytest.param("clue: c\nnotes: CDE\ntitle: Caf\u00e9\n",
                 ["3: title: column 4: '\u00e9' cannot be typed by a caller"], id="untypable-title"),
    pytest.param("clue: " + "c" * 80 + "\nnotes: CDE\ntitle: T\n",
                 ["1: clue: 80 characters; 79 fit"], id="clue-too-long"),
    pytest.param("clue: c\nnotes: " + "C" * 75 + "\ntitle: T\n",
                 ["2: notes: 75 characters; 74 fit before the end marker (byte 14)"],
                 id="notes-past-byte-14"),
    pytest.param("clue: 5 \u20ac\nnotes: CDE\ntitle: T\n",
                 ["1: clue: '\u20ac' has no code page 437 form"], id="not-cp437"),
    pytest.param("clue: c\nnotes: CDE\n\nclue: ok\nnotes: CDE\ntitle: OK\n\ntitle: X\n",
                 ["1: the song has no title: line", "8: the song has no clue: line",
                  "8: the song has no notes: line"], id="missing-lines"),
    pytest.param("clue: c\nnote: CDE\ntitle: T\n", ["2: expected clue:, notes: or title:"],
                 id="unknown-key"),
    pytest.param("", [], id="no-song"),
]


@pytest.mark.parametrize("existing", [None, b"old"], ids=["no-song-file", "song-file"])
@pytest.mark.parametrize("text, want", IMPORT_FAULTS)
def test_import_reports_every_bad_song_by_line_and_writes_nothing(tmp_path, text, want,
                                                                   existing):
    old = song_record(b"c", b"CDE", b"OLD") if existing else None
    if old:
        (tmp_path / "music.dat").write_bytes(old)
    (tmp_path / "new.txt").write_text(text, "utf-8")
    p = songs(tmp_path, "import", "new.txt")
    assert p.returncode == 1 and p.stdout == b""
    lines = p.stderr.decode("utf-8").splitlines()
    assert [l for l in lines if l.startswith("new.txt:")][:len(want)] == \
        ["new.txt:" + w for w in want]
    reason = "new.txt holds no song" if not want else f"{len(lines) - 1} faults"
    assert lines[-1] == f"melodarc songs: {reason}; {tmp_path}/music.dat was not changed"
    if old:
        assert (tmp_path / "music.dat").read_bytes() == old
    assert sorted(os.listdir(tmp_path)) == (["music.dat"] if old else []) + ["new.txt"]


def test_import_append_adds_after_the_songs_there(tmp_path):
    old = song_record(b"c", b"CDE", b"OLD")
    (tmp_path / "music.dat").write_bytes(old)
    (tmp_path / "new.txt").write_text("clue: n\nnotes: EFG\ntitle: NEW\n")
    p = songs(tmp_path, "import", "new.txt", "--append")
    assert p.returncode == 0
    assert p.stdout.decode() == \
        f"{tmp_path}/music.dat: 1 song from new.txt added after the 1 there (2 songs)\n"
    assert (tmp_path / "music.dat").read_bytes() == old + song_record(b"n", b"EFG", b"NEW")
    # A file that ends in a part of a record would put every new song out of step.
    (tmp_path / "music.dat").write_bytes(old + b"tail")
    p = songs(tmp_path, "import", "new.txt", "--append")
    assert p.returncode == 1
    assert "ends in a part of a record (the last 4 bytes are no whole record)" in \
        p.stderr.decode()
    assert (tmp_path / "music.dat").read_bytes() == old + b"tail"
    # Past the 16-bit record numbers.
    (tmp_path / "music.dat").write_bytes(old * 32766)
    p = songs(tmp_path, "import", "new.txt", "--append")
    assert p.returncode == 1
    assert "32767 songs in all; the song file numbers 32766 at most" in p.stderr.decode()


def test_check_and_export_name_every_record_not_as_the_door_uses_it(tmp_path):
    good = song_record(b"Good", b"CDE", b"GOOD")
    data = (good + song_record(b"", b"", b"") + song_record(b"c", b"hello", b"HELLO")
            + song_record(b"c", b"CDE", b"OPEN", closed=False) + good + b"\0" * 10)
    (tmp_path / "music.dat").write_bytes(data)
    p = songs(tmp_path, "check")
    assert p.returncode == 1
    name = f"{tmp_path}/music.dat"
    assert p.stdout.decode().splitlines() == [
        f"{name}: record 2: holds no song (the draw skips it)",
        f"{name}: record 3: notes: column 1: 'h' is not part of the music language",
        f"{name}: record 3: notes: column 3: L needs a number",
        f"{name}: record 3: notes: column 4: L needs a number",
        f"{name}: record 3: notes: column 5: O needs a number",
        f"{name}: record 4: the tune has no end marker (byte 14)",
        f"{name}: the last 10 bytes are no whole record",
        f"{name}: 5 records, 7 faults",
    ]
    out = songs(tmp_path, "export")
    assert out.returncode == 1
    assert out.stderr.decode().splitlines() == [
        f"{name}: record 2: holds no song (the draw skips it); left out",
        f"{name}: record 4: the tune has no end marker (byte 14); the text does not give it "
        "back as stored",
        f"{name}: the last 10 bytes are no whole record; left out",
    ]
    text = out.stdout.decode()
    assert text.count("\ntitle:") == 4
    assert "# record 4: the tune has no end marker (byte 14)\nclue:  c\nnotes: CDE\n" in text
    # What the text gives back is the nearest sound file: the open tune closed.
    back = tmp_path / "back"
    back.mkdir()
    assert songs(back, "import", "-", stdin=out.stdout).returncode == 1  # record 3's notes


@pytest.mark.parametrize("args", [[], ["export", "a", "b"], ["import"], ["import", "a", "-x"],
                                  ["check", "x"], ["list"]])
def test_a_command_line_it_does_not_know_gets_the_usage(tmp_path, args):
    p = songs(tmp_path, *args)
    assert p.returncode == 2 and p.stdout == b""
    assert p.stderr.decode().startswith("usage: melodarc songs export [FILE]\n")
    assert os.listdir(tmp_path) == []


def test_without_a_song_file_export_and_check_say_so(tmp_path):
    for command in ("export", "check"):
        p = songs(tmp_path, command)
        assert p.returncode == 1 and p.stdout == b""
        assert p.stderr.decode() == f"melodarc songs: there is no song file {tmp_path}/music.dat\n"
    assert os.listdir(tmp_path) == []


def test_a_text_over_the_read_limit_is_refused_whole_and_standard_input_takes_it_all(tmp_path):
    # Two songs 64 MiB of blank lines apart: a file read in part would import the first
    # alone and call it done.
    old = song_record(b"c", b"CDE", b"OLD")
    (tmp_path / "music.dat").write_bytes(old)
    text = b"clue: a\nnotes: CDE\ntitle: FIRST\n" + b"\n" * (64 << 20) + \
        b"clue: b\nnotes: EFG\ntitle: SECOND\n"
    (tmp_path / "big.txt").write_bytes(text)
    p = songs(tmp_path, "import", "big.txt")
    assert p.returncode == 1
    assert p.stderr.decode() == (f"melodarc songs: big.txt is larger than 64 MiB, the most the "
                                 f"door reads of a file; {tmp_path}/music.dat was not changed\n")
    assert (tmp_path / "music.dat").read_bytes() == old
    p = songs(tmp_path, "import", "-", stdin=text)
    assert p.returncode == 0, p.stderr
    assert (tmp_path / "music.dat").read_bytes() == \
        song_record(b"a", b"CDE", b"FIRST") + song_record(b"b", b"EFG", b"SECOND")


def test_import_and_check_warn_of_a_clue_longer_than_the_callers_row(tmp_path):
    long_clue = "x" * 75
    text = f"clue: {'y' * 71}\nnotes: CDE\ntitle: FITS\n\nclue: {long_clue}\nnotes: CDE\ntitle: CUT\n"
    (tmp_path / "songs.txt").write_text(text)
    warning = "clue: 75 characters; a caller sees the first 71 (the row ends at column 80)"
    p = songs(tmp_path, "import", "songs.txt")
    assert p.returncode == 0
    assert p.stderr.decode() == f"songs.txt:5: warning: {warning}\n"
    assert (tmp_path / "music.dat").read_bytes()[237:] == song_record(long_clue.encode(), b"CDE",
                                                                      b"CUT")
    check = songs(tmp_path, "check")
    assert check.returncode == 0
    assert check.stdout.decode() == (f"{tmp_path}/music.dat: record 2: warning: {warning}\n"
                                     f"{tmp_path}/music.dat: 2 songs, every one sound\n")


def test_export_to_a_descriptor_the_shell_opened(tmp_path):
    """/dev/stdout, /dev/fd/N (process substitution's pipe): the descriptor is written as
    it is; one that is not open is an error."""
    with open(BUILD_PACK, "rb") as f:
        (tmp_path / "music.dat").write_bytes(f.read())
    plain = songs(tmp_path, "export")
    assert plain.returncode == 0 and plain.stdout.startswith(b"# Melodarc songs from ")
    for path in ("/dev/stdout", "/proc/self/fd/1"):
        p = songs(tmp_path, "export", path)
        assert (p.returncode, p.stdout, p.stderr) == (0, plain.stdout, b""), path
    read_end, write_end = os.pipe()
    p = subprocess.Popen([BINARY, "songs", "export", f"/dev/fd/{write_end}"], cwd=tmp_path,
                         pass_fds=[write_end], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as pipe:
        got = pipe.read()
    out, err = p.communicate(timeout=30)
    assert (p.returncode, out, err, got) == (0, b"", b"", plain.stdout)
    closed = songs(tmp_path, "export", "/dev/fd/9")
    assert closed.returncode == 1
    assert closed.stderr.decode() == "melodarc songs: cannot write /dev/fd/9: Bad file descriptor\n"
    assert sorted(os.listdir(tmp_path)) == ["music.dat"]
