#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets: valid inputs of each format.

usage: mkseeds.py CORPUSDIR

Each target's seeds go to CORPUSDIR/TARGET/seed-N. Inputs that once made a
target fail are kept beside them under other names and are not written here.
"""
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "fixtures")


def keymap(*entries):
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "k")
        subprocess.run([sys.executable, os.path.join(FIXTURES, "keymap.py"), out, *entries], check=True)
        return open(out, "rb").read()


def menu(desc):
    with tempfile.TemporaryDirectory() as d:
        src, out = os.path.join(d, "desc.json"), os.path.join(d, "m")
        with open(src, "w") as f:
            f.write(desc)
        subprocess.run([sys.executable, os.path.join(FIXTURES, "menufile.py"), src, out], check=True)
        return open(out, "rb").read()


def colfile(upper_nul=0):
    ident = list(range(256))
    upper = ident[:]
    lower = ident[:]
    for c in range(ord("a"), ord("z") + 1):
        upper[c] = c - 32
        lower[c - 32] = c
    upper[0] = upper_nul
    return bytes(ident) + bytes(upper) + bytes(lower) + b"\x80\x8e\x00"


def client(mtype, words, records=b"", reclen=0):
    payload = struct.pack(">%dH" % len(words), *words)
    return struct.pack(">HHHHHHII", 0, mtype, 1, len(records), reclen, 0, len(payload), 0) + payload + records


SEEDS = {
    "config": [b"QXMONO = ON\nTextNormal=0x1F\n# a comment\nQXCONSOLEWIDTH=80\r\nQXFUZZ\n",
               b"ZRKEYTAB=std\nQXERRKEY = 017\nCOMSPEC=/bin/sh"],
    "zrpath": [b"/opt/prog/\r\n/srv/data/\r\ncust\r\n", b"C\nD\n"],
    "colfile": [colfile(), colfile(0) + b"extra"],
    "errmsg": [b"##001\nNo such file.\n##072\nThe file is too short.\n$$001\nClass one.\n^^002\nSystem.\n",
               b"##999\r\nLast\r\n"],
    "keymap": [keymap("264,0x3B00,F1"), keymap("258,0x3C00,        ", "264,0x3D00,Ctl X", "13,0x4000,ABCDEFGH")],
    "keystr": [b"[ESC ]abc\\[[F1  ]", b"[ENTR]x[PGDN]\\\\", b"[zz"],
    "keydec": [b"\x00\x1b[A\x1b[1;5C\x1bOP\x1b[15~\x7f", b"\x01\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<64;3;3M",
               b"\x14\xc3\xa9a\x1bx\x1b", b"\x05\x1b[200~"],
    "markup": [b"\\R Arrows \\R\\KZ\\G0\\x41", b"\\{:[ENTR]:Continue} \\{H::Hardcopy}\tend", b"@Yes@ @No@ \\KQ\\{}"],
    "helpfile": [b"## TOPIC Main\nFirst line of help.\n@@@ first second\n# a comment\nSecond page.\n"
                 b"##(3,5,10,40) OTHER\nBoxed help.\n",
                 b"##(2,12) TOPIC\r\nOne\r\nTwo\r\n@@@ two\r\n##(1,1,25,80,1) Main\r\nWhole screen\r\n"],
    "edits": [b":a comment\r\nZIP:{*}\r\nPH: ** \r\nG:\"G\"\r\n", b"AB:<\"(\">\"123\"<\")\">\nNUM:!-!*\nX:\"X\"-\"Y\"\n"],
    "entries": [b"12:30:15", b"31/12/1999", b"-123.45", b"1999-12-31", b"  7.5", b"mary o'neil mcdonald iii"],
    "menufile": [menu('{"title": "Main Menu", "tag": "TAG1", "items": [{"key": "a", "text": "Alpha", '
                      '"cmd": "echo alpha"}, {"key": "B", "text": "Beta", "cmd": "!sub"}], '
                      '"descs": ["first", "second"], "password": "pw"}'),
                 menu('{"title": "Plain", "items": [{"key": "x", "text": "Leave", "cmd": "#"}]}')],
    "prtcodes": [b"#Test printer\nG:40\nL:066\n1:0:\\1B\"E\"\n2:0:\\1B\"F\"\n9:0:<%\"fuzz.bin\">\n41:1:=\n",
                 b"#Other\n#second comment\nP:1\nW:132\n12:0:\\0C\n40:1:-\n"],
    "prtdesc": [b"1:Bold on\n2:Bold off\n12:Reset\n40:Line\n",
                b"3:\r\n9999:Last code\r\n0:none\n10001:too high\nno colon\n 5 : spaced :two\n"
                + b"7:" + b"N" * 100 + b"\n12"],
    "client": [client(1, [1, 2, 3]), client(7, [2, 65, 66]) + client(9, [0, 1], b"record", 6)],
    "rekton": [b"-F 66\nfirst line\nsecond line\n\fnext form\n", b"-2 20 2\n 1heading\n0double\n-triple\n+over\n",
               b"-8\n206 @10000\nreport line\n"],
    "rptconv": [b"1 2\nABCDEFGHpage one\nABCDEFGHmore\n\fABCDEFGHpage two\n", b"2\nTLxxxxxxtitle\nYYxxxxxxrow\n"],
}


def main(top):
    for name, seeds in SEEDS.items():
        d = os.path.join(top, name)
        os.makedirs(d, exist_ok=True)
        for i, data in enumerate(seeds, 1):
            with open(os.path.join(d, "seed-%d" % i), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
