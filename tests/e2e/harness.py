"""Runs dalvo in a tmux pane of 80 x 25 on a product tree of its own."""
import itertools
import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
MENUFILE = os.path.join(HERE, "..", "fixtures", "menufile.py")
DALVO = os.environ.get("DALVO", "dalvo")
# Each pane's tmux server has a name of its own, also after an earlier
# pane's object is gone and its id taken again.
PANE_NUMBERS = itertools.count()


class Tree:
    """A product tree in a temporary directory: PROG/zr/lib and PROG/zr/menus."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="dalvo-e2e-")
        os.makedirs(self.path("zr/lib"))
        os.makedirs(self.path("zr/menus"))

    def path(self, rel=""):
        return os.path.join(self.root, rel)

    def menu(self, name, desc):
        subprocess.run(["python3", MENUFILE, "-", self.path("zr/menus/" + name)],
                       input=json.dumps(desc).encode(), check=True)

    def write(self, rel, text):
        p = self.path(rel)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "w") as f:
            f.write(text)
        return p

    def read(self, rel):
        with open(self.path(rel)) as f:
            return f.read()

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Pane:
    """dalvo under a shell in a tmux session of its own server."""

    def __init__(self, tree, args=(), env=None, before="", after="", size=(80, 25), wrap=(), program=None):
        self.tree = tree
        self.socket = "dalvo-e2e-%d-%d" % (os.getpid(), next(PANE_NUMBERS))
        environment = {"QXPROG": tree.root, "QXCONFIG": tree.path("zr/lib/config"),
                       "QXERRORLOGFILE": tree.path("err.log"), "TERM": "xterm"}
        environment.update(env or {})
        exports = " ".join("%s=%s" % (k, shquote(v)) for k, v in environment.items())
        argv = " ".join(shquote(a) for a in args)
        # wrap: a program that starts dalvo in its place (exec), as a parent of its own would;
        # program: what runs instead of dalvo (a script that starts it).
        launcher = " ".join(shquote(a) for a in wrap)
        # The wrapping shell shares dalvo's process group: it must outlive a Ctrl-C.
        script = ("trap '' INT; %s export %s; %s %s %s; echo EXIT=$?; %s sleep 600"
                  % (before, exports, launcher, shquote(program or DALVO), argv, after))
        self.tmux("new-session", "-d", "-x", str(size[0]), "-y", str(size[1]), "sh", "-c", script)

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null"] + list(args),
                              capture_output=True, text=True, check=check)

    def screen(self):
        return self.tmux("capture-pane", "-p").stdout

    def keys(self, *keys):
        for k in keys:
            self.tmux("send-keys", k)
            time.sleep(0.15)

    def text(self, s):
        self.tmux("send-keys", "-l", s)
        time.sleep(0.15)

    def wait_for(self, text, timeout=10.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            s = self.screen()
            if text in s:
                return s
            time.sleep(0.1)
        raise AssertionError("%r did not show; the screen was:\n%s" % (text, self.screen()))

    def wait_gone(self, text, timeout=10.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            s = self.screen()
            if text not in s:
                return s
            time.sleep(0.1)
        raise AssertionError("%r did not go; the screen was:\n%s" % (text, self.screen()))

    def exit_code(self, timeout=10.0):
        s = self.wait_for("EXIT=", timeout)
        return int(s.split("EXIT=")[1].split()[0])

    def dalvo_pid(self):
        """dalvo, the child of the pane's shell."""
        shell = self.tmux("display-message", "-p", "#{pane_pid}").stdout.strip()
        with open("/proc/%s/task/%s/children" % (shell, shell)) as f:
            return int(f.read().split()[0])

    def close(self):
        self.tmux("kill-server", check=False)


def wait_file(path, timeout=10.0):
    deadline = time.time() + timeout
    while not os.path.exists(path):
        if time.time() > deadline:
            raise AssertionError("%s did not appear" % path)
        time.sleep(0.1)


def wait_ended(pid, timeout=10.0):
    """Waits until the process has gone (it is no child of ours)."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        try:
            with open("/proc/%d/stat" % pid) as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    return
        except FileNotFoundError:
            return
        time.sleep(0.1)
    raise AssertionError("process %d did not end" % pid)


def shquote(s):
    return "'" + str(s).replace("'", "'\\''") + "'"


class DalvoTest(unittest.TestCase):
    """A fresh tree for every test, and the panes closed at its end."""

    def setUp(self):
        self.tree = Tree()
        self.panes = []
        self.addCleanup(self.cleanup)

    def cleanup(self):
        for p in self.panes:
            p.close()
        self.tree.remove()

    def start(self, *args, **kw):
        p = Pane(self.tree, args, **kw)
        self.panes.append(p)
        return p
