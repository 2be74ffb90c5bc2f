"""DisplayFile through the real binary: the title screen file in the door's directory
(ansi.mus for an ANSI caller, ascii.mus for the others) shown in pages of 21 lines
with the page prompt, or in one piece when it positions the cursor itself."""


from harness import KEYS
from support import FIRST_PROMPT, node_dir, start, wait_ended

PAGE_PROMPT = "Press (ENTER) to Continue or (E) to Exit"


def wait_title_prompt(d):
    """Waits for the door's wait at the title screen's own prompt (the page prompt begins
    the same way)."""
    d.wait_input()
    assert d.caller.row(23).strip() == FIRST_PROMPT, d.caller.text()


def numbered(count, prefix="Line"):
    return ["%s %02d of the title screen" % (prefix, n) for n in range(1, count + 1)]


def put_file(path, lines):
    path.write_bytes(b"".join(l.encode("cp437") + b"\r\n" for l in lines))


def test_a_22_line_file_pages_after_line_21(door, tmp_path):
    tmp = node_dir(tmp_path)
    lines = numbered(22)
    put_file(tmp / "ansi.mus", lines)
    d = start(door, tmp)
    d.wait_input(PAGE_PROMPT)
    shown = [d.caller.row(n) for n in range(1, 26)]
    assert [r.rstrip() for r in shown[:21]] == lines[:21]
    assert shown[22].strip() == PAGE_PROMPT            # centred on row 23
    assert "Line 22" not in d.caller.text()
    assert d.console.row(23).strip() == PAGE_PROMPT
    # Each line goes to the caller with a NUL before its line end.
    assert b"Line 01 of the title screen\x00\r\n" in d.caller.bytes_seen()

    d.type("\r")
    wait_title_prompt(d)
    assert d.caller.row(1).rstrip() == lines[21], d.caller.text()  # the rest, screen cleared
    assert "Line 21" not in d.caller.text() and PAGE_PROMPT not in d.caller.text()
    d.key(KEYS["f8"])
    wait_ended(d)


def test_e_at_the_page_prompt_stops_the_file(door, tmp_path):
    tmp = node_dir(tmp_path)
    put_file(tmp / "ansi.mus", numbered(30))
    d = start(door, tmp)
    d.caller.wait_for(PAGE_PROMPT)
    d.type("e")                                          # one key, no ENTER needed
    wait_title_prompt(d)
    assert b"Line 22" not in d.caller.bytes_seen()
    assert PAGE_PROMPT not in d.caller.text()
    d.key(KEYS["f8"])
    wait_ended(d)


def test_a_positioned_file_goes_in_one_piece(door, tmp_path):
    tmp = node_dir(tmp_path)
    lines = numbered(25)
    lines[4] = "\x1b[1;33m\x1b[CMoved\x1b[0m"           # cursor forward without a count
    put_file(tmp / "ansi.mus", lines)
    d = start(door, tmp)
    wait_title_prompt(d)
    raw = d.caller.bytes_seen()
    # The lines joined without line ends, then one NUL; no page prompt on 25 lines.
    assert "".join(lines).encode("cp437") + b"\x00" in raw
    assert PAGE_PROMPT.encode() not in raw
    # Both screens take the file's own sequences: the joined text runs on the first row.
    assert d.caller.row(1).startswith("Line 01 of the title screenLine 02")
    assert d.console.row(1).startswith("Line 01 of the title screenLine 02")
    d.key(KEYS["f8"])
    wait_ended(d)


def test_moves_with_a_count_do_not_make_a_file_positioned(door, tmp_path):
    tmp = node_dir(tmp_path)
    lines = numbered(22)
    lines[4] = "\x1b[5CFive right"
    put_file(tmp / "ansi.mus", lines)
    d = start(door, tmp)
    d.caller.wait_for(PAGE_PROMPT)
    assert d.caller.row(5).rstrip() == "     Five right"
    d.type("\r")
    wait_title_prompt(d)
    d.key(KEYS["f8"])
    wait_ended(d)


def test_missing_title_file(door, tmp_path):
    tmp = node_dir(tmp_path)
    (tmp / "ansi.mus").unlink()
    d = start(door, tmp)
    d.caller.wait_for("File not found!")
    row = next(r for r in d.caller.text().split("\n") if "File not found!" in r)
    assert row.strip() == "File not found!" and row.index("F") == 31
    assert b"\x07" in d.caller.bytes_seen()
    wait_title_prompt(d)                     # the title screen goes on
    d.key(KEYS["f8"])
    wait_ended(d)


def test_plain_caller_gets_ascii_mus_and_the_plain_page_prompt(door, tmp_path):
    tmp = node_dir(tmp_path)
    put_file(tmp / "ascii.mus", numbered(22, "Plain"))
    d = start(door, tmp, answer_cpr=False)               # the probe gets no answer
    d.caller.wait_for("Plain 21", timeout=15)
    d.caller.wait_for(PAGE_PROMPT)
    raw = d.caller.bytes_seen()
    after_probe = raw[raw.rfind(b"\x1b[6n") + 4:]
    assert b"\x1b[" not in after_probe                   # no ANSI for this caller
    assert b"\r\n" + b" " * 20 + PAGE_PROMPT.encode() + b"\r\n" in after_probe
    assert b"Line 01" not in raw
    d.type("\r")
    d.caller.wait_for("Plain 22")
    d.key(KEYS["f8"])
    wait_ended(d)
