#!/usr/bin/env python3
"""Screens as cells, and two of them compared cell by cell.

  cells.py from-ansi < CAPTURE > NAME.cells   (tmux capture-pane -e -p)
  cells.py compare EXPECTED.cells ACTUAL.cells TITLE

A .cells file has a line a row: the row's text, a tab, and the DOS colour
attribute of each cell in two hex digits (text colour in the low nibble,
background above), as console-snap reads them from a Windows console.
Blank cells compare by their background alone: a blank shows no text
colour. compare exits 1 and shows the rows that differ."""
import re
import sys

ANSI_TO_DOS = [0, 4, 2, 6, 1, 5, 3, 7]  # red and blue swap


def from_ansi(text, width):
    rows = []
    # tmux sends only what changes from one cell to the next, across the
    # ends of rows too.
    fg, bg, bold = 7, 0, False
    for line in text.split("\n")[:-1] if text.endswith("\n") else text.split("\n"):
        chars, attrs = [], []
        for token in re.split(r"(\x1b\[[0-9;]*m)", line):
            if token.startswith("\x1b["):
                codes = [int(c) if c else 0 for c in token[2:-1].split(";")]
                i = 0
                while i < len(codes):
                    c = codes[i]
                    if c == 0:
                        fg, bg, bold = 7, 0, False
                    elif c == 1:
                        bold = True
                    elif c == 22:
                        bold = False
                    elif 30 <= c <= 37:
                        fg = ANSI_TO_DOS[c - 30]
                    elif c == 39:
                        fg = 7
                    elif 40 <= c <= 47:
                        bg = ANSI_TO_DOS[c - 40]
                    elif c == 49:
                        bg = 0
                    elif 90 <= c <= 97:
                        fg = 8 + ANSI_TO_DOS[c - 90]
                    elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
                        n = codes[i + 2]
                        dos = ANSI_TO_DOS[n & 7] + (8 if 8 <= n < 16 else 0)
                        if c == 38:
                            fg = dos
                        else:
                            bg = dos & 7
                        i += 2
                    i += 1
                continue
            for ch in token:
                chars.append(ch)
                attrs.append((fg | (8 if bold and fg < 8 else 0)) | bg << 4)
        chars += [" "] * (width - len(chars))
        attrs += [attrs[-1] & 0xF0 if attrs else 0x07] * (width - len(attrs))
        rows.append("".join(chars[:width]) + "\t" + "".join("%02x" % a for a in attrs[:width]))
    return rows


def read(path):
    with open(path, encoding="utf-8") as f:
        rows = []
        for line in f.read().split("\n"):
            if "\t" in line:
                text, attrs = line.split("\t")
                rows.append((text, [int(attrs[i:i + 2], 16) for i in range(0, len(attrs), 2)]))
        return rows


def same(a_ch, a_attr, b_ch, b_attr):
    if a_ch == " " and b_ch == " ":
        return (a_attr & 0x70) == (b_attr & 0x70)
    return a_ch == b_ch and a_attr == b_attr


def compare(expected_path, actual_path, title):
    expected, actual = read(expected_path), read(actual_path)
    bad = []
    for r in range(max(len(expected), len(actual))):
        e = expected[r] if r < len(expected) else ("", [])
        a = actual[r] if r < len(actual) else ("", [])
        width = max(len(e[0]), len(a[0]))
        cells = [c for c in range(width)
                 if not same(e[0][c] if c < len(e[0]) else " ", e[1][c] if c < len(e[1]) else 7,
                             a[0][c] if c < len(a[0]) else " ", a[1][c] if c < len(a[1]) else 7)]
        if cells:
            c = cells[0]
            bad.append("row %d, %d cells from column %d: expected %r (%s), got %r (%s)" % (
                r + 1, len(cells), c + 1, e[0][c:c + 12], " ".join("%02x" % x for x in e[1][c:c + 4]),
                a[0][c:c + 12], " ".join("%02x" % x for x in a[1][c:c + 4])))
    if bad:
        print("FAIL: %s: %d rows differ from the Linux screen" % (title, len(bad)))
        for line in bad[:10]:
            print("  " + line)
        return 1
    print("ok: %s: %d rows equal, cell for cell" % (title, max(len(expected), len(actual))))
    return 0


if __name__ == "__main__":
    if sys.argv[1] == "from-ansi":
        print("\n".join(from_ansi(sys.stdin.read(), int(sys.argv[2]) if len(sys.argv) > 2 else 80)))
    elif sys.argv[1] == "compare":
        sys.exit(compare(sys.argv[2], sys.argv[3], sys.argv[4]))
