#!/usr/bin/env python3
"""Writes binary fixtures for the rekton tests from a JSON description on stdin.

kinds:
  {"kind": "print", "pagelen": N, "long": bool, "skip": "text before the header",
   "records": [[page, line, "text"] | [page, line, "text", length]]}
      EBCDIC print file: header, then big-endian page/line records; a fourth
      item cuts the record to that many bytes; "hex" texts are raw bytes.
  {"kind": "fixed", "size": N, "records": ["text", ...], "short": "text"}
      fixed EBCDIC records blank-padded to N bytes, and an optional short last one.
  {"kind": "cp500table"}
      the expected translation table, as 512 hex digits.
"""
import json
import struct
import sys


def text_bytes(t):
    if isinstance(t, dict):
        return bytes.fromhex(t["hex"])
    return t.encode("cp500")


def print_file(desc):
    reclen = 215 if desc.get("long") else 150
    header = bytearray(" ".ljust(150).encode("cp500"))
    header[60:77] = bytes(17)
    struct.pack_into(">H", header, 73, desc["pagelen"])
    if desc.get("long"):
        header[80] = ord("M".encode("cp500"))
        header += " ".ljust(65).encode("cp500")
    out = bytearray(desc.get("skip", "").encode("ascii")) + header
    for rec in desc["records"]:
        body = struct.pack(">HHI", rec[0], rec[1], 0) + text_bytes(rec[2]).ljust(reclen - 8, b"\x40")
        out += body[: rec[3]] if len(rec) > 3 else body
    return bytes(out)


def fixed_records(desc):
    size = desc["size"]
    out = b"".join(t.encode("cp500").ljust(size, b"\x40") for t in desc["records"])
    return out + desc.get("short", "").encode("cp500")


def cp500table():
    table = []
    for b in range(256):
        if b < 0x40:
            table.append(b & 0x1F)
            continue
        c = ord(bytes([b]).decode("cp500"))
        table.append(c if 0x20 <= c <= 0x7E else ord("?"))
    # The departures from code page 500 that rekton makes.
    table[0x6A] = ord("|")
    table[0xFA] = ord("|")
    table[0xBB] = ord("?")
    return bytes(table).hex().encode("ascii")


def main():
    desc = json.load(sys.stdin)
    kinds = {"print": print_file, "fixed": fixed_records, "cp500table": lambda s: cp500table()}
    with open(sys.argv[1], "wb") as f:
        f.write(kinds[desc["kind"]](desc))


main()
