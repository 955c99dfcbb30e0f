"""dalvo and the terminal: leaving it clean, repaints, sizes, the terminal's
description and the locale's character set."""
import re
import time

from harness import DalvoTest


def main_menu(tree):
    tree.menu("dzrmenu", {"title": "Terminal Menu", "tag": "MAIN",
                          "items": [{"key": "A", "text": "Anything", "cmd": "true"}]})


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
        p = self.start(size=(40, 20))
        self.assertEqual(p.exit_code(), 1)
        lines = [l.rstrip() for l in p.screen().splitlines()]
        text = " ".join(l for l in lines[:lines.index(next(l for l in lines if "EXIT=" in l))] if l)
        self.assertEqual(text, "Cannot initialize program: The terminal is 40 x 20; dalvo needs "
                               "at least 80 columns and 24 rows.")
        self.assertTrue(all(len(l) <= 40 for l in lines))


class Description(DalvoTest):
    def test_dumb_terminal_is_refused(self):
        main_menu(self.tree)
        p = self.start(env={"TERM": "dumb"})
        self.assertEqual(p.exit_code(), 1)
        self.assertIn('"dumb" cannot place the cursor', " ".join(p.screen().split()))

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
