"""dalvo end to end: menus, items, submenus and leaving."""
import os
import re
import signal
import subprocess
import unittest

from harness import DALVO, DalvoTest, wait_file


def main_menu(tree, items, title="Main Menu", **extra):
    desc = {"title": title, "tag": "MAIN", "items": items}
    desc.update(extra)
    tree.menu("dzrmenu", desc)


def three_wrong_passwords(test, p, interrupted=False):
    """Three wrong passwords, each after a Ctrl-C when interrupted; error 22 is
    shown and answered."""
    for word in ["one", "two", "three"]:
        p.wait_for("Enter menu password")
        if interrupted:
            p.text(word)
            p.keys("C-c")
        p.text(word)
        p.keys("Enter")
    s = p.wait_for("Cannot execute menu")
    test.assertIn("Wrong password.", s)
    p.keys("Enter")


class Start(DalvoTest):
    def test_version_prints_and_touches_no_terminal(self):
        r = subprocess.run([DALVO, "-VERSION"], capture_output=True, text=True, timeout=10)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stdout, "dalvo 1.0\n")
        self.assertEqual(r.stderr, "")

    def test_no_arguments_loads_dzrmenu_and_x_exits_with_the_terminal_restored(self):
        main_menu(self.tree, [{"key": "A", "text": "Anything", "cmd": "true"}], title="The Top Menu")
        p = self.start(before="s1=$(stty -g);",
                       after='[ "$s1" = "$(stty -g)" ] && echo TERMINAL-RESTORED;')
        p.wait_for("The Top Menu")
        p.keys("x")
        self.assertEqual(p.exit_code(), 0)
        p.wait_for("TERMINAL-RESTORED")

    def test_missing_menu_reports_and_enter_answers(self):
        p = self.start("nosuch")
        s = p.wait_for("Cannot access menu.")
        self.assertIn("*** A System Error Has Occurred ***", s)
        self.assertIn("nosuch: No such file or directory", s)
        p.keys("Enter")
        self.assertEqual(p.exit_code(), 1, "a start without its first menu is a failed start")
        log = self.tree.read("err.log")
        for step in ["==========", "Cannot access menu.", "calling flushin()", "ringbell",
                     "calling showerr", "waiting for input"]:
            self.assertIn(step, log)

    @unittest.skipIf(os.path.exists("/zrpath"), "this machine has a /zrpath")
    def test_no_product_directory_is_a_failed_start(self):
        main_menu(self.tree, [{"key": "A", "text": "Anything", "cmd": "true"}])
        p = self.start(wrap=["env", "-u", "QXPROG"])
        p.wait_for("Cannot access menu.")
        p.keys("Enter")
        self.assertEqual(p.exit_code(), 1)

    def test_a_refused_first_menu_password_is_a_failed_start(self):
        self.tree.write("zr/lib/errmsg", "##022\nWrong password.\n")
        main_menu(self.tree, [{"key": "A", "text": "Anything", "cmd": "true"}], password="secret", descs=["a"])
        p = self.start()
        three_wrong_passwords(self, p)
        self.assertEqual(p.exit_code(), 1)

    def test_second_argument_chooses_once(self):
        main_menu(self.tree, [{"key": "B", "text": "Touch", "cmd": "touch %s" % self.tree.path("chosen")}])
        p = self.start("dzrmenu", "b")
        p.wait_for("Main Menu")
        self.assertTrue(os.path.exists(self.tree.path("chosen")))
        os.remove(self.tree.path("chosen"))
        p.wait_for("Enter Selection")
        self.assertFalse(os.path.exists(self.tree.path("chosen")), "the key is used only once")


class Items(DalvoTest):
    def test_item_key_in_either_case_runs_its_command(self):
        out = self.tree.path("out")
        main_menu(self.tree, [{"key": "A", "text": "Write", "cmd": "echo ran >> %s" % out}])
        p = self.start()
        p.wait_for("Main Menu")
        p.keys("a")
        p.wait_for("Enter Selection")
        p.keys("A")
        p.wait_for("Enter Selection")
        with open(out) as f:
            self.assertEqual(f.read(), "ran\nran\n")

    def test_the_menu_is_read_again_after_a_run(self):
        import json
        desc = {"title": "Changed Title", "tag": "MAIN",
                "items": [{"key": "A", "text": "Change", "cmd": "true"}]}
        self.tree.write("new.json", json.dumps(desc))
        cmd = "python3 %s %s %s" % (os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "fixtures",
                                                                  "menufile.py")),
                                    self.tree.path("new.json"), self.tree.path("zr/menus/dzrmenu"))
        main_menu(self.tree, [{"key": "A", "text": "Change", "cmd": "sh %s" % self.tree.write("c.sh", cmd)}],
                  title="Old Title")
        p = self.start()
        p.wait_for("Old Title")
        p.keys("a")
        p.wait_for("Changed Title")

    def test_a_script_in_the_menus_directory_runs_from_a_temporary_batch_file(self):
        self.tree.write("zr/menus/report.sh", 'echo "args:$1" > %s\necho "$0" >> %s\n'
                        % (self.tree.path("out"), self.tree.path("out")))
        main_menu(self.tree, [{"key": "S", "text": "Script", "cmd": "/zr/menus/report.sh one"}])
        p = self.start(env={"QXTEMP": self.tree.path()})
        p.wait_for("Main Menu")
        p.keys("s")
        p.wait_for("Enter Selection")
        lines = self.tree.read("out").splitlines()
        self.assertEqual(lines[0], "args:one")
        self.assertRegex(lines[1], r"\$\$ZR[0-9a-f]{4}\.bat$")
        self.assertFalse(os.path.exists(lines[1]), "the batch file is deleted after the run")

    def test_shell_item_at_the_top_ends_with_the_shells_code(self):
        main_menu(self.tree, [{"key": "Q", "text": "Quit through the shell", "cmd": "#exit 7"}])
        p = self.start()
        p.wait_for("Main Menu")
        p.keys("q")
        self.assertEqual(p.exit_code(), 7)

    def test_a_child_killed_by_a_signal_shows_the_exception_report(self):
        main_menu(self.tree, [{"key": "K", "text": "Crash", "cmd": "/bin/sh -c 'kill -SEGV $$'"}])
        p = self.start()
        p.wait_for("Main Menu")
        p.keys("k")
        s = p.wait_for("Press Enter:")
        self.assertIn("Exception error -11 in process failed", s)
        p.keys("Enter")
        p.wait_for("Enter Selection")

    def test_ctrl_c_during_a_child_leaves_dalvo_running(self):
        main_menu(self.tree, [{"key": "W", "text": "Wait", "cmd": "sleep 2"}])
        p = self.start()
        p.wait_for("Main Menu")
        p.keys("w")
        p.wait_for("Loading Program For")
        p.keys("C-c")
        s = p.wait_for("Press Enter:", timeout=15)
        self.assertIn("Exception error -2 in process failed", s, "the child died of the interrupt")
        p.keys("Enter")
        p.wait_for("Enter Selection")
        p.keys("x")
        self.assertEqual(p.exit_code(), 0)


class FileName(DalvoTest):
    def test_the_name_set_in_the_dialog_reaches_the_next_child(self):
        for name in ["cust", "orders"]:
            self.tree.write("data/zarnel/%s/map" % name, "x")
        out = self.tree.path("qxname")
        main_menu(self.tree, [{"key": "F", "text": "Set file", "cmd": "#"},
                              {"key": "E", "text": "Show it", "cmd": 'echo "[${QXNAME-unset}]" > %s' % out}])
        p = self.start(env={"QXDATA": self.tree.path("data")})
        p.wait_for("Main Menu")
        p.keys("f")
        p.wait_for("[NONE]")
        p.keys("Down", "Enter")
        p.wait_for("Current file name: cust")
        p.keys("e")
        p.wait_for("Enter Selection")
        self.assertEqual(self.tree.read("qxname"), "[cust]\n")
        p.keys("f")
        p.wait_for("[NONE]")
        p.keys("Up", "Enter")
        s = p.wait_for("Enter Selection")
        self.assertNotIn("Current file name", s)
        p.keys("e")
        p.wait_for("Enter Selection")
        self.assertEqual(self.tree.read("qxname"), "[unset]\n", "an empty name takes QXNAME away")

    def test_page_markers_without_borders_go_with_the_list(self):
        for n in range(120):
            self.tree.write("data/zarnel/d%03d/map" % n, "x")
        main_menu(self.tree, [{"key": "F", "text": "Set file", "cmd": "#"}])
        p = self.start(env={"QXDATA": self.tree.path("data"), "QXNOBOX": "ON"})
        p.wait_for("Main Menu")
        p.keys("f")
        p.wait_for("More>>")
        p.keys("NPage")
        rows = p.wait_for("<<More").splitlines()
        self.assertFalse(any("More>>" in r for r in rows), "the second page is the last")
        first = next(i for i, r in enumerate(rows) if re.search(r"\bd\d{3}\b", r))
        marker = next(i for i, r in enumerate(rows) if "<<More" in r)
        self.assertGreater(marker, first, "above the first row of names lies no window")
        p.keys("Escape")
        s = p.wait_for("Current file name")
        self.assertNotIn("<<More", s)
        self.assertNotIn("More>>", s)


class Levels(DalvoTest):
    def submenu(self, password=None):
        desc = {"title": "Sub Menu", "tag": "SUB", "items": [
            {"key": "S", "text": "Sub item", "cmd": "touch %s" % self.tree.path("sub-ran")},
            {"key": "T", "text": "Shell below the top", "cmd": "#touch %s" % self.tree.path("shell-ran")}]}
        if password:
            desc["password"] = password
            desc["descs"] = ["Runs the sub item"]
        self.tree.menu("sub", desc)
        main_menu(self.tree, [{"key": "B", "text": "Go down", "cmd": "!sub"}])

    def test_password_right_on_the_third_try(self):
        self.submenu("secret")
        p = self.start()
        p.wait_for("Main Menu")
        p.keys("b")
        p.wait_for("Enter menu password")
        for word in ["wrong", "again"]:
            p.text(word)
            p.keys("Enter")
            p.wait_for("Password Incorrect - try again")
        p.text("secret")
        p.keys("Enter")
        s = p.wait_for("Sub Menu")
        self.assertNotIn("secret", s)

    def test_three_wrong_passwords_give_error_22_and_the_parent_again(self):
        self.tree.write("zr/lib/errmsg", "##022\nWrong password.\n")
        self.submenu("secret")
        p = self.start()
        p.wait_for("Main Menu")
        self.three_wrong(p)

    def three_wrong(self, p, interrupted=False):
        """Three wrong passwords for the submenu: error 22 and the parent again."""
        p.keys("b")
        three_wrong_passwords(self, p, interrupted)
        p.wait_for("Main Menu")

    def test_ctrl_c_at_the_password_box_leaves_the_tries(self):
        """The top level ignores the break: the box comes back for the same try."""
        self.tree.write("zr/lib/errmsg", "##022\nWrong password.\n")
        self.submenu("secret")
        p = self.start()
        p.wait_for("Main Menu")
        p.keys("b")
        p.wait_for("Enter menu password")
        p.text("abc")
        p.keys("C-c", "C-c")
        s = p.wait_for("Enter menu password")
        self.assertNotIn("Cannot execute menu", s)
        self.assertNotIn("Password Incorrect", s, "no try was counted")
        p.text("secret")
        p.keys("Enter")
        p.wait_for("Sub Menu")
        p.keys("x")
        p.wait_for("Main Menu")
        self.three_wrong(p, interrupted=True)

    def test_ctrl_c_at_a_password_box_below_the_top_leaves_that_level(self):
        self.tree.menu("deep", {"title": "Deep Menu", "tag": "DEEP", "password": "secret", "descs": ["d"],
                                "items": [{"key": "D", "text": "Deep item", "cmd": "true"}]})
        self.tree.menu("sub", {"title": "Sub Menu", "tag": "SUB",
                               "items": [{"key": "E", "text": "Enter deep", "cmd": "!deep"}]})
        main_menu(self.tree, [{"key": "B", "text": "Go down", "cmd": "!sub"}])
        p = self.start()
        p.wait_for("Main Menu")
        p.keys("b")
        p.wait_for("Sub Menu")
        p.keys("e")
        p.wait_for("Enter menu password")
        p.text("abc")
        p.keys("C-c")
        s = p.wait_for("Sub Menu")
        self.assertNotIn("Cannot execute menu", s)
        self.assertFalse(os.path.exists(self.tree.path("err.log")), "no error report")
        p.keys("e")
        p.wait_for("Enter menu password")
        p.text("secret")
        p.keys("Enter")
        p.wait_for("Deep Menu")

    def test_x_and_the_shell_item_leave_a_level(self):
        self.submenu()
        p = self.start()
        p.wait_for("Main Menu")
        p.keys("b")
        p.wait_for("Sub Menu")
        p.keys("t")
        p.wait_for("Main Menu")
        self.assertTrue(os.path.exists(self.tree.path("shell-ran")))
        p.keys("b")
        p.wait_for("Sub Menu")
        p.keys("x")
        p.wait_for("Main Menu")

    def test_ctrl_c_at_the_top_is_ignored_without_from_menu(self):
        main_menu(self.tree, [{"key": "A", "text": "Item", "cmd": "true"}])
        p = self.start()
        p.wait_for("Main Menu")
        p.keys("C-c")
        p.keys("x")
        self.assertEqual(p.exit_code(), 0)
        self.assertEqual(p.screen().count("EXIT="), 1)

    def test_ctrl_c_at_the_top_ends_dalvo_with_from_menu(self):
        main_menu(self.tree, [{"key": "A", "text": "Item", "cmd": "true"}])
        p = self.start(env={"From_Menu": "1"})
        p.wait_for("Main Menu")
        p.keys("C-c")
        self.assertEqual(p.exit_code(), 0)

    def test_ctrl_c_below_the_top_leaves_the_level(self):
        self.submenu()
        p = self.start()
        p.wait_for("Main Menu")
        p.keys("b")
        p.wait_for("Sub Menu")
        p.keys("C-c")
        p.wait_for("Main Menu")


# Starts dalvo as a parent would that ignores SIGCHLD and blocks every signal.
HOSTILE_PARENT = ("python3", "-c", "import os, signal, sys\n"
                  "signal.signal(signal.SIGCHLD, signal.SIG_IGN)\n"
                  "signal.pthread_sigmask(signal.SIG_BLOCK, signal.valid_signals())\n"
                  "os.execv(sys.argv[1], sys.argv[1:])\n")


class Inherited(DalvoTest):
    """What a parent leaves behind survives exec; dalvo sets what it depends on."""

    def test_an_ignored_sigchld_and_blocked_signals(self):
        out = self.tree.path("out")
        main_menu(self.tree, [{"key": "A", "text": "Three", "cmd": "echo ran >> %s; exit 3" % out}])
        p = self.start(wrap=HOSTILE_PARENT)
        p.wait_for("Main Menu")
        p.keys("a")
        wait_file(out)
        s = p.wait_for("Enter Selection")
        self.assertEqual(self.tree.read("out"), "ran\n")
        self.assertNotIn("failed", s)
        self.assertNotIn("Press Enter", s)
        os.kill(p.dalvo_pid(), signal.SIGTERM)
        self.assertEqual(p.exit_code(), 143, "SIGTERM is no longer blocked")

    def test_sigterm_and_sighup_at_the_menu(self):
        main_menu(self.tree, [{"key": "A", "text": "Item", "cmd": "true"}])
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(sig=sig):
                p = self.start()
                p.wait_for("Main Menu")
                os.kill(p.dalvo_pid(), sig)
                self.assertEqual(p.exit_code(), 128 + sig)


class Demo(DalvoTest):
    """The sample product tree of the demo command."""

    def test_the_sample_menu_runs_its_items(self):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "demo")
        subprocess.run([script, "--setup", self.tree.root], check=True)
        p = self.start(env={"QXDATA": self.tree.path("data"), "QXTEMP": self.tree.path("tmp")})
        p.wait_for("Sample Shop Main Menu")
        p.keys("d")
        p.wait_for("Hello from perl\n")
        p.keys("Enter")
        p.keys("c")
        p.wait_for("Arguments: monthly")
        p.keys("Enter")
        p.keys("e")
        p.wait_for("Enter menu password")
        p.text("zarnel")
        p.keys("Enter")
        p.wait_for("Shell item (leaves this menu)")
        p.keys("s")
        p.wait_for("Sample Shop Main Menu")
        p.keys("s")
        self.assertEqual(p.exit_code(), 3)


if __name__ == "__main__":
    unittest.main()
