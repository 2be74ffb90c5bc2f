"""Golden screens: rows of a screen as pyte shows them, text and colour of every cell,
compared with a file under tests/e2e/golden/. After an intended change of a screen,

  MELODARC_UPDATE_GOLDEN=1 /usr/bin/python3 -m pytest tests/e2e -k golden

writes the files from the screens instead; review `git diff tests/e2e/golden`.

A .screen file starts with '#' lines: what the screen is and what the test pins so that
nothing on it varies from run to run (the test's own words), then a line on the
format. Three sections follow, each row numbered and held between bars so that
trailing blanks show:

  text        the characters as shown
  foreground  each character's colour as a PC colour number 0-F (0 black, 1 blue,
              2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 grey, 8-F their bright
              halves); a blank cell shows no character, so no colour: " "
  background  the colour behind each cell, 0-F

"?" stands for a colour no PC has. Blinking is not in the files: pyte keeps no blink
attribute."""

import os

from harness import REPO

GOLDEN_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")
UPDATE = os.environ.get("MELODARC_UPDATE_GOLDEN") == "1"
ALL_ROWS = range(1, 26)

# pyte's colour names in the PC's order; pyte shows the bright half as bold.
PC_ORDER = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "white"]
HEX = "0123456789ABCDEF"
FORMAT_NOTE = ("# Colours: PC numbers 0-F, foreground (none on a blank) then background; "
               "tests/e2e/golden_screen.py")


def pc_number(name, default):
    """A pyte colour name as a PC colour number 0-7; None for a colour no PC has."""
    if name == "default":
        return default
    return PC_ORDER.index(name) if name in PC_ORDER else None


def pc_colours(cell):
    """(foreground, background) of a pyte cell as PC colour numbers. The terminal's
    default colours are grey on black; reverse swaps the two."""
    fg, bg = pc_number(cell.fg, 7), pc_number(cell.bg, 0)
    if fg is not None and cell.bold:
        fg += 8
    return (bg, fg) if cell.reverse else (fg, bg)


def colour_marks(cell):
    """The cell's foreground and background marks in a .screen file."""
    fg, bg = pc_colours(cell)
    digit = lambda n: "?" if n is None else HEX[n]
    return (" " if cell.data in ("", " ") else digit(fg)), digit(bg)


def shown(side, rows=ALL_ROWS):
    """The three sections of a .screen file for rows (numbered from 1) of side's screen."""
    text, fore, back = [], [], []
    with side.lock:
        buffer, width = side.screen.buffer, side.screen.columns
        for r in rows:
            cells = [buffer[r - 1][c] for c in range(width)]
            marks = [colour_marks(c) for c in cells]
            text.append("".join(c.data or " " for c in cells))
            fore.append("".join(f for f, _ in marks))
            back.append("".join(b for _, b in marks))
    lines = []
    for section, content in (("text", text), ("foreground", fore), ("background", back)):
        lines.append(section)
        lines += ["%2d|%s|" % (r, row) for r, row in zip(rows, content)]
    return lines


def row_differences(want, got, names=("golden", "shown")):
    """The rows of two lists of .screen lines that differ, each as the row wanted over
    the row got (labelled with names), with ^ under the columns that differ."""
    out = []
    section = ""
    width = max(len(n) for n in names)
    for wanted, seen in zip(want, got):
        if "|" not in wanted:
            section = wanted
        if wanted == seen:
            continue
        marks = "".join(" " if a == b else "^"
                        for a, b in zip(wanted.ljust(len(seen)), seen.ljust(len(wanted))))
        out += [f"{section} row {wanted.split('|')[0].strip()}:",
                f"  {names[0]:{width}} {wanted}", f"  {names[1]:{width}} {seen}",
                "  " + " " * width + " " + marks.rstrip()]
    if len(want) != len(got):
        out.append(f"{len(want)} lines {names[0]}, {len(got)} {names[1]}")
    return "\n".join(out)


def assert_screen(side, name, about, rows=ALL_ROWS):
    """Rows of side's screen are those of golden/NAME.screen, whose header is about (a
    line or several); fails with the rows that differ. The caller has waited for the
    event after which the screen stands (the door's wait for input: Door.wait_input). The
    tests that call this have "golden" in their names, so that `-k golden` picks every one
    of them."""
    __tracebackhide__ = True
    test = os.environ.get("PYTEST_CURRENT_TEST", "")
    assert "golden" in test, f"{test} compares a golden screen: put golden in its name"
    path = os.path.join(GOLDEN_DIR, name + ".screen")
    called = os.path.relpath(path, REPO)
    header = ["# " + line if line else "#" for line in about.strip("\n").split("\n")]
    header.append(FORMAT_NOTE)
    screen = shown(side, rows)
    if UPDATE:
        os.makedirs(GOLDEN_DIR, exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(header + screen) + "\n")
        return
    if not os.path.exists(path):
        raise AssertionError(f"{called} does not exist; MELODARC_UPDATE_GOLDEN=1 writes it. "
                             "The screen:\n" + "\n".join(shown(side, rows)))
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")[:-1]
    golden_header = [l for l in lines if l.startswith("#")]
    golden = [l for l in lines if not l.startswith("#")]
    assert golden_header == header, (
        f"the header of {called} is not what the test says the screen is; "
        "MELODARC_UPDATE_GOLDEN=1 rewrites it:\n" + "\n".join(header))
    if screen != golden:
        raise AssertionError(f"the screen differs from {called} (MELODARC_UPDATE_GOLDEN=1 "
                             "rewrites it after an intended change):\n"
                             + row_differences(golden, screen))
