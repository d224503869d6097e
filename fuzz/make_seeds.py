#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets (fuzz/corpus/<target>/).

The seeds are small hand-made inputs in each target's input layout; the
fuzzer starts from them, and the default test run replays them. Run it
again after changing a layout: python3 fuzz/make_seeds.py
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def i16(*values):
    return b"".join(struct.pack("<h", v) for v in values)


def write(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


# warning_text: level, current HDSCKFU, previous HDSCKFU, then the text.
values = i16(5, 205, 300, 500, 150, 25, 30, 10, 300, 0, 900, 0, 0, 0, 0)
extremes = i16(-32768, 32767, -32768, -1, 0, 1, -10000, 12345,
               -32768, 32767, -1, 0, 1, 99, -99)
for name, text in [
    ("sentence", b"Your hit points were |OH and are now |CH."),
    ("version_level", b"|v |V |l |L"),
    ("unknown", b"|Q |OZ |CZ ||V"),
    ("line_ends", b"ends with |"),
    ("ends_with_o", b"ends with |O"),
    ("ends_with_c", b"ends with |c"),
    ("all_old", b"|OH|OD|OS|OC|OK|OF|OU"),
    ("all_now", b"|ch|cd|cs|cc|ck|cf|cu"),
    ("colours", b"`0Hello `%player `@|L"),
    ("pipes", b"|||||O|C|OO|CC|"),
]:
    write("warning_text", name, values + text)
write("warning_text", "extremes", extremes + b"|OH|CH|L|OU|CU|OK")
write("warning_text", "empty", values)

# color_text: colours (bit 7: with a line end), extra byte, then the text.
for name, head, text in [
    ("codes", b"\x07\x02", b"`1blue`2green`%white"),
    ("all_selectors", b"\x87\x05", b"`1`2`3`4`5`6`7`8`9`0`!`@`#`$`%x"),
    ("not_codes", b"\x1f\x00", b'`a`"`  `x``1``'),
    ("lone_quote", b"\x07\x10", b"end`"),
    ("news_line", b"\x87\x20", b" " * 32 + b"`2-`0=`2-`0=`2-`0=`2- "),
    ("box", b"\x08\x03", b"`8\xda" + b"\xc4" * 77 + b"\xbf"),
    ("controls", b"\x07\x01", b"a\rb\nc\x08d\x07e`4\x00\x1b[2J"),
    ("long", b"\x0f\xff", (b"`%abc`1" * 60)),
    ("blanks", b"\x07\x09", b"  lead and trail   "),
]:
    write("color_text", name, head + text)

# text_reader: mode (odd: 64 KiB of filler first), then the file's bytes.
for name, data in [
    ("crlf", b"\x00first\r\nsecond\r\n"),
    ("lone_lf", b"\x00a\nb\rc\n\rd"),
    ("ctrl_z", b"\x00abc\x1adef\r\n"),
    ("only_ctrl_z", b"\x00\x1a"),
    ("long_line", b"\x00" + b"x" * 300 + b"\r\nshort\r\n"),
    ("empty_lines", b"\x00\r\r\n\n\r\n"),
    ("no_end", b"\x00last line without end"),
    ("boundary_crlf", b"\x3f\r\nafter\r\n"),
    ("boundary_z", b"\x21abc\r\n\x1a"),
    ("boundary_long", b"\x01" + b"y" * 280 + b"\r\n"),
]:
    write("text_reader", name, data)

# read_integer: the key codes typed before Enter.
for name, keys in [
    ("twelve", b"12"), ("blanks_before", b"   12"), ("blank_after", b"12 "),
    ("minus_one", b"-1"), ("plus_seven", b"+7"), ("hex", b"$1F"),
    ("hex_lower", b"$1f"), ("wrap", b"65535"), ("wrap_70000", b"70000"),
    ("wrap_40000", b"40000"), ("too_big", b"3000000000"), ("empty", b""),
    ("lone_minus", b"-"), ("letters", b"abc"), ("all_ones", b"$FFFFFFFF"),
    ("lowest", b"-2147483648"), ("just_over", b"2147483648"),
    ("hex_over", b"$100000000"), ("hex_zeros", b"$0000000000000001"),
    ("minus_hex", b"-$10"), ("backspace", b"1\x082"), ("escape", b"99\x1b5"),
    ("ctrl_keys", b"\x13\x014\x13"), ("scan_code", b"\x00\x484\x00K"),
    ("ctrl_c", b"12\x03"), ("long", b"1" * 130), ("zeros", b"0" * 40 + b"7"),
]:
    write("read_integer", name, keys)


# settings_file: records of 4796 bytes, a short one, an empty one, a longer one.
def record(fill_reserved):
    rec = bytearray(4796)

    def put_string(at, text):
        rec[at] = len(text)
        rec[at + 1:at + 1 + len(text)] = text

    put_string(0, b"/srv/bbs/lord/")
    put_string(512, b"/elsewhere/statwarden/")
    rec[768:775] = b"\x01\x00\x01\x02\x00\x01\xff"
    rec[775] = 1
    rec[776:778] = i16(-1)
    put_string(778, b" " * 32 + b"`2-`0=`2-`0=`2-`0=`2- ")
    put_string(1034, b"`%Police working for `0STATWARDEN `%were seen in town making arrests!")
    if fill_reserved:
        for i in range(516):
            rec[1546 + i] = (i * 7 + 3) & 0xFF
    put_string(2062, b"Barak")
    for level in range(12):
        rec[4622 + 14 * level:4636 + 14 * level] = i16(50 * (level + 1), 5, 30, 100, 100, 30, 10)
    rec[4790:4796] = i16(2026, 12, 21)
    return bytes(rec)


write("settings_file", "plain", record(False))
write("settings_file", "reserved", record(True))
write("settings_file", "noise", bytes((i * 131 + 17) & 0xFF for i in range(4796)))
write("settings_file", "short", record(True)[:100])
write("settings_file", "empty", b"")
write("settings_file", "longer", record(True) + b"trailing bytes")


# checker_run: choices (bits 0-3 exempt pick, bit 6 second run, bit 7 own
# settings: 7 flags, threshold, 12 x 7 maxima), template length (2 bytes),
# template, PLAYER.DAT.
def player(name, level, hp_max=10, strength=10, defense=10, charm=10, kids=0,
           forest=5, user=2, on_now=0, second=b""):
    rec = bytearray((i * 13) & 0xFF for i in range(236))
    rec[0] = len(name)
    rec[1:1 + len(name)] = name
    rec[21] = len(second)
    rec[22:22 + len(second)] = second
    for at, v in [(72, hp_max), (78, hp_max), (105, forest), (107, user), (117, defense),
                  (119, strength), (121, charm), (127, level), (210, kids)]:
        rec[at:at + 2] = i16(v)
    rec[170] = on_now
    return bytes(rec)


def checker(pick, template, players, settings=b""):
    return bytes([pick]) + settings + struct.pack("<H", len(template)) + template + players


def own_settings(flags, threshold, scale):
    table = b"".join(i16(*[max(1, (v * scale) // 4) for v in row]) for row in [
        (50 * (level + 1), 5, 30, 100, 100, 30, 10) for level in range(12)])
    return bytes(flags) + i16(threshold) + table


template = (b"; warnings of STATWARDEN |V\r\n"
            b"1Your hit points were |OH and are now |CH.\r\n"
            b"\r\n"
            b"2Defense |OD to |CD at level |L\r\n"
            b"3Strength |OS to |CS\r\n"
            b"4Charm |oc to |cc\r\n"
            b"5Kids |OK to |CK\r\n"
            b"6Forest |OF to |CF\r\n"
            b"7User fights |OU to |CU (STATWARDEN |v)\r\n")
write("checker_run", "one_violation", checker(0, b"1Your hit points were |OH and are now |CH.\r\n",
                                              player(b"Barak", 5, hp_max=300)))
write("checker_run", "mixed", checker(
    0, template,
    player(b"`2Seth", 3, hp_max=900, strength=901, kids=40) +
    player(b"X", 1, hp_max=999) +
    player(b"Online", 2, hp_max=999, on_now=1) +
    player(b"x", 12, user=11, forest=31) +
    player(b"Low", 0, hp_max=51) + player(b"High", 13, charm=361)))
write("checker_run", "exempt_name", checker(
    0x03, template, player(b"`%Turgon", 4, hp_max=500) + player(b"Other", 4, hp_max=500)))
write("checker_run", "exempt_second", checker(
    0x09, template, player(b"Violet", 4, defense=700, second=b"the barmaid")))
write("checker_run", "partial_record", checker(0, template, player(b"Tail", 2, kids=11) + b"\x05" * 100))
write("checker_run", "empty_file", checker(0, template, b""))
write("checker_run", "hostile_name", checker(
    0, b"1\x1b[2J|L\nline feed inside\r\n\x1a1after the end\r\n",
    player(b"\x1b[31m\r\nEvil\x07", 6, hp_max=1000)))
write("checker_run", "negative", checker(
    0, template, player(b"Neg", -5, hp_max=-1, strength=-32768, kids=32767)))
write("checker_run", "second_run", checker(0x40, template, player(b"Twice", 2, hp_max=100, kids=11)))
write("checker_run", "own_settings", checker(
    0x80, template, player(b"Flags", 3, hp_max=400, strength=400, defense=400, charm=400,
                           kids=400, forest=400, user=400),
    own_settings([1, 2, 0, 1, 255, 1, 1], 3, 2)))
write("checker_run", "never_news", checker(
    0xC0, template, player(b"Quiet", 1, hp_max=60), own_settings([1] * 7, -1, 4)))
write("checker_run", "news_on_count", checker(
    0xC0, template, player(b"Busy", 1, hp_max=60, charm=99) + player(b"Calm", 1),
    own_settings([1] * 7, 2, 4)))


# undo_journal: a journal as statwrd writes it (undo_journal.h), whole, cut
# inside its last entry, and with a damaged first entry; and one of a block
# with a record journaled again afresh and one withdrawn.
def crc(b):
    return b + struct.pack("<I", zlib.crc32(b))


def journal_head(record_size):
    game, path = b"/srv/bbs/lord/", b"/srv/bbs/lord/PLAYER.DAT"
    return crc(b"STWUNDO1" + struct.pack("<HBBBBBH", 2026, 12, 22, 14, 5, 9, record_size) +
               struct.pack("<QQQ", 2049, 77, 472) + struct.pack("<H", len(game)) + game +
               struct.pack("<H", len(path)) + path)


def journal_entry(offset, before, images):
    return crc(struct.pack("<QB", offset, len(images)) + before + b"".join(images))


def journal_withdrawal(offset):
    return crc(struct.pack("<QB", offset, 0))


rec = bytes(range(236))
low = rec[:78] + b"\x32\x00" + rec[80:]
whole = (journal_head(236) + journal_entry(0, rec, [low]) +
         journal_entry(236, rec, [low, low[:119] + b"\x64\x00" + low[121:]]))
write("undo_journal", "whole", whole)
write("undo_journal", "torn", whole[:-100])
write("undo_journal", "damaged", whole[:200] + b"\xff" + whole[201:])
write("undo_journal", "head_only", journal_head(4))
fresh = rec[:100] + b"\x07" + rec[101:]
write("undo_journal", "block_fresh_withdrawn",
      journal_head(236) + journal_entry(0, rec, [low]) + journal_entry(236, rec, [low]) +
      journal_entry(472, rec, [low]) + journal_entry(0, fresh, [fresh[:78] + b"\x32\x00" + fresh[80:]]) +
      journal_withdrawal(236))
write("undo_journal", "not_a_journal", b"STWUNDO0" + bytes(60))
