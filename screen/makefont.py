#!/usr/bin/env python3
# makefont.py - makes a terminal font the runtime ships: a copy of a
# TrueType font whose family, full and PostScript names are replaced by the
# given name, so that the face is found under that name.
#
#   makefont.py SOURCE.ttf NAME OUT.ttf
#
# The file is an offset table (version u32, table count u16, three search
# fields u16) followed by one 16-byte record per table (tag, checksum,
# offset, length); each table starts on a 4-byte boundary. The name table is
# (format u16, count u16, string offset u16) and 12-byte records (platform,
# encoding, language, name id, length, offset, all u16) pointing into the
# string area. Windows and Unicode names are UTF-16BE, Macintosh names bytes.
import struct
import sys

RENAMED = {1, 3, 4, 6, 16}   # family, unique id, full name, PostScript name, typographic family


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def read_tables(font):
    if len(font) < 12:
        raise ValueError("too short for an offset table")
    count = struct.unpack_from(">H", font, 4)[0]
    if 12 + 16 * count > len(font):
        raise ValueError("table directory runs past the end")
    tables = {}
    for k in range(count):
        tag, _, offset, length = struct.unpack_from(">4sIII", font, 12 + 16 * k)
        if offset + length > len(font):
            raise ValueError("table %r runs past the end" % tag)
        tables[tag] = font[offset:offset + length]
    return struct.unpack_from(">I", font, 0)[0], tables


def renamed_name_table(table, name):
    if len(table) < 6:
        raise ValueError("name table too short")
    _, count, strings = struct.unpack_from(">HHH", table, 0)
    if 6 + 12 * count > len(table) or strings > len(table):
        raise ValueError("name records run past the table")
    records, area = [], b""
    for k in range(count):
        platform, encoding, language, nameid, length, offset = struct.unpack_from(">6H", table, 6 + 12 * k)
        if strings + offset + length > len(table):
            raise ValueError("name string runs past the table")
        text = table[strings + offset:strings + offset + length]
        if nameid in RENAMED:
            text = name.encode("latin-1") if platform == 1 else name.encode("utf-16-be")
        records.append((platform, encoding, language, nameid, len(text), len(area)))
        area += text
    head = struct.pack(">HHH", 0, count, 6 + 12 * count)
    return head + b"".join(struct.pack(">6H", *r) for r in records) + area


def write_font(version, tables):
    tags = sorted(tables)
    count = len(tags)
    power = 1
    while power * 2 <= count:
        power *= 2
    entry_selector = power.bit_length() - 1
    directory = struct.pack(">IHHHH", version, count, power * 16, entry_selector, count * 16 - power * 16)
    offset = 12 + 16 * count
    body = b""
    for tag in tags:
        data = tables[tag]
        directory += struct.pack(">4sIII", tag, checksum(data), offset + len(body), len(data))
        body += data + b"\0" * (-len(data) % 4)
    font = bytearray(directory + body)
    if b"head" in tables:
        # The head table's adjustment makes the whole file sum to the magic number.
        at = 12 + 16 * count + sum(len(tables[t]) + (-len(tables[t]) % 4) for t in tags[:tags.index(b"head")]) + 8
        struct.pack_into(">I", font, at, 0)
        struct.pack_into(">I", font, at, (0xB1B0AFBA - checksum(bytes(font))) & 0xFFFFFFFF)
    return bytes(font)


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: makefont.py SOURCE.ttf NAME OUT.ttf")
    with open(sys.argv[1], "rb") as f:
        version, tables = read_tables(f.read())
    if b"name" not in tables:
        sys.exit("makefont.py: %s has no name table" % sys.argv[1])
    tables[b"name"] = renamed_name_table(tables[b"name"], sys.argv[2])
    if b"head" in tables:
        tables[b"head"] = tables[b"head"][:8] + b"\0\0\0\0" + tables[b"head"][12:]
    with open(sys.argv[3], "wb") as f:
        f.write(write_font(version, tables))


if __name__ == "__main__":
    main()
