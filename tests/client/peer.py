"""A client peer for the link tests: decodes what dalvo writes with struct
(big-endian) and answers as a scenario says.

Usage: peer.py FD SCENARIO [KEY...]
Prints one line per message read: the type, the header fields and the
payload words, then the record area in hex. Scenarios:
  listen  only read until the end of the stream
  keys    answer the first blocking MISC_CMD 1 with KEY_INPUT of the KEYs
  mouse   answer it with a MOUSE_EVENT (kind 1, button 2, row 5, column 9)
  bye     answer it with SHUTDOWN of the first KEY (no code word without one)
  hangup  close the link instead of answering
A test that goes wrong never hangs: the peer gives up after 20 seconds.
"""
import os
import signal
import struct
import sys

from wire import message

MARK = b"\xff\xfezrinit\xfe\xff"


def read_exact(f, n):
    data = b""
    while len(data) < n:
        chunk = f.read(n - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def main():
    signal.alarm(20)
    fd, scenario, args = int(sys.argv[1]), sys.argv[2], [int(a, 0) for a in sys.argv[3:]]
    rd = os.fdopen(fd, "rb", buffering=0)
    wr = os.fdopen(os.dup(fd), "wb", buffering=0)
    answered = False
    while True:
        head = read_exact(rd, 2)
        if head is None:
            break
        if head == MARK[:2]:
            rest = read_exact(rd, 8)
            print("MARK" if head + rest == MARK else "BADMARK")
            continue
        head += read_exact(rd, 18)
        cid, mtype, fmt, area, reclen, flags, paylen, reserved = struct.unpack(">HHHHHHII", head)
        payload = read_exact(rd, paylen) or b""
        records = read_exact(rd, area) or b""
        words = list(struct.unpack(">%dH" % (paylen // 2), payload[: paylen // 2 * 2]))
        print("T%d id=%d fmt=%d area=%d reclen=%d flags=%d res=%d w=%s r=%s"
              % (mtype, cid, fmt, area, reclen, flags, reserved, words, records.hex()))
        sys.stdout.flush()
        if mtype == 36 and words[:2] == [1, 1] and not answered:
            answered = True
            if scenario == "keys":
                wr.write(message(5, [len(args), 0] + args))
            elif scenario == "mouse":
                wr.write(message(19, [1, 0, 2, 0, 5, 9, 0, 0]))
            elif scenario == "hangup":
                rd.close()
                wr.close()
                return
            elif scenario == "bye":
                wr.write(message(2, args[:1]))


main()
