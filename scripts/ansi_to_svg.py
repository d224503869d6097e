#!/usr/bin/env python3
"""Turns a terminal screen captured with colours (tmux capture-pane -e -p)
into an SVG picture of a PC text screen: one cell per character on a fixed
grid, the VGA palette, black where nothing was drawn.

    ansi_to_svg.py COLUMNS ROWS TITLE < capture.txt > picture.svg

Reads the SGR sequences tmux writes (0, 1, 22, 30-37, 39, 40-47, 49,
90-97, 100-107 and the 38;5;N and 48;5;N forms of the first 16 colours);
any other escape sequence is an error, so that a change in what the
programs send is seen rather than drawn wrong. The output depends only on
the input: the same screen gives the same bytes.
"""
import re
import sys
from xml.sax.saxutils import escape

# The PC's 16 text colours, in ANSI order (0 black, 1 red, ... 7 light grey,
# 8-15 the bright forms).
PALETTE = [
    "#000000", "#aa0000", "#00aa00", "#aa5500", "#0000aa", "#aa00aa", "#00aaaa", "#aaaaaa",
    "#555555", "#ff5555", "#55ff55", "#ffff55", "#5555ff", "#ff55ff", "#55ffff", "#ffffff",
]
DEFAULT_FG, DEFAULT_BG = 7, 0
CELL_W, CELL_H, FONT = 9, 18, 15
SGR = re.compile(r"\x1b\[([0-9;]*)m")


class Pen:
    def __init__(self):
        self.reset()

    def reset(self):
        self.fg, self.bg, self.bold = DEFAULT_FG, DEFAULT_BG, False

    def apply(self, params):
        codes = [int(p) if p else 0 for p in params.split(";")] if params else [0]
        i = 0
        while i < len(codes):
            c = codes[i]
            if c == 0:
                self.reset()
            elif c == 1:
                self.bold = True
            elif c == 22:
                self.bold = False
            elif 30 <= c <= 37:
                self.fg = c - 30
            elif c == 39:
                self.fg = DEFAULT_FG
            elif 40 <= c <= 47:
                self.bg = c - 40
            elif c == 49:
                self.bg = DEFAULT_BG
            elif 90 <= c <= 97:
                self.fg = c - 90 + 8
            elif 100 <= c <= 107:
                self.bg = c - 100 + 8
            elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5 and codes[i + 2] < 16:
                if c == 38:
                    self.fg = codes[i + 2]
                else:
                    self.bg = codes[i + 2]
                i += 2
            else:
                raise ValueError("SGR code %d in %r is not one of a PC screen" % (c, params))
            i += 1

    def cell(self):
        # Bold is how an 8-colour terminal shows a bright foreground.
        fg = self.fg + 8 if self.bold and self.fg < 8 else self.fg
        return fg, self.bg


def parse(text, columns, rows):
    grid = [[(" ", DEFAULT_FG, DEFAULT_BG)] * columns for _ in range(rows)]
    pen = Pen()
    for y, line in enumerate(text.split("\n")[:rows]):
        x, pos = 0, 0
        while pos < len(line):
            m = SGR.match(line, pos)
            if m:
                pen.apply(m.group(1))
                pos = m.end()
                continue
            ch = line[pos]
            if ch == "\x1b" or ord(ch) < 32:
                raise ValueError("row %d: control byte %r is not a character" % (y + 1, ch))
            if x < columns:
                fg, bg = pen.cell()
                grid[y][x] = (ch, fg, bg)
            x += 1
            pos += 1
    return grid


def runs(row):
    """Cells of a row grouped into (start, text, fg, bg) runs of one colour."""
    out = []
    for x, (ch, fg, bg) in enumerate(row):
        if out and out[-1][2] == fg and out[-1][3] == bg:
            out[-1][1] += ch
        else:
            out.append([x, ch, fg, bg])
    return out


def svg(grid, columns, rows, title):
    width, height = columns * CELL_W, rows * CELL_H
    out = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
        % (width, height, width, height),
        "<title>%s</title>" % escape(title),
        '<rect width="100%%" height="100%%" fill="%s"/>' % PALETTE[DEFAULT_BG],
        '<g font-family="DejaVu Sans Mono, Consolas, monospace" font-size="%d" xml:space="preserve">'
        % FONT,
    ]
    for y, row in enumerate(grid):
        for x, text, fg, bg in runs(row):
            if bg != DEFAULT_BG:
                out.append(
                    '<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>'
                    % (x * CELL_W, y * CELL_H, len(text) * CELL_W, CELL_H, PALETTE[bg])
                )
            shown = text.rstrip(" ")
            if not shown:
                continue
            out.append(
                '<text x="%d" y="%d" fill="%s" textLength="%d" lengthAdjust="spacingAndGlyphs">%s</text>'
                % (x * CELL_W, y * CELL_H + FONT - 1, PALETTE[fg], len(shown) * CELL_W, escape(shown))
            )
    out += ["</g>", "</svg>"]
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: ansi_to_svg.py COLUMNS ROWS TITLE < capture > picture.svg")
    columns, rows, title = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    text = sys.stdin.buffer.read().decode("utf-8")
    try:
        grid = parse(text, columns, rows)
    except ValueError as e:
        sys.exit("ansi_to_svg.py: %s" % e)
    sys.stdout.buffer.write(svg(grid, columns, rows, title).encode("utf-8"))


if __name__ == "__main__":
    main()
