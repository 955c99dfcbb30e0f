"""scripts/demo and scripts/deps run by a real shell: --setup into
directories of every kind, the demo itself from a checkout whose path has a
blank, and what deps does without root. The scripts run
from a copy of the checkout in a temporary directory, so that nothing they
write can reach the source tree."""
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import DALVO, DalvoTest

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
ODD = "my shop's"  # a blank and a quote: each breaks an unquoted shell word


def checkout(root):
    """The parts of a checkout that scripts/demo reads, copied under root."""
    for rel in ("scripts/demo", "scripts/deps", "tests/fixtures", "demo"):
        src, dst = os.path.join(TOP, rel), os.path.join(root, rel)
        if os.path.isdir(src):
            shutil.copytree(src, dst, ignore=shutil.ignore_patterns("__pycache__"))
        else:
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            shutil.copy2(src, dst)
    return os.path.join(root, "scripts", "demo")


def snapshot(top):
    """Every file under top with its contents."""
    files = {}
    for d, _, names in os.walk(top):
        for n in names:
            p = os.path.join(d, n)
            with open(p, "rb") as f:
                files[os.path.relpath(p, top)] = f.read()
    return files


class Setup(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="dalvo-scripts-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.demo = checkout(os.path.join(self.root, "src"))
        self.sample = os.path.join(self.root, "src", "demo")

    def setup(self, target, cwd=None):
        return subprocess.run([self.demo, "--setup", target], cwd=cwd or self.root,
                              capture_output=True, text=True, timeout=60)

    def path(self, *rel):
        return os.path.join(self.root, *rel)

    def write(self, rel, text):
        os.makedirs(os.path.dirname(self.path(rel)), exist_ok=True)
        with open(self.path(rel), "w") as f:
            f.write(text)

    def test_a_directory_of_ones_own_is_refused_and_left_as_it_was(self):
        cases = {
            "shop": {"shop/orders.txt": "keep\n"},
            "own-config": {"own-config/zr/lib/config": "QXMONO=ON\n"},
            "checkout": {"checkout/.git/HEAD": "ref: refs/heads/main\n", "checkout/README.md": "x\n"},
        }
        for target, files in cases.items():
            with self.subTest(target=target):
                for rel, text in files.items():
                    self.write(rel, text)
                before = snapshot(self.path(target))
                r = self.setup(self.path(target))
                self.assertEqual(r.returncode, 1, r.stdout)
                self.assertIn("is not empty", r.stderr)
                self.assertEqual(r.stdout, "", "no settings for a tree that was not written")
                self.assertEqual(snapshot(self.path(target)), before)

    def test_an_earlier_sample_tree_gets_the_sample_again_and_keeps_the_rest(self):
        self.assertEqual(self.setup(self.path("shop")).returncode, 0)
        self.write("shop/orders.txt", "keep\n")
        self.write("shop/zr/menus/mine", "a menu of my own\n")
        self.write("shop/zr/lib/config", "changed\n")
        r = self.setup(self.path("shop"))
        self.assertEqual(r.returncode, 0, r.stderr)
        tree = snapshot(self.path("shop"))
        self.assertEqual(tree["orders.txt"], b"keep\n")
        self.assertEqual(tree["zr/menus/mine"], b"a menu of my own\n")
        with open(os.path.join(self.sample, "zr/lib/config"), "rb") as f:
            self.assertEqual(tree["zr/lib/config"], f.read())
        for name in ("dzrmenu", "tools"):
            self.assertIn("zr/menus/" + name, tree)

    def test_an_empty_directory_is_written(self):
        os.makedirs(self.path("empty", "zr", "lib"))
        r = self.setup(self.path("empty"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("zr/menus/dzrmenu", snapshot(self.path("empty")))

    def test_a_relative_dir_is_taken_from_where_the_user_stands(self):
        os.makedirs(self.path("elsewhere"))
        r = self.setup("shop", cwd=self.path("elsewhere"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(os.path.isfile(self.path("elsewhere", "shop", "zr", "menus", "dzrmenu")))
        self.assertFalse(os.path.exists(self.path("src", "shop")))
        self.assertIn("QXPROG=%s " % self.path("elsewhere", "shop"), r.stdout)

    def test_the_export_line_gives_the_paths_back_in_a_shell(self):
        r = self.setup(self.path(ODD, "tree"))
        self.assertEqual(r.returncode, 0, r.stderr)
        tree = self.path(ODD, "tree")
        self.assertTrue(os.path.isfile(os.path.join(tree, "zr", "menus", "dzrmenu")))
        shown = subprocess.run(["/bin/sh", "-c", 'eval "$1" && printf "%s\\n" "$QXPROG" "$QXDATA" "$QXTEMP" '
                                '"$QXERRORLOGFILE"', "sh", r.stdout], capture_output=True, text=True, check=True)
        self.assertEqual(shown.stdout.splitlines(),
                         [tree, tree + "/data", tree + "/tmp", tree + "/error.log"])


# Stands in for CMake: the configure step leaves a cache, the build step
# puts the tested dalvo where the demo's build would; each call's arguments
# go to the log one a line, so that a path split at its blank shows.
FAKE_CMAKE = """#!/bin/sh
printf '%s\\n' "$@" -- >> "$CMAKE_LOG"
case $1 in
  -S) mkdir -p "$4" && : > "$4/CMakeCache.txt" ;;
  --build) cp "$DALVO_BUILT" "$2/dalvo" ;;
esac
"""


class DemoRun(DalvoTest):
    def test_the_demo_runs_from_a_checkout_whose_path_has_a_blank(self):
        root = self.tree.path(ODD)
        demo = checkout(root)
        bin_dir = self.tree.path("bin")
        os.makedirs(bin_dir)
        with open(os.path.join(bin_dir, "cmake"), "w") as f:
            f.write(FAKE_CMAKE)
        os.chmod(os.path.join(bin_dir, "cmake"), 0o755)
        log = self.tree.path("cmake.log")
        p = self.start(program=demo, env={"PATH": bin_dir + ":" + os.environ["PATH"], "CMAKE_LOG": log,
                                          "DALVO_BUILT": os.path.abspath(DALVO)})
        p.wait_for("Sample Shop Main Menu")
        # A menu script: its batch copy goes to QXTEMP, under the blank.
        p.keys("c")
        p.wait_for("Arguments: monthly")
        p.keys("Enter")
        p.wait_for("Sample Shop Main Menu")
        p.keys("x")
        self.assertEqual(p.exit_code(), 0)
        with open(log) as f:
            args = f.read().splitlines()
        build = os.path.join(root, "build", "demo")
        self.assertEqual(args.count(build), 2, args)
        self.assertTrue(os.path.isfile(os.path.join(build, "..", "demo-tree", "zr", "menus", "dzrmenu")))


def write_program(path, text):
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + text)
    os.chmod(path, 0o755)


class Deps(unittest.TestCase):
    """scripts/deps as a user without root sees it, on a PATH of its own:
    perl is missing, apt-get and sudo only write down how they were called,
    and clang reports the runtime layout of an arm64 machine."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="dalvo-deps-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.bin = os.path.join(self.root, "bin")
        os.makedirs(self.bin)
        for name in ("cmake", "g++", "make", "python3", "env", "tmux", "infocmp", "expand", "lp", "lpstat"):
            real = shutil.which(name)
            if real:
                os.symlink(real, os.path.join(self.bin, name))
        self.log = os.path.join(self.root, "calls")
        write_program(os.path.join(self.bin, "id"), 'echo 1000\n')
        write_program(os.path.join(self.bin, "apt-get"), 'echo "apt-get $*" >> "$CALLS"\n')
        self.runtime = os.path.join(self.root, "clang", "lib", "aarch64-unknown-linux-gnu")
        os.makedirs(self.runtime)
        write_program(os.path.join(self.bin, "clang++"),
                      'case $1 in\n'
                      '  -print-libgcc-file-name) echo "%s/libclang_rt.builtins.a" ;;\n'
                      '  -print-file-name=*) echo "${1#*=}" ;;\n'
                      'esac\n' % self.runtime)

    def install_missing(self, mode=""):
        return subprocess.run(["/bin/bash", "-c", '. "$0" && dalvo_install_missing $1',
                               os.path.join(TOP, "scripts", "deps"), mode],
                              env={"PATH": self.bin, "CALLS": self.log}, capture_output=True, text=True,
                              timeout=60)

    def calls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return f.read().splitlines()

    def test_without_sudo_it_names_what_to_install_and_fails(self):
        r = self.install_missing()
        self.assertEqual(r.returncode, 1)
        self.assertIn("missing: perl; as root: apt-get install perl", r.stderr)
        self.assertEqual(self.calls(), [], "no package manager without root")

    def test_with_sudo_it_installs_through_sudo(self):
        write_program(os.path.join(self.bin, "sudo"), 'echo "sudo $*" >> "$CALLS"\nexec "$@"\n')
        r = self.install_missing()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(self.calls(), [
            "sudo apt-get update -qq", "apt-get update -qq",
            "sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq perl",
            "apt-get install -y -qq perl"])

    def test_the_fuzzer_runtime_is_found_where_the_compiler_puts_it(self):
        for present in (True, False):
            with self.subTest(present=present):
                lib = os.path.join(self.runtime, "libclang_rt.fuzzer.a")
                if present:
                    open(lib, "w").close()
                elif os.path.exists(lib):
                    os.remove(lib)
                r = self.install_missing("test")
                self.assertEqual(r.returncode, 1)
                self.assertEqual("libclang-rt-dev" in r.stderr, not present, r.stderr)


if __name__ == "__main__":
    unittest.main()
