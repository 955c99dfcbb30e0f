"""dalvo and the terminal: leaving it clean, repaints, sizes, the terminal's
description and the locale's character set."""
import os
import re
import signal
import subprocess
import time
import unicodedata

from harness import DalvoTest, Pane, shquote


def main_menu(tree):
    tree.menu("dzrmenu", {"title": "Terminal Menu", "tag": "MAIN",
                          "items": [{"key": "A", "text": "Anything", "cmd": "true"}]})


# The error texts of the tree's error message file for the terminal's failures.
ERRMSG = {10: "No terminal type is known.", 11: "The screen size is not known."}


def errmsg(tree):
    tree.write("zr/lib/errmsg", "".join("##%03d\n%s\n" % kv for kv in ERRMSG.items()))


def start_log(tree):
    """The error log's lines after its separator and time lines."""
    lines = tree.read("err.log").splitlines()
    return lines[0], lines[3:]


LOGGED_START = ["Cannot initialize program: ", "ringbell", "calling showerr", "done"]

# A parent that leaves the terminal's open file non-blocking.
NONBLOCKING_PARENT = ("python3", "-c", "import fcntl, os, sys\n"
                      "fcntl.fcntl(1, fcntl.F_SETFL, fcntl.fcntl(1, fcntl.F_GETFL) | os.O_NONBLOCK)\n"
                      "os.execv(sys.argv[1], sys.argv[1:])\n")


class Leaving(DalvoTest):
    def test_x_leaves_the_cursor_shown_and_default_attributes(self):
        main_menu(self.tree)
        p = self.start(after="echo AFTER-TEXT;")
        p.wait_for("Terminal Menu")
        p.keys("x")
        self.assertEqual(p.exit_code(), 0)
        p.wait_for("AFTER-TEXT")
        self.assertEqual(p.tmux("display", "-p", "#{cursor_flag}").stdout.strip(), "1")
        # The shell's text carries no colour or attribute of dalvo's: a
        # capture of its rows alone shows no attribute but the defaults.
        rows = p.screen().splitlines()
        for i, row in enumerate(rows):
            if "EXIT=" in row or "AFTER-TEXT" in row:
                line = p.tmux("capture-pane", "-p", "-e", "-S", str(i), "-E", str(i)).stdout
                params = re.findall(r"\x1b\[([0-9;]*)m", line)
                self.assertTrue(all(q in ("", "0", "39", "49", "39;49") for q in params), repr(line))
        # The cursor went to the last row of the screen proper, so the
        # shell's text follows the picture instead of overwriting it.
        self.assertTrue(any("EXIT=0" in r for r in rows[22:]), rows)


class Repaint(DalvoTest):
    def test_ctrl_l_removes_text_written_over_the_screen(self):
        main_menu(self.tree)
        # Something else writes on the terminal while dalvo waits.
        p = self.start(before="(sleep 1.5; printf '\\033[5;3HFOREIGN-TEXT') & ")
        p.wait_for("Terminal Menu")
        p.wait_for("FOREIGN-TEXT")
        p.keys("C-l")
        s = p.wait_gone("FOREIGN-TEXT")
        self.assertIn("Terminal Menu", s)

    def test_a_terminal_that_stops_reading_a_while_shows_the_screen_again(self):
        """On the standard handles, left non-blocking, with nobody reading
        the terminal for seconds while dalvo repaints again and again: it
        draws again once the terminal reads on."""
        main_menu(self.tree)
        p = self.start(wrap=NONBLOCKING_PARENT, env={"QXNEWNTCONSOLE": "OFF"})
        p.wait_for("Terminal Menu")
        dalvo = p.dalvo_pid()
        server = int(p.tmux("display-message", "-p", "#{pid}").stdout)
        os.kill(server, signal.SIGSTOP)
        try:
            for _ in range(200):
                os.kill(dalvo, signal.SIGWINCH)
                time.sleep(0.015)
        finally:
            os.kill(server, signal.SIGCONT)
        p.keys("M-F10")
        p.wait_for("To Continue")

    def test_shrinking_shows_a_notice_and_growing_repaints(self):
        main_menu(self.tree)
        p = self.start()
        p.wait_for("Terminal Menu")
        p.tmux("resize-window", "-x", "60", "-y", "20")
        s = p.wait_for("Make it larger")
        self.assertNotIn("Terminal Menu", s)
        p.tmux("resize-window", "-x", "80", "-y", "25")
        s = p.wait_for("Terminal Menu")
        self.assertNotIn("Make it larger", s)
        p.keys("x")
        self.assertEqual(p.exit_code(), 0)


    def test_keys_behind_the_notice_run_nothing(self):
        touched = self.tree.path("touched")
        self.tree.menu("dzrmenu", {"title": "Terminal Menu", "tag": "MAIN",
                                   "items": [{"key": "B", "text": "Touch", "cmd": "@touch %s" % touched}]})
        p = self.start()
        p.wait_for("Terminal Menu")
        p.tmux("resize-window", "-x", "79")
        p.wait_for("The terminal is 79 x 25")
        p.keys("b", "Enter")
        p.tmux("resize-window", "-x", "80")
        s = p.wait_for("Terminal Menu")
        self.assertIn("Enter Selection", s)
        self.assertNotIn("Press Enter", s)
        self.assertFalse(os.path.exists(touched), "a key behind the notice ran the item")
        # Once the terminal is large enough again keys act as before.
        p.keys("b")
        p.wait_for("Press Enter")
        self.assertTrue(os.path.exists(touched))

    def test_sigterm_behind_the_notice_ends_dalvo(self):
        main_menu(self.tree)
        p = self.start()
        p.wait_for("Terminal Menu")
        p.tmux("resize-window", "-x", "79")
        p.wait_for("The terminal is 79 x 25")
        os.kill(p.dalvo_pid(), signal.SIGTERM)
        self.assertEqual(p.exit_code(), 143)


class Sizes(DalvoTest):
    def test_80_by_24_is_enough(self):
        main_menu(self.tree)
        p = self.start(size=(80, 24))
        s = p.wait_for("Terminal Menu")
        self.assertIn("Anything", s)
        p.keys("x")
        self.assertEqual(p.exit_code(), 0)

    def test_too_small_fails_with_whole_words(self):
        main_menu(self.tree)
        errmsg(self.tree)
        p = self.start(size=(40, 20))
        self.assertEqual(p.exit_code(), 1)
        lines = [l.rstrip() for l in p.screen().splitlines()]
        text = " ".join(l for l in lines[:lines.index(next(l for l in lines if "EXIT=" in l))] if l)
        self.assertEqual(text, "*** A Zarnel Error Has Occurred *** Cannot initialize program: "
                               "The terminal is 40 x 20; dalvo needs at least 80 columns and 24 rows. "
                               "On File: /dev/tty " + ERRMSG[11])
        self.assertTrue(all(len(l) <= 40 for l in lines))
        self.assertEqual(start_log(self.tree), ("==========", LOGGED_START))


class Description(DalvoTest):
    def test_dumb_and_unknown_terminals_are_refused_through_the_report(self):
        main_menu(self.tree)
        errmsg(self.tree)
        cases = [("dumb", '"dumb" cannot place the cursor'),
                 ("no-such-terminal", '"no-such-terminal" is not in the terminfo database')]
        for term, why in cases:
            with self.subTest(term=term):
                p = self.start(env={"TERM": term})
                self.assertEqual(p.exit_code(), 1)
                shown = " ".join(p.screen().split())
                self.assertIn("*** A Zarnel Error Has Occurred *** Cannot initialize program: ", shown)
                self.assertIn(why, shown)
                self.assertIn(ERRMSG[10], shown)
                self.assertEqual(start_log(self.tree), ("==========", LOGGED_START))
                p.close()

    def test_c_locale_draws_frames_without_utf8(self):
        main_menu(self.tree)
        raw = self.tree.path("raw.bin")
        # dalvo starts once the pane's output is being recorded.
        p = self.start(env={"LC_ALL": "C"}, before="sleep 1;")
        p.tmux("pipe-pane", "-o", "cat > %s" % raw)
        p.wait_for("Terminal Menu")
        p.keys("x")
        self.assertEqual(p.exit_code(), 0)
        time.sleep(0.3)
        with open(raw, "rb") as f:
            data = f.read()
        self.assertIn(b"Terminal", data)
        self.assertIn(b"\x1b(0lqq", data)  # the frame's corner and line, line-drawing set
        self.assertEqual([b for b in data if b >= 0x80], [])


PROBE = os.environ.get("TERMPROBE", "termprobe")
ENTRIES = ("xterm", "xterm-256color", "screen", "tmux-256color", "vt100", "vt220", "linux")
# Colours each entry offers, as its description says (tput colors).
COLOURS = {"xterm": 8, "xterm-256color": 256, "screen": 8, "tmux-256color": 256,
           "vt100": 0, "vt220": 0, "linux": 8}
# Code page 437's glyphs for the codes that Python's codec keeps as controls.
LOW = ("\u0020\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b"
       "\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194"
       "\u25b2\u25bc")
# The VT100 line-drawing set's letters for the lines and the shade.
DEC = {"\u2518": "j", "\u2510": "k", "\u250c": "l", "\u2514": "m", "\u253c": "n", "\u2500": "q",
       "\u251c": "t", "\u2524": "u", "\u2534": "v", "\u252c": "w", "\u2502": "x", "\u2592": "a"}
SHADES = "\u2591\u2592\u2593"
# Box drawing glyphs by the directions their lines go.
LINES = {frozenset("ud"): "\u2502", frozenset("lr"): "\u2500", frozenset("dr"): "\u250c",
         frozenset("dl"): "\u2510", frozenset("ur"): "\u2514", frozenset("ul"): "\u2518",
         frozenset("udr"): "\u251c", frozenset("udl"): "\u2524", frozenset("dlr"): "\u252c",
         frozenset("ulr"): "\u2534", frozenset("udlr"): "\u253c"}


# The key strings an entry may list and the classic reader's codes for them.
LISTED = dict([("kent", [13]), ("kcuu1", [0, 0x48]), ("kcud1", [0, 0x50]), ("kcuf1", [0, 0x4D]),
               ("kcub1", [0, 0x4B]), ("khome", [0, 0x47]), ("kend", [0, 0x4F]), ("kich1", [0, 0x52]),
               ("kdch1", [0, 0x53]), ("kpp", [0, 0x49]), ("knp", [0, 0x51]), ("kcbt", [0, 15]),
               ("kLFT", [0, 0x4B]), ("kRIT", [0, 0x4D]), ("kf0", [0, 0x44]),
               ("kf11", [0, 0x85]), ("kf12", [0, 0x86])]
              + [("kf%d" % n, [0, 0x3A + n]) for n in range(1, 11)])


def listed_keys(term):
    """{bytes: codes} for the key strings that term's entry lists, as tput reads them."""
    keys = {}
    for name, codes in LISTED.items():
        r = subprocess.run(["tput", "-T", term, name], capture_output=True)
        if r.returncode == 0 and r.stdout:
            keys[r.stdout] = codes
    return keys


def glyph(code):
    if code < 32:
        return LOW[code]
    if code == 127:
        return "\u2302"
    return bytes([code]).decode("cp437")


def directions(ch):
    """The directions of a box drawing glyph's lines, from its Unicode name."""
    name = unicodedata.name(ch, "")
    if not name.startswith("BOX DRAWINGS"):
        return None
    words = name.split()
    d = set()
    for w, ds in (("UP", "u"), ("DOWN", "d"), ("LEFT", "l"), ("RIGHT", "r"),
                  ("VERTICAL", "ud"), ("HORIZONTAL", "lr")):
        if w in words:
            d.update(ds)
    return frozenset(d)


def pen(attr, colours):
    """(fg, bg, bold, reverse) a terminal of so many colours shows for an attribute."""
    def ansi(c):
        return (c & 1) << 2 | (c & 2) | (c & 4) >> 2
    fg, bg = attr & 7, attr >> 4 & 7
    if colours >= 16:
        return (ansi(fg) + (8 if attr & 8 else 0), ansi(bg) + (8 if attr & 0x80 else 0), False, False)
    if colours >= 8:
        return (ansi(fg), ansi(bg), bool(attr & 8), False)
    return (None, None, bool(attr & 8), bg > fg)


def rows_of(capture):
    """capture-pane -e output as rows of (character, (fg, bg, bold, reverse))
    cells; the colours of a row's end go on into the next row."""
    rows, cells, fg, bg, bold, rev = [], [], None, None, False, False
    for sgr, ch in re.findall(r"\x1b\[([0-9;:]*)m|(.)", capture, re.S):
        if ch in ("\x0e", "\x0f"):
            continue  # the line-drawing set's shifts: its letters follow
        if ch == "\n":
            rows.append(cells)
            cells = []
            continue
        if ch:
            cells.append((ch, (fg, bg, bold, rev)))
            continue
        ps = [int(p) if p else 0 for p in sgr.split(";")]
        i = 0
        while i < len(ps):
            p = ps[i]
            if p == 0:
                fg, bg, bold, rev = None, None, False, False
            elif p == 1:
                bold = True
            elif p == 22:
                bold = False
            elif p == 7:
                rev = True
            elif p == 27:
                rev = False
            elif 30 <= p <= 37:
                fg = p - 30
            elif 90 <= p <= 97:
                fg = p - 82
            elif 40 <= p <= 47:
                bg = p - 40
            elif 100 <= p <= 107:
                bg = p - 92
            elif p == 39:
                fg = None
            elif p == 49:
                bg = None
            elif p in (38, 48) and i + 2 < len(ps) and ps[i + 1] == 5:
                if p == 38:
                    fg = ps[i + 2]
                else:
                    bg = ps[i + 2]
                i += 2
            i += 1
    return rows + [cells]


class Entries(DalvoTest):
    """Each terminal type people have, as its terminfo entry describes it,
    in a UTF-8 and in the C locale, at 80 x 24 and 80 x 25: tmux is the
    terminal, and what it shows is compared cell for cell with what the
    console holds."""

    def probe(self, term, locale, size):
        screen, keys, raw, code = (self.tree.path(n) for n in ("screen", "keys", "raw.bin", "exit"))
        p = Pane(self.tree, before="exec sleep 600;", size=size)
        self.panes.append(p)
        # The probe takes the pane once its output is being recorded.
        p.tmux("respawn-pane", "-k", "sh", "-c", "sleep 0.5; TERM=%s LC_ALL=%s QXCURSOR=150 %s %s %s; "
               "echo $? > %s; exec sleep 600" % (term, locale, shquote(PROBE), screen, keys, code))
        p.tmux("pipe-pane", "-o", "cat > %s" % raw)
        self.wait_file(keys)
        time.sleep(0.5)
        return p, screen, keys, raw

    def close_panes(self):
        for p in self.panes:
            p.close()
        self.panes = []
        for name in ("screen", "keys", "raw.bin", "exit"):
            if os.path.exists(self.tree.path(name)):
                os.remove(self.tree.path(name))

    def wait_file(self, path):
        deadline = time.time() + 10
        while not (os.path.exists(path) and os.path.getsize(path) >= 0) and time.time() < deadline:
            time.sleep(0.1)
        self.assertTrue(os.path.exists(path), path)

    def exit_code(self):
        path = self.tree.path("exit")
        deadline = time.time() + 10
        while not (os.path.exists(path) and os.path.getsize(path) > 0) and time.time() < deadline:
            time.sleep(0.1)
        with open(path) as f:
            return int(f.read())

    def check_screen(self, term, locale, size):
        p, screen, keys, raw = self.probe(term, locale, size)
        what = "%s %s %dx%d" % (term, locale, size[0], size[1])
        with open(screen) as f:
            lines = f.read().splitlines()
        want = [[(int(c[:2], 16), int(c[2:], 16)) for c in l.split()] for l in lines[:25]]
        cursor = [int(v) for v in lines[25].split()[1:]]
        capture = p.tmux("capture-pane", "-p", "-e", "-N").stdout
        shown = rows_of(capture)
        for row in range(size[1]):
            got = shown[row]
            self.assertEqual(len(got), 80, "%s row %d: %r" % (what, row, capture.split("\n")[row]))
            for col, (ch, attrs) in enumerate(got):
                code, attr = want[row][col]
                where = "%s row %d col %d code %d" % (what, row, col, code)
                self.assertEqual(attrs, pen(attr, COLOURS[term]), where)
                self.assertEqual(ch, self.expected_char(code, locale, ch), where)
        # The last cell of the last row holds the frame's corner.
        self.assertEqual(want[size[1] - 1][79][0], 217)
        self.assertIn(shown[size[1] - 1][79][0], "\u2518j", what)
        self.assertEqual(p.tmux("display", "-p", "#{cursor_y} #{cursor_x} #{cursor_flag}").stdout.split(),
                         [str(cursor[0]), str(cursor[1]), "1"], what)
        p.keys("q")
        self.assertEqual(self.exit_code(), 0)
        with open(raw, "rb") as f:
            data = f.read()
        self.assertGreater(len(data), 2000, what)
        self.assertNotIn(b"$<", data, what)
        # QXCURSOR 150 leaves the terminal's own cursor shape.
        self.assertIsNone(re.search(rb"\x1b\[\d* q", data), what)
        if locale == "C":
            self.assertEqual([b for b in data if b >= 0x80], [], what)
        return p

    def expected_char(self, code, locale, shown):
        g = glyph(code)
        if locale != "C" or " " <= g <= "~":
            return g
        d = directions(g)
        if d is not None:
            g = LINES.get(d, g)
        if g in SHADES:
            g = "\u2592"
        if g in DEC:
            return DEC[g]
        # Letters and signs have no form in an ASCII locale: some printable
        # character stands for them.
        return shown if " " <= shown <= "~" else "printable ASCII"

    def test_screens(self):
        for term in ENTRIES:
            for locale in ("C.UTF-8", "C"):
                for size in ((80, 24), (80, 25)):
                    with self.subTest(term=term, locale=locale, size=size):
                        self.check_screen(term, locale, size)
                    self.close_panes()

    def test_keys(self):
        pad = ["KP%d" % d for d in range(10)] + ["KP*", "KP+", "KP-", "KP.", "KP/", "KPEnter"]
        pad_codes = [[ord(str(d))] for d in range(10)] + [[ord(c)] for c in "*+-./"]
        # What the keypad sends in application mode.
        pad_forms = [b"\x1bO" + bytes([c]) for c in b"pqrstuvwxyjkmno"]
        block = ["Up", "Down", "Left", "Right", "Home", "End", "IC", "DC", "PPage", "NPage"]
        block_codes = [[0, c] for c in (0x48, 0x50, 0x4B, 0x4D, 0x47, 0x4F, 0x52, 0x53, 0x49, 0x51)]
        for term in ENTRIES:
            # A keypad form that the entry lists as a key of its own is that key.
            named = listed_keys(term)
            app_pad = [named.get(f, c) for f, c in zip(pad_forms, pad_codes)]
            # Keypad Enter: ESC O M in application mode; in numeric mode tmux
            # sends a line feed, which is Ctrl-J to any reader.
            codes = {"a": app_pad + [[13]] + block_codes, "n": pad_codes + [[10]] + block_codes}
            with self.subTest(term=term):
                p, screen, keys, raw = self.probe(term, "C.UTF-8", (80, 24))
                # As the entry's program mode leaves the keypad, then in each mode.
                for k in pad + block + ["a"] + pad + block + ["n"] + pad + block + ["q"]:
                    p.tmux("send-keys", k)
                self.assertEqual(self.exit_code(), 0)
                with open(keys) as f:
                    got = f.read().split()
                first = "a" if term not in ("vt220", "linux") else "n"
                want = [str(c) for cs in codes[first] for c in cs]
                for mode in "an":
                    want += [mode] + [str(c) for cs in codes[mode] for c in cs]
                self.assertEqual(got, want, term)
                with open(raw, "rb") as f:
                    self.assertNotIn(b"$<", f.read(), term)
            self.close_panes()

    def test_listed_keys(self):
        """Each key string the entry lists, sent as its bytes, is the key the
        entry names it; vt100 has F5 to F10 only on its keypad."""
        vt100 = listed_keys("vt100")
        self.assertEqual(vt100[b"\x1bOt"], [0, 0x3F])
        self.assertEqual(vt100[b"\x1bOx"], [0, 0x44])
        for term in ENTRIES:
            with self.subTest(term=term):
                named = listed_keys(term)
                p, screen, keys, raw = self.probe(term, "C.UTF-8", (80, 24))
                for seq in named:
                    p.tmux("send-keys", "-H", *["%02x" % b for b in seq])
                    # A pause keeps one string from running into the next.
                    time.sleep(0.15)
                p.tmux("send-keys", "q")
                self.assertEqual(self.exit_code(), 0)
                with open(keys) as f:
                    got = f.read().split()
                self.assertEqual(got, [str(c) for codes in named.values() for c in codes], term)
            self.close_panes()


class DemoTypes(DalvoTest):
    """The demo at 80 x 24 on each terminal type shows what it shows on
    xterm, frames' corners included, and the keypad's Enter chooses."""

    def screens(self, term):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "demo")
        if not os.path.exists(self.tree.path("data")):
            subprocess.run([script, "--setup", self.tree.root], check=True, stdout=subprocess.DEVNULL)
        p = self.start(size=(80, 24), env={"TERM": term, "QXDATA": self.tree.path("data"),
                                           "QXTEMP": self.tree.path("tmp")})
        menu = p.wait_for("Enter Selection")
        p.keys("M-F10")
        keyhelp = p.wait_for("To Continue")
        p.keys("KPEnter")
        p.wait_gone("To Continue")
        # The highlight stands on the first item: the keypad's Enter runs it.
        p.keys("KPEnter")
        ran = p.wait_for("Press Enter to continue")
        p.keys("KPEnter")
        p.wait_for("Enter Selection")
        p.keys("x")
        self.assertEqual(p.exit_code(), 0, term)
        return menu, keyhelp, ran

    def test_same_screens_as_xterm(self):
        menu, keyhelp, ran = self.screens("xterm")
        rows = keyhelp.split("\n")
        self.assertEqual(rows[23][79], "\u2518")
        self.assertIn("Show the date", ran)
        for term in ("vt100", "screen", "tmux-256color"):
            with self.subTest(term=term):
                m, k, r = self.screens(term)
                self.assertEqual(m, menu, term)
                self.assertEqual(k, keyhelp, term)
                self.assertIn("Show the date", r)
                self.assertIn("Loading Program For", r)
