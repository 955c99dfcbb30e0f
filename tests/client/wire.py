"""Frames client messages as a client sends them, with struct (big-endian).

Usage: wire.py CASE...
Each CASE is a JSON list of messages; the output is one line per CASE, the
hex of its messages back to back. A message is an object with "type", and
optionally "words" (16-bit payload words), "raw" (hex bytes after the
words), "fill" (that many bytes 0xA5 after those), "records" (the record
area as text) and "reclen".
"""
import json
import struct
import sys


def message(mtype, words, records=b"", reclen=0, raw=b""):
    payload = struct.pack(">%dH" % len(words), *words) + raw
    return struct.pack(">HHHHHHII", 0, mtype, 1, len(records), reclen, 0, len(payload), 0) + payload + records


def frame(m):
    raw = bytes.fromhex(m.get("raw", "")) + b"\xa5" * m.get("fill", 0)
    return message(m["type"], m.get("words", []), m.get("records", "").encode("cp437"), m.get("reclen", 0), raw)


if __name__ == "__main__":
    for case in sys.argv[1:]:
        print(b"".join(frame(m) for m in json.loads(case)).hex())
