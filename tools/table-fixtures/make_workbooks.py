#!/usr/bin/python3
"""Writes the workbook reader's test workbooks (tests/data/tables/*.xls) and
the demo disc's two geochemistry workbooks.

Usage: make_workbooks.py OUT_DIR          the small workbooks the tests keep
       make_workbooks.py --large PATH     one sheet of 60,000 rows, which the
                                          test makes at run time instead of
                                          keeping a large file
       make_workbooks.py --demo OUT_DIR   the demo disc's appendix workbooks
                                          (see DEMO below); for the disc:
                                          OUT_DIR is "demo-disc/Surficial/
                                          Publications/Bulletin 11/Appendices"

Runs on Debian's python3-xlwt (BIFF 8 workbooks). The sound workbooks are
plain xlwt output. The damaged ones are those bytes changed on purpose:

  truncated.xls        values.xls cut in the middle of its workbook stream
  stream_cut.xls       a sound compound document holding the first three
                       quarters of values.xls's workbook stream (its sheet
                       has no end)
  empty.xls            no bytes at all
  wrong_magic.xls      bytes that are no known kind of file
  xlsx_named_xls.xls   a ZIP archive laid out as an Excel 2007 workbook
  text_named_xls.xls   CSV text
  access_named_xls.xls the first page of an Access (Jet) database
  pdf_named_xls.xls    the start of a PDF
  no_workbook.xls      a compound document whose only stream is not named
                       Workbook (as a Word or other Office file would be)
  encrypted.xls        values.xls with a FILEPASS record (RC4 encryption, as
                       a "password to open" writes it) in place of the front
                       of its WRITEACCESS record: the stream keeps its length
                       and the sheets their offsets. The records after it are
                       left plain; a reader must stop at the FILEPASS anyway.
  huge_claim.xls       a one-cell sheet whose DIMENSION record claims
                       65,536 rows by 256 columns

The next ones hold a text whose length, as FreeXL reads it, runs past its
record (FreeXL copies that many bytes without looking at the record's size),
or sheets FreeXL sizes wrongly:

  format_text_overflow.xls  values.xls with its first FORMAT record claiming
                       65,535 two-byte characters
  label_text_overflow.xls   values.xls with its first LABELSST cell rewritten
                       as a LABEL record of the same length claiming 65,535
                       two-byte characters
  sheet_name_overflow.xls   values.xls with its sheet's name (BOUNDSHEET)
                       claiming 255 two-byte characters
  sst_continue_overflow.xls values.xls with one more string in its string
                       table, split after its first character; the CONTINUE
                       record that finishes it holds four of its 65,534 more
  sst_skip_overflow.xls     values.xls with its string table's last string
                       moved into a CONTINUE record, and the string before
                       it claiming 65,535 formatting runs (262,140 bytes
                       FreeXL skips into that record)
  dimension_twice.xls  values.xls with its sheet's DIMENSION record twice
  sheet_unsized.xls    sheets.xls with the first sheet's DIMENSION record
                       turned into a record type no reader knows: FreeXL
                       would make that sheet's cells on the last sheet
  cell_twice.xls       values.xls with the record of its "date" cell twice
                       (FreeXL would drop the first date's text unfreed)
  directory_name_overflow.xls  values.xls whose root directory entry claims
                       a name of 8,192 bytes (an entry holds 64)
  empty_stream.xls     values.xls whose directory gives its workbook stream no
                       bytes, and its root a small-stream store of 768 bytes
                       in no sector
  far_date.xls         values.xls with its "large" number (1.5e21) in the
                       format of its "date" cell: a date FreeXL would count
                       out day by day in an int

continued_strings.xls is a sound workbook whose string table runs over
several CONTINUE records, with strings of one and of two bytes a character
split between them (the texts are continued_text(i) below, which the tests
make alike).

sheet_protected.xls is a sound workbook whose sheet is protected with a
password (xlwt's PROTECT and PASSWORD records): that keeps a sheet from being
edited, not from being read.

booleans.xls is a sound workbook of two sheets with TRUE, FALSE and error
cells (BOOLERR records), some at places where the other sheet holds a
number, and each of Excel's error codes and one it does not have (see
booleans_book below).

biff2_booleans.xls and biff3_booleans.xls are one-sheet BIFF 2 and BIFF 3
streams written here record by record (xlwt writes BIFF 8 only): a number,
TRUE, FALSE and #N/A, each version with its own BOOLERR layout.
"""

import datetime
import io
import math
import os
import struct
import sys
import zipfile

import xlwt
from xlwt import CompoundDoc

LONG_TEXT = ("Gewässerprobe " * 25).strip()  # 349 characters, over BIFF's 255

# The values sheet: one row per case, the case's name then its cell. The
# tests hold the same table.
DATE = xlwt.easyxf(num_format_str="YYYY-MM-DD")
DATETIME = xlwt.easyxf(num_format_str="YYYY-MM-DD hh:mm:ss")
TIME = xlwt.easyxf(num_format_str="hh:mm:ss")
VALUES = [
    ("integer", 412001, None),
    ("negative integer", -3, None),
    ("integral float", 412001.0, None),
    ("decimal", 0.1, None),
    ("decimal long", 3.14159, None),
    ("small", 1.5e-7, None),
    ("large", 1.5e21, None),
    ("less than", "<5", None),
    ("markup", "<b>bold</b> & <i>", None),
    ("quotes", 'say "hi"', None),
    ("comma", "a, b", None),
    ("line break", "line 1\nline 2", None),
    ("umlaut euro", "Gewässer ö €", None),
    ("cjk", "河川調査", None),
    ("long text", LONG_TEXT, None),
    ("empty", None, None),
    ("true", True, None),
    ("false", False, None),
    ("date", datetime.date(1998, 7, 15), DATE),
    ("date time", datetime.datetime(1998, 7, 15, 8, 30), DATETIME),
    ("time", datetime.time(8, 30), TIME),
    ("date before March 1900", datetime.date(1900, 1, 15), DATE),
    ("date after 2100-02-28", datetime.date(2100, 3, 1), DATE),
    ("date in March 2100", datetime.date(2100, 3, 15), DATE),
    ("first of March 1900", datetime.date(1900, 3, 1), DATE),
]


def write_row(sheet, r, values, style=None):
    for c, v in enumerate(values):
        if v is None:
            continue
        if style is not None:
            sheet.write(r, c, v, style)
        else:
            sheet.write(r, c, v)


def values_book():
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Values")
    write_row(sheet, 0, ["case", "value"])
    for r, (name, value, style) in enumerate(VALUES, start=1):
        sheet.write(r, 0, name)
        if value is None:
            continue
        if style is not None:
            sheet.write(r, 1, value, style)
        else:
            sheet.write(r, 1, value)
    return book


def dates_1904_book():
    book = xlwt.Workbook(encoding="utf-8")
    book.dates_1904 = True
    sheet = book.add_sheet("Dates 1904")
    write_row(sheet, 0, ["case", "value"])
    rows = [
        ("date", datetime.date(1998, 7, 15), DATE),
        ("date time", datetime.datetime(1998, 7, 15, 8, 30), DATETIME),
        ("time", datetime.time(17, 45, 30), TIME),
        ("first day", datetime.date(1904, 1, 2), DATE),
    ]
    for r, (name, value, style) in enumerate(rows, start=1):
        sheet.write(r, 0, name)
        sheet.write(r, 1, value, style)
    return book


def sheets_book():
    book = xlwt.Workbook(encoding="utf-8")
    stations = book.add_sheet("Stations")
    write_row(stations, 0, ["station", "river", "km"])
    write_row(stations, 1, ["S1", "Elbe", 12.5])
    write_row(stations, 2, ["S2", None, 40])
    samples = book.add_sheet("Samples")
    write_row(samples, 0, ["station", "nitrate"])
    write_row(samples, 1, ["S1", "<5"])
    # No header: the first row holds a number.
    raw = book.add_sheet("Raw")
    write_row(raw, 0, [1, "a"])
    write_row(raw, 1, [2, "b"])
    book.add_sheet("Notes")  # no cells at all
    return book


def sheet_protected_book():
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Locked")
    sheet.protect = True
    sheet.password = "field"
    write_row(sheet, 0, ["station", "depth"])
    write_row(sheet, 1, ["S1", 3])
    return book


ERROR_CODES = [
    ("#NULL!", 0x00),
    ("#DIV/0!", 0x07),
    ("#VALUE!", 0x0F),
    ("#REF!", 0x17),
    ("#NAME?", 0x1D),
    ("#NUM!", 0x24),
    ("#N/A", 0x2A),
    ("#ERROR", 0x55),  # no code of Excel's
]


def error_cell(sheet, r, c, code):
    cell = xlwt.Cell.ErrorCell(r, c, 0x0F, 0)  # xlwt checks the code: set it after
    cell.number = code
    sheet.row(r).insert_cell(c, cell)


def booleans_book():
    """Flags: a header, then TRUE at (1, 1) and 7 at (1, 2). Checks: a first
    row of booleans (so no header), 7 at (1, 1) and TRUE at (1, 2), then a
    row for each error code: its text, then the error cell."""
    book = xlwt.Workbook(encoding="utf-8")
    flags = book.add_sheet("Flags")
    write_row(flags, 0, ["station", "ok", "reading"])
    write_row(flags, 1, ["S1", True, 7])
    write_row(flags, 2, ["S2", False, 0])
    flags.write(3, 0, "S3")
    error_cell(flags, 3, 1, 0x2A)
    flags.write(3, 2, 1)
    checks = book.add_sheet("Checks")
    write_row(checks, 0, [True, False, "x"])
    write_row(checks, 1, [1, 7, True])
    for r, (text, code) in enumerate(ERROR_CODES, start=2):
        checks.write(r, 0, text)
        error_cell(checks, r, 1, code)
    return book


def legacy_booleans(version):
    """A BIFF 2 or 3 worksheet: 2.5, TRUE, FALSE, #N/A in its one row."""
    def record(rtype, body):
        return struct.pack("<HH", rtype, len(body)) + body

    if version == 2:
        bof = record(0x0009, struct.pack("<HH", 0x0002, 0x0010))
        dimension = record(0x0000, struct.pack("<HHHH", 0, 1, 0, 4))
        number = record(0x0003, struct.pack("<HH3sd", 0, 0, b"\0\0\0", 2.5))

        def boolerr(c, value, error):
            return record(0x0005, struct.pack("<HH3sBB", 0, c, b"\0\0\0", value, error))
    else:
        bof = record(0x0209, struct.pack("<HHH", 0x0000, 0x0010, 0))
        dimension = record(0x0200, struct.pack("<HHHHH", 0, 1, 0, 4, 0))
        number = record(0x0203, struct.pack("<HHHd", 0, 0, 0x0F, 2.5))

        def boolerr(c, value, error):
            return record(0x0205, struct.pack("<HHHBB", 0, c, 0x0F, value, error))
    return b"".join([bof, dimension, number, boolerr(1, 1, 0), boolerr(2, 0, 0),
                     boolerr(3, 0x2A, 1), record(0x000A, b"")])


def large_book(rows):
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Large")
    write_row(sheet, 0, ["row", "station", "value"])
    for r in range(1, rows + 1):
        sheet.write(r, 0, r)
        sheet.write(r, 1, "S%d" % (r % 50))
        sheet.write(r, 2, r / 8.0)
        sheet.flush_row_data() if r % 1000 == 0 else None
    return book


def biff_stream(book):
    return book.get_biff_data()


def compound(stream):
    out = io.BytesIO()
    CompoundDoc.XlsDoc().save(out, stream)
    return out.getvalue()


def records(stream):
    """(offset, type, length) of each record of a BIFF stream."""
    pos = 0
    while pos + 4 <= len(stream):
        rtype, length = struct.unpack_from("<HH", stream, pos)
        yield pos, rtype, length
        pos += 4 + length


def with_filepass(stream):
    for pos, rtype, length in records(stream):
        if rtype == 0x005C:  # WRITEACCESS, 112 bytes in xlwt's workbooks
            assert length == 112
            # RC4 FILEPASS: wEncryptionType 1, version 1.1, salt, verifier, hash.
            body = struct.pack("<HHH", 1, 1, 1) + bytes(range(16)) + b"\x5a" * 32
            filepass = struct.pack("<HH", 0x002F, len(body)) + body
            rest = 4 + length - len(filepass)
            filler = struct.pack("<HH", 0x005C, rest - 4) + b" " * (rest - 4)
            return stream[:pos] + filepass + filler + stream[pos + 4 + length:]
    raise SystemExit("no WRITEACCESS record")


def with_huge_dimension(stream):
    for pos, rtype, length in records(stream):
        if rtype == 0x0200:  # DIMENSION: first row, last row + 1, first col, last col + 1
            first_row, _, first_col, _, reserved = struct.unpack_from("<IIHHH", stream, pos + 4)
            patched = struct.pack("<IIHHH", first_row, 65536, first_col, 256, reserved)
            return stream[:pos + 4] + patched + stream[pos + 4 + 14:]
    raise SystemExit("no DIMENSION record")


def rebuilt(stream, change):
    """The stream with each record (type, body) replaced by the records
    change(type, body) returns, and each BOUNDSHEET's offset moved with the
    BOF it names."""
    out, moved, sheets = [], {}, []
    at = 0
    for pos, rtype, length in records(stream):
        moved[pos] = at
        for new_type, body in change(rtype, stream[pos + 4:pos + 4 + length]):
            if new_type == 0x0085:
                sheets.append(len(out))
            out.append([new_type, body])
            at += 4 + len(body)
    for i in sheets:
        body = out[i][1]
        out[i][1] = struct.pack("<I", moved[struct.unpack_from("<I", body)[0]]) + body[4:]
    return b"".join(struct.pack("<HH", t, len(b)) + b for t, b in out)


def first_only(rtype, patch):
    """A change for rebuilt() that patches the first record of a type."""
    done = []

    def change(t, body):
        if t != rtype or done:
            return [(t, body)]
        done.append(True)
        return patch(body)
    return change


def sst_strings(body):
    """The strings of an xlwt SST record (no formatting runs, not split), as
    their bytes from the length on."""
    count = struct.unpack_from("<I", body, 4)[0]
    out, at = [], 8
    for _ in range(count):
        chars, flags = struct.unpack_from("<HB", body, at)
        end = at + 3 + chars * (2 if flags & 1 else 1)
        out.append(body[at:end])
        at = end
    assert at == len(body)
    return out


def with_long_format(stream):
    # FORMAT: index, length, flags, characters; two bytes a character now.
    return rebuilt(stream, first_only(0x041E, lambda b: [
        (0x041E, b[:2] + struct.pack("<HB", 0xFFFF, 0x01) + b[5:])]))


def with_long_label(stream):
    # LABELSST: row, column, XF, string index -> LABEL: row, column, XF,
    # length, flags, one byte of the characters.
    return rebuilt(stream, first_only(0x00FD, lambda b: [
        (0x0204, b[:6] + struct.pack("<HB", 0xFFFF, 0x01) + b"A")]))


def with_long_sheet_name(stream):
    # BOUNDSHEET: offset, state, type, name length, flags, characters.
    return rebuilt(stream, first_only(0x0085, lambda b: [
        (0x0085, b[:6] + bytes([0xFF, 0x01]) + b[8:])]))


def with_long_continuation(stream):
    def patch(body):
        total, unique = struct.unpack_from("<II", body)
        split = struct.pack("<HB", 0xFFFF, 0x01) + "A".encode("utf-16-le")
        return [(0x00FC, struct.pack("<II", total + 1, unique + 1) + body[8:] + split),
                (0x003C, b"\x01" + "BCDE".encode("utf-16-le"))]
    return rebuilt(stream, first_only(0x00FC, patch))


def with_long_skip(stream):
    def patch(body):
        strings = sst_strings(body)
        last, before = strings[-1], strings[-2]
        chars, flags = struct.unpack_from("<HB", before)
        runs = struct.pack("<HBH", chars, flags | 0x08, 0xFFFF) + before[3:]
        return [(0x00FC, body[:8] + b"".join(strings[:-2]) + runs), (0x003C, last)]
    return rebuilt(stream, first_only(0x00FC, patch))


def with_dimension_twice(stream):
    return rebuilt(stream, first_only(0x0200, lambda b: [(0x0200, b), (0x0200, b)]))


def with_first_dimension_hidden(stream):
    return rebuilt(stream, first_only(0x0200, lambda b: [(0x00EF, b)]))


def with_far_date(stream):
    cells = {}
    for pos, rtype, length in records(stream):
        if rtype in (0x0203, 0x027E):  # NUMBER, RK: row, column, XF, value
            cells[struct.unpack_from("<HH", stream, pos + 4)] = pos
    names = [name for name, _, _ in VALUES]
    date_xf = stream[cells[(1 + names.index("date"), 1)] + 8:][:2]
    large = cells[(1 + names.index("large"), 1)]
    assert struct.unpack_from("<d", stream, large + 10)[0] == 1.5e21
    return stream[:large + 8] + date_xf + stream[large + 10:]


def with_long_root_name(doc):
    directory = (struct.unpack_from("<I", doc, 0x30)[0] + 1) * 512
    assert doc[directory:directory + 20] == "Root Entry".encode("utf-16-le")
    name_size = directory + 0x40
    return doc[:name_size] + struct.pack("<H", 8192) + doc[name_size + 2:]


def with_empty_stream(doc):
    directory = (struct.unpack_from("<I", doc, 0x30)[0] + 1) * 512
    entries = [directory + 128 * i for i in range(4)]
    root = next(e for e in entries if doc[e:e + 20] == "Root Entry".encode("utf-16-le"))
    book = next(e for e in entries if doc[e:e + 16] == "Workbook".encode("utf-16-le"))
    out = bytearray(doc)
    struct.pack_into("<II", out, root + 0x74, 0xFFFFFFFE, 768)  # start, size
    struct.pack_into("<I", out, book + 0x78, 0)
    return bytes(out)


def with_date_cell_twice(stream):
    date_row = 1 + [name for name, _, _ in VALUES].index("date")
    done = []

    def change(rtype, body):
        if rtype in (0x0203, 0x027E) and struct.unpack_from("<HH", body) == (date_row, 1):
            done.append(True)
            return [(rtype, body), (rtype, body)]
        return [(rtype, body)]
    out = rebuilt(stream, change)
    assert len(done) == 1
    return out


def continued_text(i):
    """The text of row i of continued_strings.xls."""
    word = "Flussufer " if i % 2 == 0 else "河岸の石 "
    return "%d: %s" % (i, word * (40 + i))


def continued_strings_book():
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Texts")
    sheet.write(0, 0, "text")
    for i in range(40):
        sheet.write(i + 1, 0, continued_text(i))
    return book


def renamed_stream(doc, old, new):
    """The compound document with its stream `old` renamed (same length)."""
    a, b = old.encode("utf-16-le"), new.encode("utf-16-le")
    assert len(a) == len(b) and doc.count(a) == 1
    return doc.replace(a, b)


def xlsx_bytes():
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types/>')
        z.writestr("xl/workbook.xml", '<?xml version="1.0"?><workbook/>')
    return out.getvalue()


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# --- DEMO: the demo disc's appendix workbooks ---------------------------------
#
# Invented till geochemistry of the invented Veltra Geological Survey, the
# same bytes on every run (fixed seeds, no clock): twelve sites a sheet, each
# with its sample ID, the day it was sampled, its grid coordinates and seven
# elements. The case study follows a line down-ice (southwest) from the Vorn
# showings, so gold and arsenic fall off along it; the regional sheets are
# sites spread over the Tarsk lowland. Gold below the detection limit of
# 1 ppb is the text "<1", as laboratories report it, and the Notes sheet says
# so. The two Access databases beside them come from make_databases.py --demo.

DEMO_CASE_STUDY = "Appendix 1 - 1998 Tarsk case study geochemistry .xls"  # blank before .xls
DEMO_REGIONAL = "Appendix 2 - 1998 and 1999 Regional Geochemistry.xls"
DEMO_AUTHOR = "Mara Quist"

DEMO_HEADER = ["Sample ID", "Date sampled", "Easting", "Northing", "Au ppb", "As ppm",
               "Cu ppm", "Zn ppm", "Pb ppm", "Ni ppm", "Co ppm"]
DEMO_NOTES = [
    "Invented demonstration data of the Veltra Geological Survey.",
    "Fraction analysed: till matrix below 0.063 mm (silt and clay).",
    "Au by fire assay with ICP finish; other elements by aqua regia digestion and ICP-ES.",
    "Coordinates: metres, Tarsk local grid.",
    "Au below the detection limit of 1 ppb is entered as the text <1.",
]
DEMO_CASE_NOTE = ("Sites about 550 m apart on a line down-ice (southwest) from the Vorn "
                  "showings.")


class Rng:
    """SplitMix64, as the demo content tool's Rng: the same numbers everywhere."""
    MASK = (1 << 64) - 1

    def __init__(self, seed):
        self.state = seed & Rng.MASK

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & Rng.MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & Rng.MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & Rng.MASK
        return z ^ (z >> 31)

    def uniform(self):  # [0, 1)
        return (self.next() >> 11) * 2.0 ** -53

    def int(self, lo, hi):  # [lo, hi]
        return lo + self.next() % (hi - lo + 1)

    def log_normal(self, median, spread):
        u1 = max(self.uniform(), 1e-12)
        u2 = self.uniform()
        z = math.sqrt(-2 * math.log(u1)) * math.cos(2 * math.pi * u2)
        return median * math.exp(spread * z)


def demo_samples(prefix, seed, first_day, transect):
    """Twelve sites as rows of DEMO_HEADER's values."""
    rng = Rng(seed)
    rows = []
    day = first_day
    for i in range(12):
        distance = i * 550.0 if transect else 0.0
        if transect:
            easting = 441200 - int(distance * 0.8) + rng.int(-40, 40)
            northing = 6712400 - int(distance * 0.6) + rng.int(-40, 40)
            train = math.exp(-distance / 2200.0)
            au = rng.log_normal(3 + 180 * train, 0.45)
        else:
            easting = 428000 + rng.int(0, 24) * 500
            northing = 6698000 + rng.int(0, 30) * 500
            train = 0.0
            au = rng.log_normal(1.5, 1.2)
        arsenic = rng.log_normal(6 + 40 * train, 0.35)
        others = [rng.log_normal(median, spread)
                  for median, spread in ((22, 0.3), (58, 0.25), (11, 0.3), (26, 0.3), (9, 0.25))]
        gold = int(math.floor(au + 0.5))
        rows.append(["%s-%03d" % (prefix, i + 1), day, easting, northing,
                     gold if gold >= 1 else "<1", round(arsenic, 1)] +
                    [int(math.floor(v + 0.5)) for v in others])
        # A few sites a day, a field day now and then left out.
        day += datetime.timedelta(days=rng.int(0, 2) if transect else rng.int(1, 4))
    return rows


DEMO_BOLD = xlwt.easyxf("font: bold on; pattern: pattern solid, fore_colour light_turquoise")
DEMO_TEXT_RIGHT = xlwt.easyxf("align: horiz right")


def demo_geochemistry_sheet(book, name, rows):
    sheet = book.add_sheet(name)
    for c, title in enumerate(DEMO_HEADER):
        sheet.write(0, c, title, DEMO_BOLD)
        sheet.col(c).width = 256 * (12 if c < 2 else 9)
    for r, row in enumerate(rows, start=1):
        for c, value in enumerate(row):
            if isinstance(value, datetime.date):
                sheet.write(r, c, value, DATE)
            elif isinstance(value, str) and c > 0:
                sheet.write(r, c, value, DEMO_TEXT_RIGHT)
            else:
                sheet.write(r, c, value)
    sheet.set_panes_frozen(True)
    sheet.set_horz_split_pos(1)


def demo_notes_sheet(book, lines):
    sheet = book.add_sheet("Notes")
    sheet.write(0, 0, "Notes", DEMO_BOLD)
    sheet.col(0).width = 256 * 90
    for r, line in enumerate(lines, start=1):
        sheet.write(r, 0, line)


def demo_book():
    book = xlwt.Workbook(encoding="utf-8")
    book.owner = DEMO_AUTHOR
    return book


def write_demo(folder):
    os.makedirs(folder, exist_ok=True)
    case_study = demo_book()
    demo_geochemistry_sheet(case_study, "Case study 1998",
                            demo_samples("TCS98", 199801, datetime.date(1998, 7, 6), True))
    demo_notes_sheet(case_study, DEMO_NOTES + [DEMO_CASE_NOTE])
    case_study.save(os.path.join(folder, DEMO_CASE_STUDY))

    regional = demo_book()
    demo_geochemistry_sheet(regional, "1998",
                            demo_samples("R98", 199802, datetime.date(1998, 6, 15), False))
    demo_geochemistry_sheet(regional, "1999",
                            demo_samples("R99", 199902, datetime.date(1999, 6, 21), False))
    demo_notes_sheet(regional, DEMO_NOTES)
    regional.save(os.path.join(folder, DEMO_REGIONAL))


def main(argv):
    if len(argv) == 3 and argv[1] == "--large":
        large_book(60000).save(argv[2])
        return 0
    if len(argv) == 3 and argv[1] == "--demo":
        write_demo(argv[2])
        return 0
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    folder = argv[1]
    os.makedirs(folder, exist_ok=True)

    values = biff_stream(values_book())
    values_doc = compound(values)
    write(folder, "values.xls", values_doc)
    write(folder, "dates_1904.xls", compound(biff_stream(dates_1904_book())))
    write(folder, "sheets.xls", compound(biff_stream(sheets_book())))
    write(folder, "sheet_protected.xls", compound(biff_stream(sheet_protected_book())))
    write(folder, "continued_strings.xls", compound(biff_stream(continued_strings_book())))
    write(folder, "booleans.xls", compound(biff_stream(booleans_book())))
    write(folder, "biff2_booleans.xls", legacy_booleans(2))
    write(folder, "biff3_booleans.xls", legacy_booleans(3))

    # The stream starts at 512 (after the header): cut inside it.
    write(folder, "truncated.xls", values_doc[:512 + len(values) // 2])
    # A whole compound document whose workbook stream stops in its sheet.
    write(folder, "stream_cut.xls", compound(values[:len(values) * 3 // 4]))
    write(folder, "empty.xls", b"")
    write(folder, "wrong_magic.xls", bytes((i * 37 + 11) % 256 for i in range(700)))
    write(folder, "xlsx_named_xls.xls", xlsx_bytes())
    write(folder, "text_named_xls.xls",
          "station,river,km\r\nS1,Elbe,12.5\r\nS2,Havel,40\r\n".encode())
    write(folder, "access_named_xls.xls",
          b"\x00\x01\x00\x00Standard Jet DB\x00" + b"\x00" * 2028)
    write(folder, "pdf_named_xls.xls", b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n")
    write(folder, "no_workbook.xls", renamed_stream(values_doc, "Workbook", "Document"))
    write(folder, "encrypted.xls", compound(with_filepass(values)))
    write(folder, "huge_claim.xls",
          compound(with_huge_dimension(biff_stream(sheet_protected_book()))))
    write(folder, "format_text_overflow.xls", compound(with_long_format(values)))
    write(folder, "label_text_overflow.xls", compound(with_long_label(values)))
    write(folder, "sheet_name_overflow.xls", compound(with_long_sheet_name(values)))
    write(folder, "sst_continue_overflow.xls", compound(with_long_continuation(values)))
    write(folder, "sst_skip_overflow.xls", compound(with_long_skip(values)))
    write(folder, "dimension_twice.xls", compound(with_dimension_twice(values)))
    write(folder, "far_date.xls", compound(with_far_date(values)))
    write(folder, "directory_name_overflow.xls", with_long_root_name(values_doc))
    write(folder, "empty_stream.xls", with_empty_stream(values_doc))
    write(folder, "cell_twice.xls", compound(with_date_cell_twice(values)))
    write(folder, "sheet_unsized.xls",
          compound(with_first_dimension_hidden(biff_stream(sheets_book()))))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
