"""dalvo end to end: its own waits around an item run, the reports raised
while an item is prepared, breaks in the item dialogs, the command forms
that name their program with backslashes or begin with '+', the console
title around a child and a break typed while a child runs."""
import os
import signal
import time
import unittest

from harness import DalvoTest, wait_ended, wait_file
from test_terminal import rows_of

PAUSE = "Press Enter to continue:"


def main_menu(tree, items, title="Main Menu"):
    tree.menu("dzrmenu", {"title": title, "tag": "MAIN", "items": items})


def seen(pane):
    """The pane's cells as they look: a blank's colour is its background
    (its foreground under reverse video); an erased and a written blank
    differ only in the foreground, which does not show."""
    rows = rows_of(pane.tmux("capture-pane", "-p", "-e", "-N").stdout)
    return [[(ch, (attrs[0] if attrs[3] else attrs[1]) if ch == " " else attrs) for ch, attrs in row]
            for row in rows]


class Pauses(DalvoTest):
    """The pause after an '@' item and the failure report, after a program
    run directly and after a line for the shell."""

    def setUp(self):
        super().setUp()
        self.leaked = self.tree.path("leaked")
        self.runs = self.tree.path("runs")
        self.items = [
            {"key": "D", "text": "Direct", "cmd": "@/bin/sh -c 'echo direct-out; echo >> %s'" % self.runs},
            {"key": "S", "text": "Shell", "cmd": "@echo shell-out; echo >> %s" % self.runs},
            {"key": "K", "text": "Crash", "cmd": "/bin/sh -c 'echo >> %s; kill -SEGV $$'" % self.runs},
            {"key": "A", "text": "Leak", "cmd": "touch %s" % self.leaked},
        ]
        main_menu(self.tree, self.items)

    def waits(self):
        # (item key, the wait's text, a text the run printed before it)
        return [("d", PAUSE, "direct-out"), ("s", PAUSE, "shell-out"), ("k", "Press Enter:", "failed")]

    def run_count(self):
        return self.tree.read("runs").count("\n") if os.path.exists(self.runs) else 0

    def test_x_ends_the_wait_and_no_key_typed_there_reaches_the_menu(self):
        p = self.start()
        p.wait_for("Main Menu")
        for n, (key, wait, shown) in enumerate(self.waits(), 1):
            with self.subTest(item=key):
                p.keys(key)
                s = p.wait_for(wait)
                self.assertIn(shown, s, "the run's output stays on the screen during the wait")
                # 'X' ends nothing; 'a' and Enter-less keys are the wait's, not the menu's.
                p.keys("X", "a")
                p.keys("x")
                p.wait_for("Enter Selection")
                p.wait_gone(wait)
                self.assertEqual(self.run_count(), n, "the item ran once")
        p.keys("x")
        self.assertEqual(p.exit_code(), 0)
        self.assertFalse(os.path.exists(self.leaked), "a key typed at a wait ran a menu item")

    def test_enter_ends_the_wait_without_running_the_item_again(self):
        p = self.start()
        p.wait_for("Main Menu")
        for n, (key, wait, _) in enumerate(self.waits(), 1):
            with self.subTest(item=key):
                p.keys(key)
                p.wait_for(wait)
                p.keys("Enter")
                p.wait_for("Enter Selection")
        p.keys("x")
        self.assertEqual(p.exit_code(), 0)
        self.assertEqual(self.run_count(), 3)

    def test_key_help_at_a_wait_covers_the_runs_output_whole(self):
        # A program that fills every row, then the wait: the key help drawn
        # there must look as the same help does after Ctrl-L repaints all.
        fill = self.tree.write("fill.sh", "".join(
            "echo FILL%02d-%s\n" % (n, "abcdefghij" * 7) for n in range(30)) + '[ "$1" ] && kill -SEGV $$\n')
        main_menu(self.tree, [{"key": "P", "text": "Pause", "cmd": "@/bin/sh %s" % fill},
                              {"key": "R", "text": "Report", "cmd": "/bin/sh %s crash" % fill}])
        p = self.start(size=(80, 24))
        p.wait_for("Main Menu")
        for key, wait in [("p", PAUSE), ("r", "Press Enter:")]:
            with self.subTest(item=key):
                p.keys(key)
                self.assertIn("FILL29", p.wait_for(wait), "the run's output shows during the wait")
                p.keys("M-F10")
                p.wait_for("key functions")
                covered = seen(p)
                p.keys("C-l")
                p.wait_gone("ghij")
                redrawn = seen(p)
                p.keys("Enter")
                p.wait_gone("key functions")
                p.keys("Enter")
                p.wait_for("Enter Selection")
                self.assertFalse(any("ghij" in "".join(ch for ch, _ in row) for row in covered),
                                 "the run's output shows through")
                self.assertEqual(covered, redrawn, "the key help differs from its repaint")
        p.keys("x")
        self.assertEqual(p.exit_code(), 0)

    def test_ctrl_c_ends_the_wait_and_dalvo_goes_on(self):
        for env in [{}, {"From_Menu": "1"}]:
            p = self.start(env=env)
            p.wait_for("Main Menu")
            for key, wait, _ in self.waits():
                with self.subTest(item=key, env=env):
                    p.keys(key)
                    p.wait_for(wait)
                    p.keys("C-c")
                    s = p.wait_for("Enter Selection")
                    self.assertNotIn("EXIT=", s)
            p.keys("x")
            self.assertEqual(p.exit_code(), 0)


class Ends(DalvoTest):
    """SIGTERM and SIGHUP at a wait of an item run end dalvo in order, and
    the batch copy of a menu script goes with it."""

    def test_no_batch_copy_is_left_behind(self):
        self.tree.write("zr/menus/pause.sh", "echo in-script\n")
        self.tree.write("zr/menus/crash.sh", "kill -SEGV $$\n")
        main_menu(self.tree, [{"key": "P", "text": "Pause", "cmd": "@/zr/menus/pause.sh"},
                              {"key": "C", "text": "Crash", "cmd": "/zr/menus/crash.sh"}])
        cases = [("p", PAUSE, signal.SIGHUP), ("p", PAUSE, None), ("c", "Press Enter:", signal.SIGTERM)]
        for n, (key, wait, sig) in enumerate(cases):
            with self.subTest(wait=wait, sig=sig or "terminal closed"):
                tmp = self.tree.path("tmp%d" % n)
                os.makedirs(tmp)
                p = self.start(env={"QXTEMP": tmp})
                p.wait_for("Main Menu")
                p.keys(key)
                p.wait_for(wait)
                self.assertEqual(len(os.listdir(tmp)), 1, "the copy is there while the item runs")
                pid = p.dalvo_pid()
                if sig:
                    os.kill(pid, sig)
                    self.assertEqual(p.exit_code(), 128 + sig)
                else:
                    p.close()
                    wait_ended(pid)
                self.assertEqual(os.listdir(tmp), [])


class Reports(DalvoTest):
    """Error reports raised while an item is prepared are answered and the
    menu comes back."""

    def test_missing_script_and_overlong_line_are_answered_with_enter(self):
        main_menu(self.tree, [{"key": "M", "text": "Missing script", "cmd": "/zr/menus/nosuch arg"},
                              {"key": "L", "text": "Long line", "cmd": "+LONGPFX+true"},
                              {"key": "T", "text": "Touch", "cmd": "touch %s" % self.tree.path("after")}])
        prefix = "p" * 260
        p = self.start(env={"QXTEMP": self.tree.path(), "LONGPFX": prefix})
        p.wait_for("Main Menu")
        cases = [("m", "Cannot create temp batch file", self.tree.path("zr/menus/nosuch")),
                 ("l", "Command line too long", prefix[:60])]
        for key, message, named in cases:
            with self.subTest(message=message):
                p.keys(key)
                s = p.wait_for(message)
                self.assertIn(named, s.replace("\n", ""), "the report names what failed")
                self.assertNotIn("Loading Program For", s, "nothing ran")
                p.keys("Enter")
                p.wait_for("Enter Selection")
        p.keys("t")
        p.wait_for("Enter Selection")
        self.assertTrue(os.path.exists(self.tree.path("after")), "the menu reads keys again")
        p.keys("x")
        self.assertEqual(p.exit_code(), 0)

    def test_a_verbose_post_print_command_shows_until_a_key(self):
        # The hardcopy of a report goes to a file, and the post-print
        # command's lines and prompt stay until the operator has read them.
        main_menu(self.tree, [{"key": "M", "text": "Missing script", "cmd": "/zr/menus/nosuch"}])
        self.tree.write("zr/lib/default.prt", "#d\n")
        hardcopy = self.tree.path("hardcopy.txt")
        p = self.start(env={"QXTEMP": self.tree.path(), "QXPRT": hardcopy,
                            "QXPOSTPRINT": "@echo POST-PRINT-OUTPUT"})
        p.wait_for("Main Menu")
        p.keys("m")
        p.wait_for("Hardcopy")
        p.keys("h")
        s = p.wait_for("Press any key to continue . . .")
        for shown in ["QXPOSTPRINT:", "cmdline: echo POST-PRINT-OUTPUT '%s'" % hardcopy,
                      "POST-PRINT-OUTPUT %s" % hardcopy, "exitvalue: 0"]:
            self.assertIn(shown, s)
        self.assertIn("Cannot create temp batch file", self.tree.read("hardcopy.txt"))
        p.keys("z")
        s = p.wait_gone("Press any key to continue")
        self.assertIn("Cannot create temp batch file", s, "the report comes back whole")
        p.keys("Enter")
        p.wait_for("Enter Selection")
        p.keys("x")
        self.assertEqual(p.exit_code(), 0)


    def test_a_hardcopy_on_the_screen_keeps_a_wrapped_line_whole_and_ends_at_once(self):
        # The report's file line is longer than the screen and is printed on
        # the bottom row: it wraps onto the next row, below the screen nothing.
        script = "s" * 60 + ".sh"
        main_menu(self.tree, [{"key": "M", "text": "Missing script", "cmd": "/zr/menus/" + script}])
        self.tree.write("zr/lib/default.prt", "#d\n")
        p = self.start(env={"QXTEMP": self.tree.path(), "QXPRT": "SCREEN"})
        p.wait_for("Main Menu")
        p.keys("m")
        p.wait_for("Hardcopy")
        p.keys("h")
        s = p.wait_for("Press any key to continue")
        rows = s.split("\n")
        self.assertIn("End", rows[23], "the first pause is the last: no page is ejected")
        self.assertEqual(rows[24].strip(), "", "nothing on the terminal's 25th row")
        path = self.tree.path("zr/menus/" + script)
        self.assertTrue(any((a + b).startswith(path + ":") for a, b in zip(rows, rows[1:])),
                        "the wrapped line is whole:\n" + s)
        p.keys("z")
        p.wait_gone("Press any key to continue")
        p.keys("Enter")
        p.wait_for("Enter Selection")
        p.keys("x")
        self.assertEqual(p.exit_code(), 0)


class Dialogs(DalvoTest):
    """A break in the run-a-menu or the set-file-name dialog ends the dialog
    and leaves the menu level as it was."""

    def test_ctrl_c_in_either_dialog_returns_to_that_levels_menu(self):
        self.tree.menu("sub", {"title": "Sub Menu", "tag": "SUB", "items": [
            {"key": "R", "text": "Run a menu", "cmd": "!"},
            {"key": "F", "text": "Set file", "cmd": "#"}]})
        main_menu(self.tree, [{"key": "B", "text": "Go down", "cmd": "!sub"},
                              {"key": "R", "text": "Run a menu", "cmd": "!"},
                              {"key": "F", "text": "Set file", "cmd": "#"}])
        cases = [("R", "R U N   A   U S E R   M E N U"), ("F", "S E T / C H A N G E   F I L E N A M E")]
        for env in [{}, {"From_Menu": "1"}]:
            self.tree.write("data/zarnel/cust/map", "x")
            p = self.start(env=dict(env, QXDATA=self.tree.path("data")))
            p.wait_for("Main Menu")
            for menu, down in [("Main Menu", []), ("Sub Menu", ["b"])]:
                p.keys(*down)
                p.wait_for(menu)
                for key, header in cases:
                    with self.subTest(env=env, menu=menu, dialog=key):
                        p.keys(key.lower())
                        p.wait_for(header)
                        p.keys("C-c")
                        s = p.wait_for("Enter Selection")
                        self.assertIn(menu, s)
                        self.assertNotIn("EXIT=", s)
            p.keys("x")
            p.wait_for("Main Menu")
            p.keys("x")
            self.assertEqual(p.exit_code(), 0)


class Commands(DalvoTest):
    """Programs and scripts named with backslashes, and a '+' command
    without its closing '+'."""

    def record(self, rel, out):
        path = self.tree.write(rel, '#!/bin/sh\nprintf "%%s|" "${0##*/}" "$@" > %s\n' % out)
        os.chmod(path, 0o755)
        return path

    def test_backslash_paths_run(self):
        out = self.tree.path("out")
        self.record("zr/bin/tool", out)
        self.tree.write("zr/menus/script", 'printf "script|%%s|" "$@" > %s\n' % out)
        main_menu(self.tree, [{"key": "S", "text": "Script", "cmd": "\\zr\\menus\\script one"},
                              {"key": "P", "text": "Program", "cmd": "\\qx\\bin\\tool a\\b"},
                              {"key": "D", "text": "Direct", "cmd": "%s two" % self.tree.path("zr/bin/tool")
                               .replace("/", "\\")}])
        p = self.start(env={"QXTEMP": self.tree.path()})
        p.wait_for("Main Menu")
        for key, want in [("s", "script|one|"), ("p", "tool|a\\b|"), ("d", "tool|two|")]:
            with self.subTest(item=key):
                if os.path.exists(out):
                    os.remove(out)
                p.keys(key)
                p.wait_for("Enter Selection")
                p.wait_gone("Loading Program For")
                self.assertEqual(self.tree.read("out"), want)
        p.keys("x")
        self.assertEqual(p.exit_code(), 0)

    def test_plus_without_its_closing_plus_is_the_command(self):
        out = self.tree.path("out")
        self.record("bin/+abc", out)
        main_menu(self.tree, [{"key": "P", "text": "Plus", "cmd": "+abc cmd x"},
                              {"key": "Q", "text": "Plus at the top", "cmd": "#+abc end; exit 4"}])
        p = self.start(env={"PATH": self.tree.path("bin") + ":" + os.environ["PATH"]})
        p.wait_for("Main Menu")
        p.keys("p")
        p.wait_for("Enter Selection")
        p.wait_gone("Loading Program For")
        self.assertEqual(self.tree.read("out"), "+abc|cmd|x|")
        p.keys("q")
        self.assertEqual(p.exit_code(), 4)
        self.assertEqual(self.tree.read("out"), "+abc|end|")


if __name__ == "__main__":
    unittest.main()


class Titles(DalvoTest):
    """A child that sets its own console title leaves the title dalvo found
    once it ends, also when dalvo ends at a signal while the child runs; tmux
    shows the title as the pane's title."""

    def title(self, p):
        return p.tmux("display", "-p", "#{pane_title}").stdout.strip()

    def wait_title(self, p, want):
        for _ in range(100):
            if self.title(p) == want:
                return
            time.sleep(0.1)
        self.assertEqual(self.title(p), want)

    def test_child_title_is_put_back(self):
        set_title = "printf '\\033]2;CHILD-TITLE\\007'"
        main_menu(self.tree, [{"key": "T", "text": "Titled", "cmd": "%s; sleep 1" % set_title},
                              {"key": "W", "text": "Waits", "cmd": "%s; sleep 60" % set_title}])
        p = self.start(before="printf '\\033]2;PARENT-TITLE\\007';")
        p.wait_for("Main Menu")
        self.wait_title(p, "PARENT-TITLE")
        p.keys("t")
        self.wait_title(p, "CHILD-TITLE")
        p.wait_for("Enter Selection")
        self.wait_title(p, "PARENT-TITLE")
        p.keys("w")
        self.wait_title(p, "CHILD-TITLE")
        os.kill(p.dalvo_pid(), signal.SIGTERM)
        self.assertEqual(p.exit_code(), 128 + signal.SIGTERM)
        self.wait_title(p, "PARENT-TITLE")


class Breaks(DalvoTest):
    """A Ctrl-C typed while an item's program runs reaches the program and
    stays pending for dalvo: at the next key wait a submenu is left, the top
    menu stays, and dalvo goes on."""

    def setUp(self):
        super().setUp()
        items = [{"key": "I", "text": "Ignores", "cmd": "trap '' INT; echo CHILD-RUNS; sleep 2"},
                 {"key": "H", "text": "Handles", "cmd": "trap 'exit 0' INT; echo CHILD-RUNS; while :; do sleep 0.1; done"},
                 {"key": "D", "text": "Dies", "cmd": "echo CHILD-RUNS; sleep 30"}]
        self.tree.menu("sub", {"title": "Sub Menu", "tag": "SUB", "items": items})
        main_menu(self.tree, [{"key": "B", "text": "Go down", "cmd": "!sub"}] + items)

    def interrupt(self, p, key):
        p.keys(key)
        p.wait_for("CHILD-RUNS")
        p.keys("C-c")
        if key == "d":
            s = p.wait_for("Press Enter:")
            self.assertIn("Exception error -2 in process", s)
            # The report waits for its key: the break does not take it.
            time.sleep(0.5)
            self.assertIn("Press Enter:", p.screen())
            p.keys("Enter")

    def test_break_during_a_child_leaves_the_submenu(self):
        p = self.start()
        p.wait_for("Main Menu")
        for key in "ihd":
            with self.subTest(item=key):
                p.keys("b")
                p.wait_for("Sub Menu")
                self.interrupt(p, key)
                s = p.wait_for("Main Menu")
                self.assertNotIn("Sub Menu", s)
                self.assertNotIn("EXIT=", s)
        p.keys("x")
        self.assertEqual(p.exit_code(), 0)

    def test_break_during_a_child_at_the_top_menu_ends_nothing(self):
        p = self.start()
        p.wait_for("Main Menu")
        for key in "ihd":
            with self.subTest(item=key):
                self.interrupt(p, key)
                s = p.wait_for("Enter Selection")
                self.assertIn("Main Menu", s)
                self.assertNotIn("EXIT=", s)
        # The menu reads keys as before.
        p.keys("b")
        p.wait_for("Sub Menu")
        p.keys("x")
        p.wait_for("Main Menu")
        p.keys("x")
        self.assertEqual(p.exit_code(), 0)


class Leftovers(DalvoTest):
    """A child that leaves the terminal in modes that cursor moves, cell
    writes or key reports depend on: the menu after it and after moving the
    highlight is the menu before it, and tmux, the terminal, is back in the
    modes it had before. Ctrl-L puts the screen's modes back as well, when
    something else left them while dalvo waited."""

    MODES = ("origin_flag", "insert_flag", "scroll_region_upper", "scroll_region_lower",
             "mouse_any_flag", "mouse_button_flag", "mouse_standard_flag", "wrap_flag",
             "keypad_cursor_flag", "keypad_flag")
    ORIGIN = r"\033[5;20r\033[?6h"
    # (what the child leaves set, its printf text, whether the screen depends on it)
    CHILDREN = [("origin mode in a scroll region", ORIGIN, True),
                ("a scroll region", r"\033[5;20r", True),
                ("insert mode", r"\033[4h", True),
                ("mouse reports", r"\033[?1000h\033[?1003h", False)]

    def menu(self, seq):
        """The child first, so that the highlight starts on it; then a pause
        after a plain child and one after this child."""
        main_menu(self.tree, [{"key": "C", "text": "Child", "cmd": "printf '%s'; touch %s" % (seq, self.ran)},
                              {"key": "P", "text": "Pause", "cmd": "@true"},
                              {"key": "Q", "text": "Pause after the child", "cmd": "@printf '%s'" % seq}])

    def look(self, p):
        """The rows' text, their cells (padded with erased blanks), the
        cursor and the terminal's modes."""
        cells = [row + [(" ", None)] * (80 - len(row)) for row in seen(p)[:25]]
        fmt = ",".join("#{%s}" % m for m in ("cursor_x", "cursor_y") + self.MODES)
        return ["".join(ch for ch, _ in row) for row in cells], cells, p.tmux("display", "-p", fmt).stdout.strip()

    def assert_back(self, p, want, when):
        """The pane shows want once it has settled."""
        for _ in range(50):
            now = self.look(p)
            if now == want:
                return
            time.sleep(0.1)
        self.assertEqual(now[0], want[0], when)
        self.assertEqual(now[2], want[2], when + ": the cursor and the modes " + ",".join(self.MODES))
        self.assertEqual(now[1], want[1], when + ": the colours")

    def there_and_back(self, p, before, when):
        """Down moves the highlight away, Up brings it back."""
        p.keys("Down")
        for _ in range(50):
            if self.look(p)[0] != before[0]:
                break
            time.sleep(0.1)
        p.keys("Up")
        self.assert_back(p, before, when + " and moving the highlight")

    def write_over(self, p, seq):
        """Writes on the pane's terminal as a program beside dalvo would."""
        tty = p.tmux("display", "-p", "#{pane_tty}").stdout.strip()
        with open(tty, "w") as t:
            t.write("\033[3;5HFOREIGN-TEXT" + seq.replace(r"\033", "\033"))
        p.wait_for("FOREIGN-TEXT")

    def pause_row(self, p, key):
        """The row the pause shows on, and its text."""
        p.keys(key)
        rows = p.wait_for(PAUSE).split("\n")
        p.keys("Enter")
        p.wait_gone(PAUSE)
        return next((i, r.rstrip()) for i, r in enumerate(rows) if PAUSE in r)

    def test_the_menu_comes_back_whole(self):
        self.ran = self.tree.path("ran")
        for term in ("xterm", "vt100", "tmux-256color"):
            for what, seq, screen_mode in self.CHILDREN:
                with self.subTest(term=term, child=what):
                    self.menu(seq)
                    p = self.start(env={"TERM": term})
                    p.wait_for("Enter Selection")
                    before = self.look(p)
                    p.keys("Enter")
                    wait_file(self.ran)
                    os.remove(self.ran)
                    self.assert_back(p, before, "after the child")
                    self.there_and_back(p, before, "after the child")
                    self.write_over(p, seq if screen_mode else "")
                    p.keys("C-l")
                    self.assert_back(p, before, "after Ctrl-L")
                    self.there_and_back(p, before, "after Ctrl-L")
                    if screen_mode:
                        self.assertEqual(self.pause_row(p, "q"), self.pause_row(p, "p"), "the pause")
                    p.keys("x")
                    self.assertEqual(p.exit_code(), 0)
