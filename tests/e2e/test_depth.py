"""dalvo end to end: submenus nested to the deepest level and one past it."""
import time

from harness import DalvoTest

MAX_DEPTH = 63


class Depth(DalvoTest):
    def setUp(self):
        super().setUp()
        # Deep enters itself again: each D goes one level further down.
        self.tree.menu("dzrmenu", {"title": "Main Menu", "tag": "MAIN",
                                   "items": [{"key": "D", "text": "Down", "cmd": "!deep"}]})
        self.tree.menu("deep", {"title": "Deep Menu", "tag": "DEEP",
                                "items": [{"key": "D", "text": "Further down", "cmd": "!deep"},
                                          {"key": "R", "text": "Replace", "cmd": "!#other"}]})
        self.tree.menu("other", {"title": "Other Menu", "tag": "OTHER",
                                 "items": [{"key": "D", "text": "Down", "cmd": "!deep"}]})

    def down(self, p, levels):
        for _ in range(levels):
            p.text("d")
            p.wait_for("Deep Menu")

    def test_one_level_past_the_deepest_shows_the_report_and_waits_for_enter(self):
        p = self.start()
        p.wait_for("Main Menu")
        self.down(p, MAX_DEPTH)
        p.text("d")
        s = p.wait_for("Menus nested too deep.")
        rows = s.split("\n")
        self.assertEqual(rows[0].rstrip(), "Menus nested too deep.  Maximum depth is 63.")
        self.assertIn("Press", rows[3])
        self.assertIn("To Continue", rows[3])
        self.assertNotIn("Deep Menu", s, "the screen was cleared first")
        # Only Enter answers: X would else leave a level.
        p.text("x")
        time.sleep(0.5)
        self.assertIn("Menus nested too deep.", p.screen())
        p.keys("Enter")
        p.wait_for("Deep Menu")
        # Replacing the current menu needs no further level.
        p.text("r")
        p.wait_for("Other Menu")
        self.assertNotIn("nested too deep", p.screen())
        # The report pushed nothing: 63 levels to leave, the last one back to the top.
        for _ in range(MAX_DEPTH - 1):
            p.text("x")
            p.wait_for("Deep Menu")
        p.text("x")
        p.wait_for("Main Menu")
        p.text("x")
        self.assertEqual(p.exit_code(), 0)
