"""The caller sees what the door thinks the caller sees, over whole games: at every
point where the door waits for the caller (each prompt, each page, each "Press (ENTER)"),
rows 1-23 of the caller's screen equal rows 1-23 of the door's own screen (the sysop's
terminal), character and colour, and the caller's cursor is where the door's is. The
caller's bytes are read by two terminals at once, 80 x 25 and 80 x 24 (pyte, code page
437, ANSI music lifted out as a terminal that plays it does); the sysop's terminal by a
third (UTF-8). pyte 0.8 keeps no blink: these screens keep it in the strikethrough
attribute, which neither side ever sets."""

import codecs

import pyte

from golden_screen import pc_colours
import pytest

from harness import KEYS, lift_music
from support import RELOADS, WAGER_PROMPT, jump_to, node_dir, song_record, start, wait_ended

DEL = "\x7f"
PAGE_PROMPT = "Press (ENTER) to Continue or (E) to Exit"
ENTER_PROMPT = "Press (ENTER) to Continue"
ANOTHER = "Want to try another one [Y/N] ?"


class BlinkingScreen(pyte.Screen):
    """A pyte screen that keeps SGR 5 (blink) as strikethrough."""

    def select_graphic_rendition(self, *attrs):
        kept = {5: 9, 25: 29}
        super().select_graphic_rendition(*(kept.get(a, a) for a in attrs))


class Reading:
    """A side's bytes, as they came, fed to screens of the given heights."""

    def __init__(self, side, heights, encoding, plays):
        self.side = side
        self.offset = 0
        self.screens = [BlinkingScreen(80, rows) for rows in heights]
        self.streams = [pyte.Stream(screen) for screen in self.screens]
        self.decoder = codecs.getincrementaldecoder(encoding)("replace")
        self.plays = plays
        self.pending = b""

    def update(self):
        raw = self.side.bytes_seen()
        data, self.offset = self.pending + raw[self.offset:], len(raw)
        self.pending = b""
        if self.plays:
            data, self.pending, _ = lift_music(data, self.plays)
        text = self.decoder.decode(data)
        for stream in self.streams:
            stream.feed(text)


def cell_shown(cell):
    """What a cell shows: its character, its foreground and blink (none on a blank,
    which shows no foreground), its background."""
    fg, bg = pc_colours(cell)
    blank = cell.data in ("", " ")
    return (cell.data or " ", None if blank else fg, None if blank else cell.strikethrough, bg)


def rows_shown(screen):
    return [[cell_shown(screen.buffer[r][c]) for c in range(80)] for r in range(23)]


def cursor_of(screen):
    """(row, column) from 1; a cursor waiting to wrap after column 80 stands on it."""
    return screen.cursor.y + 1, min(screen.cursor.x, 79) + 1


def disagreement(door_screen, caller_screen):
    """The rows and the cursor where the caller's screen is not the door's; empty when
    they agree."""
    out = []
    door_rows, caller_rows = rows_shown(door_screen), rows_shown(caller_screen)
    for r, (want, got) in enumerate(zip(door_rows, caller_rows), 1):
        if want == got:
            continue
        marks = "".join(" " if a == b else "^" for a, b in zip(want, got))
        first = marks.index("^")
        out += [f"row {r}:",
                "  door   |" + "".join(c[0] for c in want) + "|",
                "  caller |" + "".join(c[0] for c in got) + "|",
                "          " + marks.rstrip(),
                f"  column {first + 1}: door {want[first]}, caller {got[first]}"]
    if cursor_of(door_screen) != cursor_of(caller_screen):
        out.append(f"cursor: door {cursor_of(door_screen)}, caller {cursor_of(caller_screen)}")
    return "\n".join(out)


class Agreement:
    """The caller's two terminals and the sysop's, read again at every check."""

    def __init__(self, d, encoding="cp437"):
        self.d = d
        self.caller = Reading(d.caller, (25, 24), encoding, d.caller.plays)
        self.door = Reading(d.console, (25,), "utf-8", ())
        self.checks = []

    def check(self, where):
        """Both caller terminals show rows 1-23 of the door's screen with the cursor in its
        place, as all three are once the door waits for input (or has ended): every byte
        it sent before is read (Door.wait_input, Door.drain)."""
        __tracebackhide__ = True
        self.caller.update()
        self.door.update()
        found = {rows: disagreement(self.door.screens[0], screen)
                 for rows, screen in zip((25, 24), self.caller.screens)}
        if any(found.values()):
            raise AssertionError(
                f"{where}: the caller's screen is not the door's\n" + "\n".join(
                    f"on {rows} rows:\n{text}" for rows, text in found.items() if text))
        self.checks.append(where)


# --- the songs: clues and answers that reach column 80

def exactly(text, length):
    """text cut or filled out with words to length characters."""
    while len(text) < length:
        text += " and on"
    return text[:length].rstrip() + "x" * (length - len(text[:length].rstrip()))


# Every song's clue reaches column 80 after "CLUE   : " (the last one would run on past
# it), every answer's hint after "HINT   : " nearly or wholly; the second clue has colour
# spans, whose code characters take no column, and a tune of one note, whose field holds
# more blanks than fit after "MUSIC  : ".
LONG_CLUE = exactly("A clue that runs to the very edge of the screen", 71)
CODED_CLUE = "A ^red^ clue with {yellow{ words and a *@dim cyan@ one" + exactly("", 24)
FULL_CLUE = exactly("A clue of the whole field, eight characters more than fit", 79)
# How each clue starts as the caller reads it, and its answer.
SONGS = [("A clue that runs", exactly("THE LONGEST TITLE THAT GOES ON", 71)),
         ("A red clue", exactly("GREENSLEEVES IS THE SONG OF A LADY", 71)),
         ("A clue of the whole", exactly("SCARBOROUGH FAIR", 65))]
SONG_FILE = b"".join(song_record(clue.encode(), notes, answer.encode())
                     for clue, notes, (_, answer) in zip(
                         (LONG_CLUE, CODED_CLUE, FULL_CLUE),
                         (b"T150L8O3CDEFGAB", b"C", b"T100L8O3DDAAEFE"), SONGS))

# A title screen of 30 coloured lines, one of them 80 columns wide: a page of 21, the
# page prompt, a second page.
TITLE = b"".join(
    b"\x1b[1;%dm Title line %2d \x1b[0;%dm%s\r\n" % (31 + n % 7, n, 31 + (n + 3) % 7,
                                                     b"=" * (65 if n == 7 else n))
    for n in range(1, 31)) + b"\x1b[0m"


class Game:
    """One call, the caller and the sysop driven through it, every wait checked."""

    def __init__(self, d, encoding="cp437"):
        self.d = d
        self.agree = Agreement(d, encoding)
        self.sent_at = 0  # the caller's bytes when the last key went out

    def type(self, keys):
        self.sent_at = self.d.caller.mark()
        self.d.type(keys)

    def key(self, keys):
        """Keys of the sysop's keyboard."""
        self.sent_at = self.d.caller.mark()
        self.d.key(keys)

    def wait(self, text, where=None):
        """Waits until the door waits for input after the last keys, with text on the
        caller's screen and the door's answer to those keys among what it sent, then
        checks that the screens agree."""
        __tracebackhide__ = True
        self.d.wait_input()
        assert text in self.d.caller.text(), f"{text!r} is not shown at {where or text}"
        assert self.d.caller.mark() > self.sent_at, f"nothing came for {where or text}"
        self.agree.check(where or text)

    def clue_answer(self):
        for row in range(23, 0, -1):
            line = self.d.caller.row(row)
            if line.startswith("CLUE   : "):
                clue = line[9:]
                for beginning, answer in SONGS:
                    if clue.startswith(beginning):
                        return answer
        raise AssertionError("no clue on the screen:\n" + self.d.caller.text())

    def wager(self, typed):
        self.wait(WAGER_PROMPT, "the wager prompt")
        self.type(typed + "\r")
        self.wait("ANSWER :", "the first answer prompt")
        return self.clue_answer()

    def answer(self, typed, then, where):
        __tracebackhide__ = True
        self.type(typed + "\r")
        self.d.wait_input()
        assert then.encode() in self.d.caller.since(self.sent_at), f"{then!r} did not come after {where}"
        self.agree.check(where)

    def another(self, key="y"):
        self.wait(ANOTHER)
        self.type(key)

    def end(self, where):
        """The door has ended: the screens as it left them."""
        __tracebackhide__ = True
        wait_ended(self.d)
        self.d.drain()
        self.agree.check(where)


@pytest.mark.parametrize("encoding", ["cp437", "utf-8"])
def test_whole_game_screens_agree_on_25_and_24_rows(door, tmp_path, encoding):
    """The same game for a CP437 terminal and for a UTF-8 one, which the door finds in
    its probe and sends every character to as UTF-8."""
    tmp = node_dir(tmp_path, SONG_FILE)
    (tmp / "ansi.mus").write_bytes(TITLE + b"\xc9\xcd\xcd\xbb \xdb\xb2\xb1\xb0 \x0e \x82\r\n")
    d = start(door, tmp, caller_encoding=encoding)
    g = Game(d, encoding)

    g.wait(PAGE_PROMPT, "the title's page prompt")
    g.type("\r")
    g.wait(ENTER_PROMPT, "the title's last page")
    g.type("\r")
    g.wait("INSTRUCTIONS", "the instructions")
    g.type("\r")

    # 1: "1O", DEL, "0" is a wager of 10; the answer right at once, typed in small
    # letters however long it is (it wraps at its last blank).
    answer = g.wager("1O" + DEL + "0")
    g.answer(answer.lower(), "That's Right!", "a right first answer")
    g.another()

    # 2: three wrong answers, the third song showing at the bottom of the screen.
    g.wager("5")
    g.answer("wrong", "Try Again", "the first wrong answer")
    g.type("y")
    g.wait("ANSWER :", "the second answer prompt")
    g.answer("still wrong", "Final Try", "the second wrong answer")
    g.type("y")
    g.wait("ANSWER :", "the third answer prompt")
    g.answer("wrong again", "Sorry... that was incorrect.", "the third wrong answer")
    g.another()

    # 3: wrong, then right at the second try.
    answer = g.wager("7")
    g.answer(answer[:-1] + "#", "Try Again", "an answer wrong in its last character")
    g.type("Y")
    g.wait("ANSWER :", "the second answer prompt")
    g.answer(answer, "That's Right!", "a right second answer")
    g.another()

    # 4: a long answer over three rows, backspaces (8 and DEL) that bring the wrapped
    # lines back for editing, then ENTER: wrong, and no more tries.
    g.wager("3")
    long_reply = " ".join(["somewhere over the rainbow way up high"] * 4)
    g.type(long_reply)
    g.wait(long_reply[-12:], "a reply over three rows")
    g.type("\b" * 30 + DEL * 60 + "\b" * 5)
    g.wait("ANSWER :", "the reply's first line back for editing")
    g.type(" and the dreams that you dare to dream really do come true")
    g.wait("come true", "the reply typed on after the backspaces")
    g.answer("", "Try Again", "the long wrong answer")
    g.type("n")
    g.another()

    # 5: a wager above the balance is refused at its own "Press (ENTER)".
    g.wait(WAGER_PROMPT, "the wager prompt")
    g.type("500\r")
    g.wait(ENTER_PROMPT, "the refused wager's pause")
    g.type("\r")

    # 6: a chat during the answer, with its repaint, then the answer typed on.
    answer = g.wager("2")
    g.type(answer[:3])
    g.wait("ANSWER : " + answer[:3], "half an answer")
    g.key(KEYS["f10"])
    g.wait("Sysop CHAT active at", "the chat's first line")
    g.key(b"Hello, the sysop here. How do you like the songs so far?\r")
    g.wait("the songs so far?", "the sysop's chat line")
    g.type("Very much, though I keep getting the long ones wrong, and this line is longer "
           "than a row.\r")
    g.wait("than a row.", "the caller's wrapped chat line")
    g.key(KEYS["esc"])
    g.wait("Sysop CHAT ended at", "the chat's end")
    g.wait(ENTER_PROMPT, "the pause after the chat")
    g.type("\r")
    g.wait("ANSWER : " + answer[:3], "the repainted answer prompt")
    g.answer(answer[3:], "That's Right!", "the answer finished after the chat")
    g.another()

    # 7 to 10: a right answer, a give-up, a right second try and three wrong ones again.
    answer = g.wager("1")
    g.answer(answer, "That's Right!", "a right answer")
    g.another()
    g.wager("1")
    g.answer("no idea", "Try Again", "a wrong answer")
    g.type("N")
    g.another("x")  # any other key asks again
    g.another()
    answer = g.wager("4")
    g.answer("nope", "Try Again", "a wrong answer")
    g.type("y")
    g.wait("ANSWER :", "the second answer prompt")
    g.answer(answer, "That's Right!", "a right second answer")
    g.another()
    g.wager("6")
    for n, then in enumerate(("Try Again", "Final Try", "Sorry... that was incorrect.")):
        g.answer("wrong " * (n + 1), then, f"wrong answer {n + 1}")
        if n < 2:
            g.type("y")
            g.wait("ANSWER :", f"answer prompt {n + 2}")
    g.another()

    # 11: the time runs out at the answer prompt: the warning and the goodbye.
    g.wager("1")
    # 59 minutes on, and the refresh: one left. The answer's own time limit is long past:
    # "Try Again", whose first pass acts on the minute left.
    jump_to(d, "2026-12-22 11:04:30")
    d.caller.wait_for("Sorry, but your time has expired!")
    d.caller.wait_for(RELOADS)
    g.end("the goodbye")
    assert len(g.agree.checks) >= 50, g.agree.checks
    raw = bytes(d.caller.bytes_seen())
    if encoding == "utf-8":
        # From the probe on, nothing in CP437 (the line before it the door sends not
        # knowing yet).
        text = raw[raw.index(b"\x1b[c"):].decode("utf-8")
        assert "╔══╗ █▓▒░ ♫ é" in text
    else:
        assert b"\xc9\xcd\xcd\xbb \xdb\xb2\xb1\xb0 \x0e \x82" in raw


def test_keyboard_timeout_and_goodbye_agree(door, tmp_path):
    # The other time warning: the caller stops typing at an answer prompt near the
    # bottom of the screen (after a wrong answer).
    tmp = node_dir(tmp_path, SONG_FILE, lines={19: "999"})
    d = start(door, tmp, faketime="@2026-12-22 10:00:00")
    g = Game(d)
    g.wait(ENTER_PROMPT, "the title")
    g.type("\r")
    g.wait("INSTRUCTIONS", "the instructions")
    g.type("\r")
    g.wager("5")
    g.answer("wrong", "Try Again", "a wrong answer")
    g.type("y")
    g.wait("ANSWER :", "the second answer prompt")
    jump_to(d, "2026-12-22 14:20:00")  # more than 15,000 seconds without a key
    d.caller.wait_for("Keyboard timeout after")
    d.caller.wait_for(RELOADS)
    g.end("the goodbye")
