"""dalvo end to end, driven by a graphical client of our own over the link."""
import fcntl
import os
import queue
import signal
import struct
import subprocess
import sys
import termios
import threading
import time
import unittest

from harness import DALVO, DalvoTest, wait_file

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "client"))
from wire import message  # noqa: E402

MARK = b"\xff\xfezrinit\xfe\xff"
INIT, SHUTDOWN, SCREEN_UPDATE, KEY_INPUT, POPUP_INIT, MENU_INIT = 1, 2, 3, 5, 6, 8
FIELD_LAYOUT, FIELD_ENTER, FIELD_LEAVE, SELECT_INIT, CHILD_RUN, SELECT_RESULT, MISC_CMD = 10, 12, 13, 17, 20, 21, 36
ROW_CLEAR = 40
BRKY = 32766
TICKS = os.sysconf("SC_CLK_TCK")


class Msg:
    def __init__(self, mtype, words, records, reclen):
        self.type, self.words, self.records, self.reclen = mtype, words, records, reclen

    def rows(self):
        """The record area cut into its records, trailing blanks removed."""
        n = self.reclen
        return [self.records[i:i + n].decode("cp437").rstrip() for i in range(0, len(self.records), n)] if n else []

    def __repr__(self):
        return "T%d w=%s r=%r" % (self.type, self.words[:12], self.records[:60])


class Client:
    """dalvo started with a link to us: two pipes of its own, or its standard handles."""

    def __init__(self, tree, args=(), env=None, std=False, reading=True):
        environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "QXPROG": tree.root,
                       "QXCONFIG": tree.path("zr/lib/config"), "QXERRORLOGFILE": tree.path("err.log"),
                       "TERM": "xterm", "QXSERVERSOCKET": "1"}
        environment.update({k: v for k, v in os.environ.items() if k.startswith(("ASAN_", "UBSAN_"))})
        environment.update(env or {})
        self.out = open(tree.path("stdout"), "wb")
        if std:
            self.proc = subprocess.Popen([DALVO] + list(args), env=environment, stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, stderr=self.out)
            self.rd, self.wr = self.proc.stdout.fileno(), self.proc.stdin.fileno()
        else:
            to_r, self.wr = os.pipe()
            self.rd, from_w = os.pipe()
            if not reading:
                # A client that reads nothing: the smallest pipe fills at once.
                fcntl.fcntl(from_w, fcntl.F_SETPIPE_SZ, 4096)
            environment.update(QXSERVERSTDIN=str(to_r), QXSERVERSTDOUT=str(from_w))
            self.proc = subprocess.Popen([DALVO] + list(args), env=environment, pass_fds=(to_r, from_w),
                                         stdin=subprocess.DEVNULL, stdout=self.out, stderr=self.out)
            os.close(to_r)
            os.close(from_w)
        self.std = std
        self.inbox = queue.Queue()
        self.seen = []
        self.reader = threading.Thread(target=self.read_all, daemon=True)
        if reading:
            self.reader.start()

    def read_exact(self, n):
        data = b""
        while len(data) < n:
            try:
                chunk = os.read(self.rd, n - len(data))
            except OSError:
                chunk = b""
            if not chunk:
                return None
            data += chunk
        return data

    def read_all(self):
        while True:
            head = self.read_exact(2)
            if head is None:
                break
            if head == MARK[:2]:
                rest = self.read_exact(8)
                self.inbox.put("MARK" if rest is not None and head + rest == MARK else "BADMARK")
                continue
            rest = self.read_exact(18)
            if rest is None:
                self.inbox.put("CUT")
                break
            _, mtype, _, area, reclen, _, paylen, _ = struct.unpack(">HHHHHHII", head + rest)
            payload = self.read_exact(paylen) if paylen else b""
            records = self.read_exact(area) if area else b""
            if payload is None or records is None:
                self.inbox.put("CUT")
                break
            words = list(struct.unpack(">%dH" % (paylen // 2), payload[:paylen // 2 * 2]))
            self.inbox.put(Msg(mtype, words, records, reclen))
        self.inbox.put(None)

    def next(self, timeout=15):
        try:
            item = self.inbox.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError("dalvo sent nothing more; it sent %r" % self.seen[-8:])
        self.seen.append(item)
        return item

    def expect(self, mtype, where=lambda m: True, timeout=15):
        """The next message of that type that fits, passing over the others."""
        while True:
            m = self.next(timeout)
            if m is None:
                raise AssertionError("the link ended before message type %d; dalvo sent %r" % (mtype, self.seen[-8:]))
            if isinstance(m, Msg) and m.type == mtype and where(m):
                return m

    def key_wait(self):
        """dalvo announces that it blocks until a key comes."""
        return self.expect(MISC_CMD, lambda m: m.words[:2] == [1, 1])

    def send(self, mtype, words, records=b"", reclen=0):
        self.raw(message(mtype, words, records, reclen))

    def raw(self, data):
        os.write(self.wr, data)

    def keys(self, *keys):
        self.send(KEY_INPUT, [len(keys), 0] + [k if isinstance(k, int) else ord(k) for k in keys])

    def menu(self, title):
        m = self.expect(MENU_INIT, lambda m: m.rows()[:1] == [title])
        self.key_wait()
        return m

    def hang_up(self):
        """Our sending end closed: dalvo reads the end of the stream. We go on reading."""
        if self.std:
            self.proc.stdin.close()
        else:
            os.close(self.wr)
        self.wr = None

    def cpu_ticks(self):
        with open("/proc/%d/stat" % self.proc.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])

    def exit_code(self, timeout=15):
        return self.proc.wait(timeout)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.reader.is_alive():
            self.reader.join(5)
        if self.std:
            for f in (self.proc.stdin, self.proc.stdout):
                f.close()
        else:
            for fd in (self.rd, self.wr):
                if fd is not None:
                    os.close(fd)
        self.out.close()


def kill_quietly(pid):
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


class Grid:
    """The client's screen as it replays what dalvo sends: INIT gives the
    normal attribute, ROW_CLEAR blanks rows with it, SCREEN_UPDATE writes
    literal cells and runs and leaves skipped cells alone."""

    def __init__(self):
        self.normal = 7
        self.cells = [(" ", 7)] * (24 * 80)

    def replay(self, messages):
        for m in messages:
            if not isinstance(m, Msg):
                continue
            w = m.words
            if m.type == INIT:
                self.normal = w[3]
            elif m.type == ROW_CLEAR:
                col = w[1]
                for row in range(w[0], min(w[0] + w[2], 24)):
                    for c in range(col, 80):
                        self.cells[row * 80 + c] = (" ", self.normal)
                    col = 0
            elif m.type == SCREEN_UPDATE:
                self.update(w[0] * 80 + w[1], w[4:])
        return self

    def update(self, cell, entries):
        i = 0
        while i + 1 < len(entries):
            if entries[i] == 0xFFFD:
                cell += entries[i + 1]
            elif entries[i] == 0xFFFE:
                for _ in range(entries[i + 1]):
                    self.cells[cell] = (chr(entries[i + 2]), entries[i + 3])
                    cell += 1
                i += 2
            else:
                self.cells[cell] = (chr(entries[i]), entries[i + 1])
                cell += 1
            i += 2

    def row(self, r):
        return "".join(c for c, _ in self.cells[r * 80:(r + 1) * 80]).rstrip()


def main_menu(tree, items, title="Main Menu", **extra):
    desc = {"title": title, "tag": "MAIN", "items": items}
    desc.update(extra)
    tree.menu("dzrmenu", desc)


class ClientTest(DalvoTest):
    def attach(self, *args, **kw):
        c = Client(self.tree, args, **kw)
        self.addCleanup(c.close)
        return c

    def assertIdle(self, c, what):
        """Blocked, not spinning: little CPU over a second and a half of waiting."""
        before = c.cpu_ticks()
        time.sleep(1.5)
        used = (c.cpu_ticks() - before) / TICKS
        self.assertLess(used, 0.3, "%s: %.2f s of CPU while waiting" % (what, used))

    def assertEnds(self, c, code):
        self.assertEqual(c.exit_code(), code)
        bye = c.expect(SHUTDOWN)
        self.assertEqual(bye.words, [code], "the last message tells the client the code")

    def select_answer(self, c, name, prompt):
        """Answers the next list with the entry of that name; the list's names."""
        sel = c.expect(SELECT_INIT)
        names = [n.strip() for n in sel.rows()]
        self.assertEqual(names[0], prompt)
        c.send(SELECT_RESULT, [1, 0, names.index(name)], name.encode("cp437"), len(name))
        return names[1:]


class Link(ClientTest):
    def test_start_menu_item_run_and_shutdown_over_two_pipes(self):
        out = self.tree.path("ran")
        main_menu(self.tree, [{"key": "A", "text": "Run it", "cmd": "echo ran > %s" % out},
                              {"key": "B", "text": "Other", "cmd": "true"}])
        c = self.attach()
        self.assertEqual(c.next(), "MARK", "the resync mark comes first")
        init = c.next()
        self.assertEqual((init.type, init.words[:3]), (INIT, [1, 24, 80]))
        m = c.menu("Main Menu")
        self.assertEqual(m.rows(), ["Main Menu", "MAIN", "ARun it", "BOther"])
        self.assertIdle(c, "at the menu")
        c.keys("a")
        c.expect(CHILD_RUN)
        self.assertEqual(c.next(), "MARK", "the mark follows the child")
        self.assertEqual(self.tree.read("ran"), "ran\n", "the child had ended before the mark")
        c.menu("Main Menu")
        c.send(SHUTDOWN, [9])
        self.assertEnds(c, 9)

    def test_the_standard_handles_carry_the_link(self):
        main_menu(self.tree, [{"key": "A", "text": "Item", "cmd": "true"}])
        c = self.attach(std=True)
        self.assertEqual(c.next(), "MARK")
        self.assertEqual(c.next().type, INIT)
        c.menu("Main Menu")
        c.keys("x")
        self.assertEnds(c, 0)
        self.assertIsNone(c.next(), "nothing after SHUTDOWN")

    def test_the_error_report_rings_the_clients_bell(self):
        c = self.attach("nosuch")
        c.expect(POPUP_INIT, lambda m: m.words[:4] == [0, 0, 24, 80])
        bell = c.expect(MISC_CMD, lambda m: m.words[0] == 2)
        self.assertEqual(bell.words, [2, 0, 0, 0, 0, 0])
        c.key_wait()
        c.keys(13)
        self.assertEnds(c, 1)  # no first menu: a failed start

    def test_shutdown_codes_keep_their_meaning(self):
        main_menu(self.tree, [{"key": "A", "text": "Item", "cmd": "true"}])
        for sent, code in [(0, 0), (7, 7), (255, 255), (256, 255), (300, 255), (65535, 255)]:
            with self.subTest(sent=sent):
                c = self.attach()
                c.menu("Main Menu")
                c.send(SHUTDOWN, [sent])
                self.assertEnds(c, code)


class Dialogs(ClientTest):
    def test_the_run_a_menu_list_enters_the_chosen_menu(self):
        self.tree.menu("sub", {"title": "Sub Menu", "tag": "SUB", "items": [{"key": "S", "text": "S", "cmd": "true"}]})
        main_menu(self.tree, [{"key": "R", "text": "Run a menu", "cmd": "!"}])
        c = self.attach()
        c.menu("Main Menu")
        c.keys("r")
        sel = c.expect(SELECT_INIT)
        names = sel.rows()
        self.assertEqual(names[0], "Enter Menu Name:")
        self.assertEqual(sorted(names[1:]), ["dzrmenu", "sub"])
        self.assertIdle(c, "the list waiting for its answer")
        self.assertEqual([m.type for m in c.seen if isinstance(m, Msg)].count(SELECT_INIT), 1,
                         "the list goes out once")
        c.send(SELECT_RESULT, [1, 0, names.index("sub")], b"sub", 3)
        c.menu("Sub Menu")
        c.keys("x")
        c.menu("Main Menu")

    def file_name_client(self, env=None):
        """dalvo over the data files cust and orders and the plain file
        README, with the set-file-name item F and an item E that shows QXNAME."""
        for name in ["cust", "orders"]:
            self.tree.write("data/zarnel/%s/map" % name, "x")
        self.tree.write("data/zarnel/README", "not a data file\n")
        out = self.tree.path("qxname")
        main_menu(self.tree, [{"key": "F", "text": "Set file", "cmd": "#"},
                              {"key": "E", "text": "Show it", "cmd": 'echo "[${QXNAME-unset}]" > %s' % out}])
        return self.attach(env=dict(env or {}, QXDATA=self.tree.path("data")))

    def shown_name(self, c):
        c.menu("Main Menu")
        c.keys("e")
        c.expect(CHILD_RUN)
        self.assertEqual(c.next(), "MARK")
        return self.tree.read("qxname")

    def test_the_file_name_dialog_sets_qxname_and_a_cancel_keeps_it(self):
        c = self.file_name_client()
        c.menu("Main Menu")
        c.keys("f")
        names = self.select_answer(c, "cust", "Enter File Name:")
        self.assertIn("orders", names)
        self.assertEqual(self.shown_name(c), "[cust]\n")

        c.menu("Main Menu")
        c.keys("f")
        c.expect(SELECT_INIT)
        c.keys(BRKY)
        self.assertEqual(self.shown_name(c), "[cust]\n", "a cancelled dialog leaves the name")

        c.menu("Main Menu")
        c.keys("f")
        self.select_answer(c, "[NONE]", "Enter File Name:")
        self.assertEqual(self.shown_name(c), "[unset]\n", "no name takes QXNAME away")

    def test_qxdirfilter_keeps_only_the_data_directories(self):
        for setting, names in [("YES", ["[NONE]", "cust", "orders"]), ("NO", ["[NONE]", "cust", "orders", "README"])]:
            with self.subTest(QXDIRFILTER=setting):
                c = self.file_name_client({"QXDIRFILTER": setting})
                c.menu("Main Menu")
                c.keys("f")
                listed = [n.strip() for n in c.expect(SELECT_INIT).rows()]
                self.assertEqual(listed[1:], names)

    def test_the_password_box_through_field_leave(self):
        self.tree.menu("sub", {"title": "Sub Menu", "tag": "SUB", "password": "secret", "descs": ["The item"],
                               "items": [{"key": "S", "text": "S", "cmd": "true"}]})
        main_menu(self.tree, [{"key": "B", "text": "Go down", "cmd": "!sub"}])
        c = self.attach()
        c.menu("Main Menu")
        c.keys("b")
        for word in ["wrong", "secret"]:
            layout = c.expect(FIELD_LAYOUT, lambda m: m.words[1] == 1)
            self.assertEqual(layout.words[0], 1)
            self.assertEqual(layout.words[9] & 0x400, 0x400, "the field is hidden")
            enter = c.expect(FIELD_ENTER)
            self.assertEqual(enter.words[2], 16)
            self.assertEqual(enter.records, b" " * 16, "the field starts empty")
            c.send(FIELD_LEAVE, [0, 13, 0, 0, 0, 0, 0, 0, 0], word.encode(), len(word))
            self.assertEqual(c.expect(FIELD_LAYOUT).words[1], 2, "the layout is withdrawn")
        c.menu("Sub Menu")
        sent = b"".join(m.records + struct.pack(">%dH" % len(m.words), *m.words)
                        for m in c.seen if isinstance(m, Msg))
        self.assertNotIn(b"secret", sent)


    def test_a_reply_shorter_than_its_record_is_read_no_further(self):
        """The name comes from the chosen entry; under the sanitizer build no
        byte behind the message is read."""
        c = self.file_name_client()
        c.menu("Main Menu")
        c.keys("f")
        names = [n.strip() for n in c.expect(SELECT_INIT).rows()]
        c.send(SELECT_RESULT, [1, 0, names.index("orders")], b"or", 40)
        self.assertEqual(self.shown_name(c), "[orders]\n")
        c.menu("Main Menu")
        c.keys("x")
        self.assertEnds(c, 0)

    def test_row_clear_keeps_the_clients_screen_in_step(self):
        """Each menu cycle clears the screen and draws the file name on row 0
        again: the client that blanks rows on ROW_CLEAR still shows it."""
        self.tree.menu("sub", {"title": "Sub Menu", "tag": "SUB", "items": [{"key": "S", "text": "S", "cmd": "!"}]})
        main_menu(self.tree, [{"key": "B", "text": "Go down", "cmd": "!sub"}])
        c = self.attach(env={"ZRCLIENT_FEATURE": "1", "QXNAME": "cust"})
        shown = "Current file name: cust"
        for title, key in [("Main Menu", "b"), ("Sub Menu", "x"), ("Main Menu", "b"), ("Sub Menu", "x"),
                           ("Main Menu", None)]:
            c.menu(title)
            self.assertEqual(Grid().replay(c.seen).row(0), shown, "at the %s" % title)
            if key:
                c.keys(key)
        self.assertIn(ROW_CLEAR, [m.type for m in c.seen if isinstance(m, Msg)], "the client was sent ROW_CLEAR")
        c.keys("x")
        self.assertEnds(c, 0)


class Ends(ClientTest):
    def test_a_hang_up_at_the_menu_ends_with_254(self):
        main_menu(self.tree, [{"key": "A", "text": "Item", "cmd": "true"}])
        for std in (False, True):
            with self.subTest(std=std):
                c = self.attach(std=std)
                c.menu("Main Menu")
                c.hang_up()
                self.assertEnds(c, 254)

    def test_a_hang_up_during_a_child_ends_with_254_after_it(self):
        done = self.tree.path("done")
        main_menu(self.tree, [{"key": "W", "text": "Wait", "cmd": "sleep 3; touch %s" % done}])
        c = self.attach()
        c.menu("Main Menu")
        c.keys("w")
        c.expect(CHILD_RUN)
        c.hang_up()
        self.assertIdle(c, "waiting for the child with the link gone")
        self.assertEqual(c.exit_code(), 254)
        self.assertTrue(os.path.exists(done), "the child ran to its end")

    def test_sigterm_and_sighup_end_with_shutdown(self):
        """At the key wait (the link's read) and at a child's end."""
        pidfile = self.tree.path("child")
        script = self.tree.write("wait.sh", "echo $$ > %s.new; mv %s.new %s; exec sleep 60\n" % ((pidfile,) * 3))
        main_menu(self.tree, [{"key": "W", "text": "Wait", "cmd": "/bin/sh " + script}])
        for sig in (signal.SIGTERM, signal.SIGHUP):
            for at_child in (False, True):
                with self.subTest(sig=sig, at_child=at_child):
                    c = self.attach()
                    c.menu("Main Menu")
                    if at_child:
                        c.keys("w")
                        c.expect(CHILD_RUN)
                        wait_file(pidfile)
                        self.addCleanup(kill_quietly, int(self.tree.read("child")))
                        os.remove(pidfile)
                    c.proc.send_signal(sig)
                    self.assertEnds(c, 128 + sig)

    def test_a_client_that_reads_nothing_cannot_hold_the_end(self):
        """dalvo blocked writing to a full link: SIGTERM still ends it."""
        main_menu(self.tree, [{"key": "A", "text": "Item", "cmd": "true"}])
        c = self.attach(reading=False)
        for _ in range(200):
            c.keys("q")  # each answered by a key wait message: more than the link holds
        held, last = 0, -1
        while held < 3:
            time.sleep(0.2)
            now = self.waiting(c.rd)
            held, last = (held + 1, now) if now == last else (0, now)
        self.assertGreater(last, 4096 - 64, "the link is full and dalvo waits to write")
        c.proc.send_signal(signal.SIGTERM)
        self.assertEqual(c.exit_code(), 128 + signal.SIGTERM)

    @staticmethod
    def waiting(fd):
        """The bytes the link holds that we have not read."""
        return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0]

    def test_malformed_messages_are_survived(self):
        main_menu(self.tree, [{"key": "A", "text": "Item", "cmd": "true"}])
        c = self.attach()
        c.menu("Main Menu")
        split = message(KEY_INPUT, [1, 0, ord("q")])
        c.raw(split[:7])
        time.sleep(0.3)
        c.raw(split[7:])
        c.key_wait()
        c.raw(message(99, [1, 2, 3], b"junk", 4))
        c.raw(struct.pack(">HHHHHHII", 0, KEY_INPUT, 1, 0, 0, 0, 2, 0) + struct.pack(">H", 40))
        c.send(KEY_INPUT, [100, 0, ord("z")])
        c.send(SELECT_RESULT, [7, 0, 1])
        c.send(FIELD_LEAVE, [0])
        c.send(MENU_INIT, [1, 2], b"x" * 10, 5)
        c.keys("q")
        c.key_wait()
        self.assertIsNone(c.proc.poll(), "still running")
        c.send(SHUTDOWN, [])
        self.assertEnds(c, 255)

    def test_a_huge_length_breaks_the_link_without_memory(self):
        main_menu(self.tree, [{"key": "A", "text": "Item", "cmd": "true"}])
        for paylen, area in [(0xFFFFFFF0, 0), (0x7FFFFFFF, 0xFFFF), (1 << 20, 0)]:
            with self.subTest(paylen=paylen):
                c = self.attach()
                c.menu("Main Menu")
                c.raw(struct.pack(">HHHHHHII", 0, KEY_INPUT, 1, area, 1, 0, paylen, 0))
                self.assertEnds(c, 254)

    def test_a_cut_header_then_a_hang_up(self):
        main_menu(self.tree, [{"key": "A", "text": "Item", "cmd": "true"}])
        c = self.attach()
        c.menu("Main Menu")
        c.raw(message(KEY_INPUT, [1, 0, ord("a")])[:11])
        self.assertIdle(c, "half a header")
        c.hang_up()
        self.assertEqual(c.exit_code(), 254)


if __name__ == "__main__":
    unittest.main()
