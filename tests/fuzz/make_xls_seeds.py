#!/usr/bin/python3
"""Writes the .xls seeds and reproducers of the workbook harnesses into the corpus folders.

Each file is a small BIFF8 workbook in a compound document, built here from scratch so that
one field at a time can be made wrong. Run it from anywhere: python3 make_xls_seeds.py"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SECTOR = 512
END, FREE, FATSECT = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD


def rec(rtype, body):
    return struct.pack("<HH", rtype, len(body)) + body


def ustr16(text, flags=1, extra=b""):
    """A BIFF8 unicode string with a 16-bit count: count, flags, optional fields, characters."""
    data = text.encode("utf-16-le") if flags & 1 else text.encode("latin-1")
    return struct.pack("<HB", len(text), flags) + extra + data


def workbook_stream(header, rows, sst_records=None, format_record=None, dimensions=1, boundsheet=None,
                    dimension_body=None):
    """Globals with one sheet "input" whose first row is `header` and then `rows` (texts)."""
    # An empty text is no cell at all: FreeXL refuses an empty shared string.
    strings = [t for t in list(header) + [t for row in rows for t in row] if t]
    uniq = list(dict.fromkeys(strings))
    if sst_records is None:
        sst_records = [rec(0x00FC, struct.pack("<II", len(strings), len(uniq)) + b"".join(ustr16(s) for s in uniq))]
    bof = lambda kind: rec(0x0809, struct.pack("<HHHHII", 0x0600, kind, 0x0DBB, 0x07CC, 0, 6))
    fonts = b"".join(rec(0x0031, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 2, 0, 0) + b"\x05\x01" + "Arial".encode("utf-16-le")) for _ in range(5))
    xfs = b"".join(rec(0x00E0, struct.pack("<HHHBBBBIIH", 0, 0, 0xFFF5 if i < 15 else 1, 0x20, 0, 0, 0, 0, 0, 0x20C0)) for i in range(16))
    globals_head = bof(0x0005) + rec(0x0042, struct.pack("<H", 1200)) + fonts + (format_record or b"") + xfs
    name = boundsheet if boundsheet is not None else struct.pack("<BB", 5, 1) + "input".encode("utf-16-le")
    sheet_rec_len = 4 + 6 + len(name)
    glob_len = len(globals_head) + sheet_rec_len + sum(len(r) for r in sst_records) + 4
    sheet = bof(0x0010)
    nrows, ncols = 1 + len(rows), max(len(header), max((len(r) for r in rows), default=0))
    for _ in range(dimensions):
        sheet += rec(0x0200, dimension_body or struct.pack("<IIHHH", 0, nrows, 0, ncols, 0))
    cells = [list(header)] + [list(r) for r in rows]
    for r, row in enumerate(cells):
        for c, text in enumerate(row):
            if not text:
                continue
            sheet += rec(0x00FD, struct.pack("<HHHI", r, c, 15, uniq.index(text)))
    sheet += rec(0x000A, b"")
    globals_ = globals_head + rec(0x0085, struct.pack("<IBB", glob_len, 0, 0) + name) + b"".join(sst_records) + rec(0x000A, b"")
    assert len(globals_) == glob_len
    return globals_ + sheet


def dir_entry(name, etype, start, size, name_size=None):
    raw = name.encode("utf-16-le")
    ns = (len(name) + 1) * 2 if name else 0
    return (raw + b"\0" * (64 - len(raw)) + struct.pack("<HBB", ns if name_size is None else name_size, etype, 1)
            + struct.pack("<III", FREE, FREE, 1 if etype == 5 else FREE) + b"\0" * 36
            + struct.pack("<III", start, size, 0))


def compound(stream, name_size=None):
    """The stream (padded to 4096 bytes, so no mini stream) in a version 3 compound document."""
    stream = stream + b"\0" * (max(4096, -(-len(stream) // SECTOR) * SECTOR) - len(stream))
    n = len(stream) // SECTOR
    dir_at, fat_at = n, n + 1
    fat = [i + 1 for i in range(n - 1)] + [END, END, FATSECT]
    fat += [FREE] * (SECTOR // 4 - len(fat))
    directory = (dir_entry("Root Entry", 5, END, 0) + dir_entry("Workbook", 2, 0, len(stream), name_size)
                 + dir_entry("", 0, FREE, 0) + dir_entry("", 0, FREE, 0))
    header = (b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 16 + struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6)
              + b"\0" * 6 + struct.pack("<IIIIIIIII", 0, 1, dir_at, 0, 4096, END, 0, END, 0)
              + struct.pack("<I", fat_at) + struct.pack("<I", FREE) * 108)
    return header + stream + directory + struct.pack("<%dI" % (SECTOR // 4), *fat)


def put(folder, name, data):
    path = os.path.join(HERE, "corpus", folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    header = ["No", "Code", "Number", "Price", "Origin", "Status"]
    rows = [["1", "8471301000", "10", "1000", "美國", "新"], ["2", "0101210010", "3", "0.5", "", "舊"]]
    good = compound(workbook_stream(header, rows))
    seeds = {"seed-input.xls": good}
    # The largest sheet the format allows declared for a few cells (a stray format far away).
    seeds["seed-dimensions-beyond-cells.xls"] = compound(
        workbook_stream(header, rows, dimension_body=struct.pack("<IIHHH", 0, 65536, 0, 256, 0)))

    # A DIFAT chain that names itself, with a count of 0xFFFFFFFF.
    difat = bytearray(good)
    struct.pack_into("<II", difat, 0x44, 0, 0xFFFFFFFF)
    struct.pack_into("<I", difat, 0x2C, 200)
    struct.pack_into("<I", difat, 512 + SECTOR - 4, 0)
    seeds["repro-difat-names-itself.xls"] = bytes(difat)
    difat2 = bytearray(difat)
    struct.pack_into("<I", difat2, 0x2C, (len(good) - 512) // SECTOR)  # a plausible count: the loop itself
    seeds["repro-difat-loop.xls"] = bytes(difat2)

    # 4096-byte sectors, every FAT slot pointing to sector 0: an 8 KB file whose chains loop.
    looped = bytearray(8192)
    looped[0:8] = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"
    struct.pack_into("<HHHHH", looped, 0x18, 0x3E, 4, 0xFFFE, 12, 6)
    struct.pack_into("<IIIIIIII", looped, 0x2C, 109, 0, 0, 4096, END, 0, END, 0)
    seeds["repro-fat-loop-4096.xls"] = bytes(looped)
    looped1 = bytearray(looped)
    struct.pack_into("<I", looped1, 0x2C, 1)
    seeds["repro-fat-loop-one-sector.xls"] = bytes(looped1)

    # A shared string with phonetic data of 0x7FFFFFFF bytes, then a CONTINUE record.
    texts = [t for t in header + [t for r in rows for t in r] if t]
    count, uniq = len(texts), list(dict.fromkeys(texts))
    first = struct.pack("<II", count, len(uniq)) + ustr16(uniq[0], 0x05, struct.pack("<I", 0x7FFFFFF0))
    rest = b"".join(ustr16(s) for s in uniq[1:])
    seeds["repro-sst-huge-extra.xls"] = compound(workbook_stream(header, rows, [rec(0x00FC, first), rec(0x003C, rest)]))

    # A FORMAT record that ends right after its character count.
    seeds["repro-format-ends-after-count.xls"] = compound(
        workbook_stream(header, rows, format_record=rec(0x041E, struct.pack("<HH", 164, 0xFFFF))))

    # A directory entry whose name length is 0xFFFF.
    seeds["repro-dir-name-length.xls"] = compound(workbook_stream(header, rows), name_size=0xFFFF)

    # Two DIMENSIONS records in one sheet: FreeXL allocates the cells twice.
    seeds["repro-dimensions-twice.xls"] = compound(workbook_stream(header, rows, dimensions=2))

    # A sheet larger than the format allows: a million rows declared for a few cells.
    seeds["repro-dimensions-beyond-format.xls"] = compound(
        workbook_stream(header, rows, dimension_body=struct.pack("<IIHHH", 0, 1000000, 0, 3, 0)))

    # A sheet name longer than its record.
    seeds["repro-sheet-name-past-record.xls"] = compound(
        workbook_stream(header, rows, boundsheet=struct.pack("<BB", 200, 1) + "input".encode("utf-16-le")))

    for folder in ("xls_check", "xls_reader"):
        for name, data in seeds.items():
            put(folder, name, data)


if __name__ == "__main__":
    main()
