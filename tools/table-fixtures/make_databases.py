#!/usr/bin/python3
"""Writes the database reader's test databases (tests/data/tables/*.mdb), a
large one for the benchmark, and the demo disc's two databases.

Usage: make_databases.py OUT_DIR             the small databases the tests keep
       make_databases.py --large PATH [ROWS] one table of ROWS rows (100,000
                                             unless given), which the
                                             benchmark makes at run time
       make_databases.py --demo OUT_DIR      the demo disc's two "Appendix 2"
                                             databases; for the disc OUT_DIR
                                             is "demo-disc/Surficial/
                                             Publications/Bulletin 11/
                                             Appendices"

The demo databases, "Appendix 2 - 1998 (and 1999) Regional Till Sample forms
and geochemistry.mdb", hold invented data of the invented Veltra Geological
Survey: "TillSampleForms" (a field form a site: Memo notes, a Boolean
"Checked") and "Geochemistry" ("Au ppb" is Text, below detection "<1"; an
"Analysis cost" in Currency), twelve rows each, the sites and analyses those
of the regional workbook make_workbooks.py --demo writes beside them.

Standard library only: a small writer of Access 2000 (Jet 4) and Access 97
(Jet 3) databases of our own. It writes tables, their rows and the catalog;
no indexes, queries, relationships, properties or passwords.

The sound databases:

  values.mdb           "Samples": one column of each kind (Long Integer,
                       Text, Integer, Byte, Double, Single, Date/Time,
                       Boolean, Currency, Text, Memo, OLE Object) and rows of
                       the edge cases: 0.1 and 1.5e-7, dates before
                       1899-12-30, the largest and smallest currency, NULLs,
                       "<5", markup, quotes, commas and a line break, UTF-8
                       beyond Latin-1, a memo kept in its row, one on a long-
                       value page of its own and one of 100,000 characters
                       over a chain of them, a 3,000-byte OLE value.
                       "Notes": text kept in Jet 4's compressed form.
                       Its catalog also holds a linked table (type 6,
                       "Linked Stations") and a system table (MSysACEs, no
                       rows): neither is a user table.
  values.expected.json what a reader must find in values.mdb (see below)
  many_pages.mdb       "Readings": 2,000 rows over many data pages
  many_pages.expected.json  the same for many_pages.mdb
  values_jet3.mdb      a Jet 3 (Access 97) database, "Samples3": Long
                       Integer, Double, Date/Time, Currency, Boolean, Text
                       and Memo, text in Windows-1252 ("Gießen", "€ 12",
                       "naïve", "<5"), dates before 1900, NULLs, memos kept
                       in the row
  values_jet3.expected.json  the same for values_jet3.mdb

The damaged ones:

  catalog_zeros.mdb    values.mdb with page 2, the catalog's table
                       definition, all zeros
  cut.mdb              values.mdb cut in the middle of a page: the catalog
                       and the first table's rows are whole, the long memo's
                       chain and "Notes" lie past the end
  empty.mdb            no bytes at all
  wrong_magic.mdb      bytes that are no known kind of file
  huge_rows.mdb        a sound database whose table "Claims" says it holds
                       2,000,000,000 rows, its page map marking 30,000 pages
                       from its first data page on, in a file of 7
  xls_named_mdb.mdb    the first 4 KB of values.xls (same folder)

Expected values (*.expected.json): {"tables": [{"name", "columns": [{"name",
"type"}], "rows": [[...]]}], "system_tables": [...], "linked_tables": [...]},
the user tables in catalog order, each value as text: integers plainly,
Single and Double by Python's repr (a Single widened to a double first:
"412001.0", "1.5e-07"), dates "YYYY-MM-DD" at midnight and
"YYYY-MM-DDTHH:MM:SS" otherwise, booleans "true"/"false", currency exact
with its trailing zeros (and a bare point) dropped ("12.3456", "-0.0001",
"5"), text and memos as written, NULL as null, an OLE value as
{"binary": SIZE, "sha256": HEX}. A Boolean is never NULL: its value is its
bit of the null mask.

Dates: a double counting days since 1899-12-30, the time of day as its
fraction. Before 1899-12-30 the integer part counts the days back and the
fraction is still the time of that day, added away from zero:
1899-12-29 06:00 is -1.25, 1850-03-01 00:00 is -18202.0. (So -0.25 and 0.25
both stand for 1899-12-30 06:00; this writer writes 0.25.)

The format as written here (page size 4096, little-endian throughout; the
fields named are those of mdbtools' HACKING.md):

  page 0   the database definition page: 00 01 00 00, "Standard Jet DB\\0",
           version 1 (Jet 4) at 0x14, then 128 bytes from 0x18 masked by
           XOR with the RC4 key stream of the key C7 DA 39 6B (the constant
           every Jet header carries). Unmasked, they hold code page 1252 at
           0x3C, database key 0 at 0x3E (not encrypted), the password area
           at 0x42 all zeros with creation date 0.0 at 0x72 (no password),
           sort order 0x0409 ("General") at 0x6E; all else zero.
  page 1   a data page whose one row is the global page map (type 0, from
           page 0, a bit for each page of the file, all set).
  page 2   the table definition of MSysObjects (the catalog).
  page 3.. the pages holding every table's two usage maps (rows of a data
           page belonging to no table: type 0, a first page and a bit per
           page from it, at least 59 bytes of bits; the free-space map has
           no bit set), then each other table's definition page, the
           catalog's data pages, and each table's data and long-value pages.

  table definition (one page each, next_pg 0): tdef_len the bytes from
  offset 8 to the end of the definition, num_rows the true count, table type
  0x53 for MSys* tables and 0x4E for the others, max_cols = num_cols, no
  indexes, the used_pages and free_pages pointers to the map rows. Each
  column's 25-byte entry: type, column number (both places), its place among
  the variable columns (offset_V) or its offset in the fixed part
  (offset_F), sort order 0x0409 for Text and Memo, flags 0x03 for fixed and
  0x02 for variable columns, misc_flags 0x01 on the text columns of a table
  kept compressed, col_len the fixed size (Boolean 1, stored in no byte),
  Text 510 (255 characters), 0 for Memo and OLE. Names UCS-2 with a 16-bit
  byte count. The definition ends with an 0xFFFF (no long-value column
  maps).

  data page: type 1, free space, the table definition's page, four zero
  bytes, the row count and each row's offset; rows from the end of the page
  down, at most 255 a page. A row: the column count, the fixed part, the
  variable columns, then eod, the variable columns' offsets last to first,
  their count, and the null mask (bit set: not NULL; for a Boolean its
  value). A table with no variable columns has none of eod, offsets or count.

  Text: UCS-2LE; in a compressed table a value that gets shorter is written
  FF FE then one byte a character, a 00 byte switching to two bytes a
  character and back (values with a character whose low byte is 00 stay
  UCS-2).
  Memo (UCS-2LE) and OLE: a 12-byte field in the row, the length in its low
  24 bits and 0x80 in its top byte when the value follows in the row (up to
  64 bytes), 0x40 when it is the one row of a long-value page, 0x00 when it
  is a chain of long-value pages, each row a 4-byte pointer to the next
  (0 at the end) and up to 4,076 bytes. Long-value pages are data pages with
  "LVAL" in place of the table's page; single-row values share them.
  A data pointer is page << 8 | row.

  Catalog (MSysObjects) columns: Id, ParentId, Name, Owner, Type,
  DateCreate, DateUpdate, Flags, Database, Connect, ForeignName,
  RmtInfoShort, RmtInfoLong, Lv, LvProp, LvModule, LvExtra. Rows: the
  containers "Databases", "Tables" and "Relationships" (type 3, Id
  0x0F000000 + n); MSysObjects (type 1, Id 2, flags 0x80000000); each table
  (type 1, Id its definition page, ParentId the Tables container; system
  tables flag 0x80000000); each linked table (type 6, Database the linked
  file, ForeignName its table there).

Jet 3 (database_bytes(..., version=3)) differs from the above in:

  pages    2048 bytes. The header page has version 0 at 0x14 and 126 bytes
           masked from 0x18: code page 1252 at 0x3C, sort order 0x0409 at
           0x3A, a 20-byte password area at 0x42, no creation date.
  data page  no four unknown bytes: the row count at 8, the row offsets
           from 10.
  row      the column count, eod, the variable columns' offsets and their
           count one byte each. A row is kept under 256 bytes, so it has no
           jump table (a longer one is refused).
  table definition  "VC" at offset 2 in place of the free space; the 35-byte
           block (tdef_len, num_rows, autonumber, table type, max_cols,
           num_var_cols, num_cols, num_idx, num_real_idx, used_pages,
           free_pages); 18 bytes a column: type, column number, offset_V,
           column number, sort order 0x0409 and code page 1252 (0x04E4) for
           Text and Memo, two zero bytes, flags, offset_F, col_len (Text
           255); names in the code page with a one-byte length.
  Text and Memo  bytes of code page 1252 (a character it lacks is an
           error); a chain's rows hold up to 2,032 bytes.

Python API: Column(name, kind, compressed=False), Table(name, columns, rows,
system=False, compressed=False), Linked(name, database, foreign_name);
database_bytes(tables, linked=(), version=4) gives the file (version=3 for
Jet 3); expected(tables, linked) the expected-values dictionary.
"""

import datetime
import decimal
import hashlib
import json
import math
import os
import random
import struct
import sys

PAGE = 4096  # Jet 4's page; Jet 3's is JET3_PAGE
JET3_PAGE = 2048
JET3_CODE_PAGE = 1252

BOOLEAN, BYTE, INTEGER, LONG, CURRENCY, SINGLE, DOUBLE, DATETIME = range(1, 9)
BINARY, TEXT, OLE, MEMO = 0x09, 0x0A, 0x0B, 0x0C

TYPE_NAMES = {
    BOOLEAN: "Boolean", BYTE: "Byte", INTEGER: "Integer", LONG: "Long Integer",
    CURRENCY: "Currency", SINGLE: "Single", DOUBLE: "Double", DATETIME: "Date/Time",
    BINARY: "Binary", TEXT: "Text", OLE: "OLE Object", MEMO: "Memo",
}
FIXED_SIZE = {BOOLEAN: 0, BYTE: 1, INTEGER: 2, LONG: 4, CURRENCY: 8, SINGLE: 4,
              DOUBLE: 8, DATETIME: 8}
FIXED_FORMAT = {BYTE: "<B", INTEGER: "<h", LONG: "<i", CURRENCY: "<q", SINGLE: "<f",
                DOUBLE: "<d", DATETIME: "<d"}
TEXT_LENGTH = 510  # bytes: 255 characters
INLINE_LONG_VALUE = 64  # memo and OLE values up to this many bytes stay in the row
MAX_ROWS_PER_PAGE = 255
SORT_GENERAL = 0x0409
EPOCH = datetime.date(1899, 12, 30)
SYSTEM_FLAG = 0x80000000
HEADER_KEY = bytes([0xC7, 0xDA, 0x39, 0x6B])


class Column:
    def __init__(self, name, kind):
        self.name = name
        self.kind = kind

    @property
    def fixed(self):
        return self.kind in FIXED_SIZE


class Table:
    def __init__(self, name, columns, rows, system=False, compressed=False):
        self.name = name
        self.columns = columns
        self.rows = rows
        self.system = system
        self.compressed = compressed  # text kept in Jet 4's compressed form


class Linked:
    def __init__(self, name, database, foreign_name):
        self.name = name
        self.database = database
        self.foreign_name = foreign_name


# --- values -----------------------------------------------------------------

def rc4(key, length):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 255
        s[i], s[j] = s[j], s[i]
    out = bytearray()
    i = j = 0
    for _ in range(length):
        i = (i + 1) & 255
        j = (j + s[i]) & 255
        s[i], s[j] = s[j], s[i]
        out.append(s[(s[i] + s[j]) & 255])
    return bytes(out)


def jet_date(value):
    """Days since 1899-12-30 with the time of day as the fraction, added away
    from zero before that day."""
    if isinstance(value, datetime.datetime):
        day = value.date()
        seconds = value.hour * 3600 + value.minute * 60 + value.second
    else:
        day, seconds = value, 0
    days = (day - EPOCH).days
    fraction = seconds / 86400.0
    return days + fraction if days >= 0 else days - fraction


def ten_thousandths(value):
    scaled = decimal.Decimal(value) * 10000
    if scaled != scaled.to_integral_value():
        raise ValueError("currency with more than four decimals: %r" % value)
    return int(scaled)


def ucs2(text):
    return text.encode("utf-16-le")


def compressed_text(text):
    """Jet 4's compressed form, or None when it is not shorter or cannot
    hold the text (a code unit whose low byte is 0)."""
    raw = ucs2(text)
    units = [raw[i:i + 2] for i in range(0, len(raw), 2)]
    if any(u[0] == 0 for u in units):
        return None
    out = bytearray(b"\xff\xfe")
    one_byte = True
    for u in units:
        fits = u[1] == 0
        if fits != one_byte:
            out.append(0)
            one_byte = fits
        out += u[:1] if fits else u
    return bytes(out) if len(out) < len(raw) else None


def text_bytes(text, compressed):
    if compressed:
        packed = compressed_text(text)
        if packed is not None:
            return packed
    return ucs2(text)


# --- pages ------------------------------------------------------------------

class DataPage:
    """A data page being filled, rows from its end down. Jet 4's header is
    14 bytes (four unknown ones after the owner), Jet 3's 10."""

    def __init__(self, number, owner, version=4):
        self.number = number
        self.owner = owner  # the table definition's page, or b"LVAL"
        self.rows = []
        self.size = JET3_PAGE if version == 3 else PAGE
        self.header = 10 if version == 3 else 14

    def room(self):
        used = self.header + sum(len(r) + 2 for r in self.rows)
        return self.size - used

    def fits(self, row):
        return len(self.rows) < MAX_ROWS_PER_PAGE and len(row) + 2 <= self.room()

    def add(self, row):
        self.rows.append(bytes(row))
        return self.number << 8 | (len(self.rows) - 1)

    def bytes(self):
        page = bytearray(self.size)
        owner = self.owner if isinstance(self.owner, bytes) else struct.pack("<I", self.owner)
        struct.pack_into("<BBH4s", page, 0, 1, 1, self.room(), owner)
        struct.pack_into("<H", page, self.header - 2, len(self.rows))
        end = self.size
        for i, row in enumerate(self.rows):
            start = end - len(row)
            page[start:end] = row
            struct.pack_into("<H", page, self.header + 2 * i, start)
            end = start
        return bytes(page)


class Writer:
    def __init__(self, version=4):
        self.version = version
        self.page_size = JET3_PAGE if version == 3 else PAGE
        self.pages = {}  # number -> bytes or DataPage
        self.count = 0
        self.lval = None

    def page(self, number, owner):
        return DataPage(number, owner, self.version)

    def text(self, text):
        """Text and memo values: UCS-2LE (Jet 4), bytes of the code page (Jet 3)."""
        return text.encode("cp%d" % JET3_CODE_PAGE) if self.version == 3 else ucs2(text)

    def allocate(self):
        self.count += 1
        return self.count - 1

    def data_page(self, owner):
        page = self.page(self.allocate(), owner)
        self.pages[page.number] = page
        return page

    # Long values (memo and OLE) ---------------------------------------------

    def long_value(self, data):
        """The 12-byte field a row holds for a memo or OLE value."""
        if len(data) >= 1 << 24:
            raise ValueError("long value of %d bytes" % len(data))
        if len(data) <= INLINE_LONG_VALUE:
            return struct.pack("<III", len(data) | 0x80 << 24, 0, 0) + data
        header = 10 if self.version == 3 else 14
        if len(data) <= self.page_size - header - 2:
            if self.lval is None or not self.lval.fits(data):
                self.lval = self.data_page(b"LVAL")
            pointer = self.lval.add(data)
            return struct.pack("<III", len(data) | 0x40 << 24, pointer, 0)
        chunk = self.page_size - header - 2 - 4
        chunks = [data[i:i + chunk] for i in range(0, len(data), chunk)]
        pages = [self.data_page(b"LVAL") for _ in chunks]
        for k, (page, chunk) in enumerate(zip(pages, chunks)):
            following = pages[k + 1].number << 8 if k + 1 < len(pages) else 0
            page.add(struct.pack("<I", following) + chunk)
        return struct.pack("<III", len(data), pages[0].number << 8, 0)

    # Rows -------------------------------------------------------------------

    def row(self, table, layout, values):
        columns = table.columns
        if len(values) != len(columns):
            raise ValueError("%s: %d values for %d columns" % (table.name, len(values), len(columns)))
        fixed = bytearray(layout.fixed_length)
        mask = bytearray((len(columns) + 7) // 8)
        var_data = []
        for number, (column, value) in enumerate(zip(columns, values)):
            present = value is not None
            if column.kind == BOOLEAN:
                present = bool(value)
            elif column.fixed and value is not None:
                if column.kind == CURRENCY:
                    value = ten_thousandths(value)
                elif column.kind == DATETIME:
                    value = jet_date(value)
                struct.pack_into(FIXED_FORMAT[column.kind], fixed, layout.fixed_offset[number], value)
            if present:
                mask[number // 8] |= 1 << (number % 8)
            if not column.fixed:
                if value is None:
                    data = b""
                elif column.kind == TEXT:
                    if self.version == 3:
                        data = self.text(value)
                    else:
                        data = text_bytes(value, table.compressed)
                    if len(data) > (255 if self.version == 3 else TEXT_LENGTH):
                        raise ValueError("%s.%s: text over 255 characters" % (table.name, column.name))
                elif column.kind == BINARY:
                    data = bytes(value)
                elif column.kind == MEMO:
                    data = self.long_value(self.text(value))
                else:  # OLE
                    data = self.long_value(bytes(value))
                var_data.append(data)
        # Jet 4's counts and offsets take two bytes, Jet 3's one.
        field = "<B" if self.version == 3 else "<H"
        out = bytearray(struct.pack(field, len(columns))) + fixed
        if layout.var_count == 0:
            return bytes(out + mask)
        offsets = []
        for data in var_data:
            offsets.append(len(out))
            out += data
        eod = len(out)
        if eod > 0xFFFF:
            raise ValueError("row too long")
        if self.version == 3 and eod + len(offsets) + 2 + len(mask) > 255:
            # Its offsets would need Jet 3's jump table, which is not written.
            raise ValueError("%s: a Jet 3 row over 255 bytes" % table.name)
        out += struct.pack(field, eod)
        for offset in reversed(offsets):
            out += struct.pack(field, offset)
        out += struct.pack(field, len(offsets)) + mask
        return bytes(out)

    def write_rows(self, table, layout, tdef_page):
        pages = []
        page = None
        for values in table.rows:
            row = self.row(table, layout, values)
            if len(row) + 2 > self.page(0, 0).room():
                raise ValueError("%s: a row of %d bytes" % (table.name, len(row)))
            if page is None or not page.fits(row):
                page = self.data_page(tdef_page)
                pages.append(page.number)
            page.add(row)
        return pages


class Layout:
    """Where each column of a table lies in its rows."""

    def __init__(self, table):
        self.fixed_offset = {}
        self.var_index = {}
        offset = 0
        for number, column in enumerate(table.columns):
            if column.fixed:
                self.fixed_offset[number] = offset
                offset += FIXED_SIZE[column.kind]
            else:
                self.var_index[number] = len(self.var_index)
        self.fixed_length = offset
        self.var_count = len(self.var_index)


def usage_map(pages, minimum_bits=59 * 8, set_bits=True):
    start = min(pages) if pages else 0
    bits = max(minimum_bits, (max(pages) - start + 1) if pages else 0)
    bitmap = bytearray((bits + 7) // 8)
    if set_bits:
        for p in pages:
            bitmap[(p - start) // 8] |= 1 << ((p - start) % 8)
    return struct.pack("<BI", 0, start) + bytes(bitmap)


def jet3_table_definition(table, layout, num_rows, used_pointer, free_pointer):
    """Jet 3's: the 35-byte block, 18 bytes a column, names in the code page
    with a one-byte length."""
    columns = table.columns
    body = bytearray()
    body += struct.pack("<III", 0, num_rows, 0)  # tdef_len (below), rows, next autonumber
    body += struct.pack("<BHHHIIII", 0x53 if table.system else 0x4E, len(columns),
                        layout.var_count, len(columns), 0, 0, used_pointer, free_pointer)
    for number, column in enumerate(columns):
        textual = column.kind in (TEXT, MEMO)
        if column.kind == BOOLEAN:
            length = 1
        elif column.fixed:
            length = FIXED_SIZE[column.kind]
        elif column.kind in (TEXT, BINARY):
            length = 255
        else:
            length = 0
        body += struct.pack("<BHHHHHHBHH", column.kind, number,
                            layout.var_index.get(number, 0), number,
                            SORT_GENERAL if textual else 0,
                            JET3_CODE_PAGE if textual else 0, 0,
                            0x03 if column.fixed else 0x02,
                            layout.fixed_offset.get(number, 0), length)
    for column in columns:
        name = column.name.encode("cp%d" % JET3_CODE_PAGE)
        body += struct.pack("<B", len(name)) + name
    body += b"\xff\xff"
    struct.pack_into("<I", body, 0, len(body))
    if 8 + len(body) > JET3_PAGE:
        raise ValueError("%s: table definition over one page" % table.name)
    page = bytearray(JET3_PAGE)
    struct.pack_into("<BB2sI", page, 0, 2, 1, b"VC", 0)
    page[8:8 + len(body)] = body
    return bytes(page)


def table_definition(table, layout, num_rows, used_pointer, free_pointer, version=4):
    if version == 3:
        return jet3_table_definition(table, layout, num_rows, used_pointer, free_pointer)
    columns = table.columns
    body = bytearray()
    body += struct.pack("<II", 0, 0)  # tdef_len (below), unknown
    body += struct.pack("<II", num_rows, 0)  # rows, next autonumber
    body += struct.pack("<B3xI8x", 1, 0)  # autonumber flag, complex autonumber
    body += struct.pack("<BHHHIIII", 0x53 if table.system else 0x4E, len(columns),
                        layout.var_count, len(columns), 0, 0, used_pointer, free_pointer)
    for number, column in enumerate(columns):
        textual = column.kind in (TEXT, MEMO)
        flags = 0x03 if column.fixed else 0x02
        misc_flags = 0x01 if table.compressed and column.kind == TEXT else 0
        if column.kind == BOOLEAN:
            length = 1
        elif column.fixed:
            length = FIXED_SIZE[column.kind]
        elif column.kind in (TEXT, BINARY):
            length = TEXT_LENGTH if column.kind == TEXT else 255
        else:
            length = 0
        body += struct.pack("<BIHHHHHBBIHH", column.kind, 0, number,
                            layout.var_index.get(number, 0), number,
                            SORT_GENERAL if textual else 0, 0, flags, misc_flags, 0,
                            layout.fixed_offset.get(number, 0), length)
    for column in columns:
        name = ucs2(column.name)
        body += struct.pack("<H", len(name)) + name
    body += b"\xff\xff"
    struct.pack_into("<I", body, 0, len(body))
    if 8 + len(body) > PAGE:
        raise ValueError("%s: table definition over one page" % table.name)
    page = bytearray(PAGE)
    struct.pack_into("<BBHI", page, 0, 2, 1, PAGE - 8 - len(body) - 8, 0)
    page[8:8 + len(body)] = body
    return bytes(page)


def header_page(version=4):
    jet3 = version == 3
    plain = bytearray(JET3_PAGE if jet3 else PAGE)
    plain[0:4] = b"\x00\x01\x00\x00"
    plain[4:20] = b"Standard Jet DB\x00"
    struct.pack_into("<I", plain, 0x14, 0 if jet3 else 1)
    struct.pack_into("<HI", plain, 0x3C, JET3_CODE_PAGE if jet3 else 1252, 0)
    if jet3:
        struct.pack_into("<H", plain, 0x3A, SORT_GENERAL)
    else:
        struct.pack_into("<I", plain, 0x6E, SORT_GENERAL)
        struct.pack_into("<d", plain, 0x72, 0.0)
    masked = 126 if jet3 else 128
    stream = rc4(HEADER_KEY, masked)
    for i in range(masked):
        plain[0x18 + i] ^= stream[i]
    return bytes(plain)


CATALOG_COLUMNS = [
    Column("Id", LONG), Column("ParentId", LONG), Column("Name", TEXT),
    Column("Owner", BINARY), Column("Type", INTEGER), Column("DateCreate", DATETIME),
    Column("DateUpdate", DATETIME), Column("Flags", LONG), Column("Database", MEMO),
    Column("Connect", MEMO), Column("ForeignName", TEXT), Column("RmtInfoShort", BINARY),
    Column("RmtInfoLong", OLE), Column("Lv", OLE), Column("LvProp", OLE),
    Column("LvModule", OLE), Column("LvExtra", OLE),
]
CONTAINER_DATABASES, CONTAINER_TABLES, CONTAINER_RELATIONSHIPS = (
    0x0F000000, 0x0F000001, 0x0F000002)
CREATED = datetime.datetime(1999, 11, 4, 9, 12, 40)


def signed32(value):
    return value - (1 << 32) if value >= 1 << 31 else value


def catalog_row(id_, parent, name, type_, flags, database=None, foreign_name=None,
                connect=None):
    return [signed32(id_), signed32(parent), name, None, type_, CREATED, CREATED,
            signed32(flags), database, connect, foreign_name, None, None, None, None, None, None]


def database_bytes(tables, linked=(), *, version=4, claim_rows=None, claim_pages=None):
    """The whole file, Jet 4 or (version=3) Jet 3. claim_rows/claim_pages
    ({table name: n}) make a table definition claim more than it holds (for
    the damaged fixtures)."""
    if version not in (3, 4):
        raise ValueError("Jet version %r" % version)
    claim_rows = claim_rows or {}
    claim_pages = claim_pages or {}
    w = Writer(version)
    for _ in range(3):
        w.allocate()  # header, global map, catalog definition
    catalog = Table("MSysObjects", CATALOG_COLUMNS, [], system=True)
    every = [catalog] + list(tables)
    map_pages = [w.allocate() for _ in range(1 + sum(len(t.rows) for t in tables) // 300000)]
    tdef = {id(catalog): 2}
    for t in tables:
        tdef[id(t)] = w.allocate()

    catalog.rows = [
        catalog_row(CONTAINER_DATABASES, 0x0F000000, "Databases", 3, 0),
        catalog_row(CONTAINER_TABLES, CONTAINER_DATABASES, "Tables", 3, 0),
        catalog_row(CONTAINER_RELATIONSHIPS, CONTAINER_DATABASES, "Relationships", 3, 0),
        catalog_row(2, CONTAINER_TABLES, "MSysObjects", 1, SYSTEM_FLAG),
    ]
    for t in tables:
        catalog.rows.append(catalog_row(tdef[id(t)], CONTAINER_TABLES, t.name, 1,
                                        SYSTEM_FLAG if t.system else 0))
    for n, link in enumerate(linked):
        catalog.rows.append(catalog_row(0x0F000100 + n, CONTAINER_TABLES, link.name, 6, 0,
                                        database=link.database, foreign_name=link.foreign_name))

    layouts = {id(t): Layout(t) for t in every}
    data_pages = {}
    for t in every:
        w.lval = None
        data_pages[id(t)] = w.write_rows(t, layouts[id(t)], tdef[id(t)])

    # The usage maps, two rows a table, on the pages kept for them.
    pointers = {}
    map_page_iter = iter(map_pages)
    page = w.page(next(map_page_iter), 0)
    for t in every:
        pages = data_pages[id(t)]
        used = usage_map(pages)
        if t.name in claim_pages:  # every bit set, far past the end of the file
            used = struct.pack("<BI", 0, min(pages)) + b"\xff" * (claim_pages[t.name] // 8)
        free = usage_map(pages, set_bits=False)
        both = []
        for row in (used, free):
            if not page.fits(row):
                w.pages[page.number] = page
                page = w.page(next(map_page_iter), 0)
            both.append(page.add(row))
        pointers[id(t)] = both
    w.pages[page.number] = page
    for number in map_pages:
        w.pages.setdefault(number, w.page(number, 0))

    for t in every:
        rows = claim_rows.get(t.name, len(t.rows))
        w.pages[tdef[id(t)]] = table_definition(t, layouts[id(t)], rows, *pointers[id(t)],
                                                version=version)

    w.pages[0] = header_page(version)
    total = w.count
    global_map = w.page(1, 0)
    global_map.add(usage_map(list(range(total)), minimum_bits=0))
    w.pages[1] = global_map

    out = bytearray()
    for number in range(total):
        page = w.pages[number]
        out += page.bytes() if isinstance(page, DataPage) else page
    return bytes(out)


# --- expected values --------------------------------------------------------

def currency_text(value):
    n = ten_thousandths(value)
    sign = "-" if n < 0 else ""
    whole, fraction = divmod(abs(n), 10000)
    text = "%s%d.%04d" % (sign, whole, fraction)
    return text.rstrip("0").rstrip(".")


def value_text(kind, value):
    if kind == BOOLEAN:
        return "true" if value else "false"
    if value is None:
        return None
    if kind in (BYTE, INTEGER, LONG):
        return str(value)
    if kind == CURRENCY:
        return currency_text(value)
    if kind == SINGLE:
        return repr(struct.unpack("<f", struct.pack("<f", value))[0])
    if kind == DOUBLE:
        return repr(float(value))
    if kind == DATETIME:
        if isinstance(value, datetime.datetime) and value.time() != datetime.time(0):
            return value.strftime("%Y-%m-%dT%H:%M:%S")
        return value.strftime("%Y-%m-%d")
    if kind in (TEXT, MEMO):
        return value
    return {"binary": len(value), "sha256": hashlib.sha256(bytes(value)).hexdigest()}


def expected(tables, linked=()):
    return {
        "tables": [
            {"name": t.name,
             "columns": [{"name": c.name, "type": TYPE_NAMES[c.kind]} for c in t.columns],
             "rows": [[value_text(c.kind, v) for c, v in zip(t.columns, row)] for row in t.rows]}
            for t in tables if not t.system
        ],
        "system_tables": ["MSysObjects"] + [t.name for t in tables if t.system],
        "linked_tables": [link.name for link in linked],
    }


def expected_json(tables, linked=()):
    """One row a line, so that a difference shows where it is."""
    data = expected(tables, linked)
    lines = ["{", '"tables": [']
    for i, t in enumerate(data["tables"]):
        lines.append("{")
        lines.append('"name": %s,' % json.dumps(t["name"], ensure_ascii=False))
        lines.append('"columns": %s,' % json.dumps(t["columns"], ensure_ascii=False))
        lines.append('"rows": [')
        rows = [json.dumps(r, ensure_ascii=False) for r in t["rows"]]
        lines.append(",\n".join(rows))
        lines.append("]")
        lines.append("}" + ("," if i + 1 < len(data["tables"]) else ""))
    lines.append("],")
    lines.append('"system_tables": %s,' % json.dumps(data["system_tables"], ensure_ascii=False))
    lines.append('"linked_tables": %s' % json.dumps(data["linked_tables"], ensure_ascii=False))
    lines.append("}")
    text = "\n".join(lines) + "\n"
    assert json.loads(text) == data
    return text


# --- the fixtures -----------------------------------------------------------

def long_memo(characters=100000):
    """Numbered lines, so that a chunk out of place shows; some characters
    outside ASCII."""
    lines = []
    n = 0
    while sum(len(s) for s in lines) < characters:
        n += 1
        lines.append("Line %05d of the field notes: till, Gewässer ö, 1.5 m €.\n" % n)
    return "".join(lines)[:characters]


def binary_value(size):
    return bytes((i * 7 + 3 + (i >> 8)) % 256 for i in range(size))


SAMPLES_COLUMNS = [
    Column("ID", LONG), Column("Label", TEXT), Column("Count", INTEGER),
    Column("Small", BYTE), Column("Reading", DOUBLE), Column("Ratio", SINGLE),
    Column("Sampled", DATETIME), Column("Checked", BOOLEAN), Column("Cost", CURRENCY),
    Column("Remark", TEXT), Column("Notes", MEMO), Column("Scan", OLE),
]
D = decimal.Decimal


def samples_table():
    dt = datetime.datetime
    rows = [
        [1, "integer and decimals", 412, 7, 0.1, 0.5, datetime.date(1998, 7, 15), True,
         D("12.3456"), "<5", "Short memo, kept in the row.", None],
        [2, "date and time, UTF-8", -3, 0, 3.14159, -2.25, dt(1998, 7, 15, 8, 30), False,
         D("-0.0001"), "Gewässer ö € 花崗岩", long_memo(), binary_value(3000)],
        [3, "small double, before 1900", 32767, 255, 1.5e-7, 1024.75,
         datetime.date(1850, 3, 1), True, D("922337203685477.5807"),
         "<b>&amp;</b><script>", "Memo on a page of its own. " * 60, None],
        [4, "integral double", -32768, 1, 412001.0, 16777216.0, dt(1899, 12, 29, 6, 0),
         False, D("-922337203685477.5808"), 'say "hi", then\r\nnext line', "", None],
        [5, "the epoch", 0, None, -2.5, None, datetime.date(1899, 12, 30), True, D("5"),
         "", None, binary_value(40)],
        [6, "time of day only", None, None, None, None, dt(1899, 12, 30, 8, 30), False,
         D("0.5"), None, None, None],
        [2147483647, "far dates", 9, None, 1e300, None, dt(9999, 12, 31, 23, 59, 59), False,
         None, "a, b", None, None],
        [-2147483648, None, None, None, None, None, None, None, None, None, None, None],
    ]
    return Table("Samples", SAMPLES_COLUMNS, rows)


def notes_table():
    columns = [Column("NoteID", LONG), Column("Station", TEXT), Column("Note", TEXT),
               Column("Written", DATETIME)]
    rows = [
        [1, "S1", "plain ASCII note", datetime.date(1998, 7, 3)],
        [2, "S2", "Gewässer trüb, Kosten 12 € je Probe", datetime.date(1998, 7, 7)],
        [3, "S3", "花崗岩 boulders, €", datetime.datetime(1998, 7, 11, 17, 45)],
        [4, "S4", "Ā has a low byte of zero", None],
        [5, None, "", datetime.date(1999, 8, 23)],
    ]
    return Table("Notes", columns, rows, compressed=True)


def aces_table():
    columns = [Column("ObjectId", LONG), Column("ACM", LONG), Column("FInheritable", BOOLEAN)]
    return Table("MSysACEs", columns, [], system=True)


def samples3_table():
    """Jet 3's values: text and memo in Windows-1252."""
    columns = [Column("ID", LONG), Column("Reading", DOUBLE), Column("Sampled", DATETIME),
               Column("Cost", CURRENCY), Column("Checked", BOOLEAN), Column("Remark", TEXT),
               Column("Notes", MEMO)]
    dt = datetime.datetime
    rows = [
        [1, 0.1, datetime.date(1998, 7, 15), D("12.3456"), True, "Gießen",
         "Short memo: Gießen, 12 € a sample."],
        [2, -2.5, datetime.date(1850, 3, 1), D("-0.0001"), False, "€ 12", "naïve ‰ «»"],
        [3, 1.5e-7, dt(1899, 12, 29, 6, 0), D("922337203685477.5807"), True, "naïve", ""],
        [4, 412001.0, dt(1998, 7, 15, 8, 30), D("5"), False, "<5", None],
        [5, None, None, None, False, None, None],
    ]
    return Table("Samples3", columns, rows)


def values_database():
    tables = [samples_table(), notes_table(), aces_table()]
    linked = [Linked("Linked Stations", "C:\\Field\\stations.mdb", "Stations")]
    return tables, linked


def many_pages_table(rows=2000):
    columns = [Column("RowNo", LONG), Column("Station", TEXT), Column("Value", DOUBLE),
               Column("Taken", DATETIME), Column("Remark", TEXT)]
    data = []
    start = datetime.datetime(1998, 7, 1, 8, 0)
    for i in range(1, rows + 1):
        data.append([i, "S%03d" % (i % 97), i / 8.0, start + datetime.timedelta(minutes=37 * i),
                     None if i % 11 == 0 else "reading %d " % i + "x" * (i % 23)])
    return Table("Readings", columns, data)


def large_table(rows):
    columns = [Column("RowNo", LONG), Column("Station", TEXT), Column("Value", DOUBLE),
               Column("Taken", DATETIME), Column("Cost", CURRENCY), Column("Checked", BOOLEAN),
               Column("Remark", TEXT)]
    data = []
    start = datetime.datetime(1998, 7, 1, 8, 0)
    step = datetime.timedelta(minutes=7)
    for i in range(1, rows + 1):
        data.append([i, "S%d" % (i % 50), i / 8.0, start + step * i, i % 100000,
                     i % 3 == 0, "sample %d" % i])
    return Table("Large", columns, data)


def claims_table():
    columns = [Column("ClaimNo", LONG), Column("Holder", TEXT)]
    return Table("Claims", columns, [[1, "Veltra"], [2, "Tarsk"]])


# --- demo databases ---------------------------------------------------------

class Rng:
    """SplitMix64, as make_workbooks.py's and the demo content tool's Rng."""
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


# The regional sites as make_workbooks.py --demo draws them for the
# "Appendix 2 - 1998 and 1999 Regional Geochemistry.xls" beside the
# databases (same seeds, same draws): sample ID, day sampled, easting,
# northing, Au ppb (a whole number or "<1"), As ppm to 0.1, then Cu, Zn, Pb,
# Ni and Co ppm as whole numbers. So the databases and the workbook agree.
DEMO_SURVEYS = {1998: ("R98", 199802, datetime.date(1998, 6, 15)),
                1999: ("R99", 199902, datetime.date(1999, 6, 21))}


def regional_sites(year):
    prefix, seed, day = DEMO_SURVEYS[year]
    rng = Rng(seed)
    rows = []
    for i in range(12):
        easting = 428000 + rng.int(0, 24) * 500
        northing = 6698000 + rng.int(0, 30) * 500
        au = rng.log_normal(1.5, 1.2)
        arsenic = rng.log_normal(6, 0.35)
        others = [rng.log_normal(median, spread)
                  for median, spread in ((22, 0.3), (58, 0.25), (11, 0.3), (26, 0.3), (9, 0.25))]
        gold = int(math.floor(au + 0.5))
        rows.append(["%s-%03d" % (prefix, i + 1), day, easting, northing,
                     str(gold) if gold >= 1 else "<1", round(arsenic, 1)] +
                    [int(math.floor(v + 0.5)) for v in others])
        day += datetime.timedelta(days=rng.int(1, 4))
    return rows


MATRIX = ["sandy silt", "silty sand", "clayey silt"]
LITHOLOGIES = ["granite", "granodiorite", "mafic volcanic", "quartzite", "mica schist",
               "amphibolite", "felsic volcanic"]
NOTES = [
    "Pit dug to C horizon; frost-heaved boulders nearby.",
    "Compact grey till below 0.5 m of sorted sand.",
    "Sample taken beside a forestry road cut. Some oxidation along fractures.",
    "Stony surface; striated clasts of local granite. Till wet at depth.",
    "Thin till over bedrock at 1.4 m.",
    "Near the showing reported in 1996; gossanous clasts in the pit.",
]


def demo_tables(year):
    """TillSampleForms (the field form of each site) and Geochemistry."""
    rng = random.Random(year * 7 + 11)  # the forms' own fields
    forms = Table("TillSampleForms", [
        Column("SampleID", TEXT), Column("Date sampled", DATETIME), Column("Easting", LONG),
        Column("Northing", LONG), Column("Depth m", DOUBLE), Column("Matrix", TEXT),
        Column("Clast lithology", TEXT), Column("Collector", TEXT), Column("Notes", MEMO),
        Column("Checked", BOOLEAN)], [])
    chemistry = Table("Geochemistry", [
        Column("SampleID", TEXT), Column("Au ppb", TEXT), Column("As ppm", DOUBLE),
        Column("Cu ppm", DOUBLE), Column("Zn ppm", DOUBLE), Column("Pb ppm", DOUBLE),
        Column("Ni ppm", DOUBLE), Column("Co ppm", DOUBLE),
        Column("Analysis cost", CURRENCY)], [])
    for i, site in enumerate(regional_sites(year)):
        sample, day, easting, northing, gold, arsenic = site[:6]
        depth = rng.randint(5, 14) / 10.0
        lithology = ", ".join(rng.sample(LITHOLOGIES, rng.randint(1, 3)))
        note = None if rng.random() < 0.25 else rng.choice(NOTES)
        forms.rows.append([sample, day, easting, northing, depth, rng.choice(MATRIX), lithology,
                           "O. Sande" if i % 2 else "M. Quist", note, rng.random() < 0.8])
        chemistry.rows.append([sample, gold, arsenic] + [float(v) for v in site[6:]] +
                              [D("41.25") if i % 4 == 0 else D("38.5")])
    return [forms, chemistry]


def demo_name(year):
    return "Appendix 2 - %d Regional Till Sample forms and geochemistry.mdb" % year


# --- main -------------------------------------------------------------------

def write(folder, name, data):
    mode = "w" if isinstance(data, str) else "wb"
    kwargs = {"encoding": "utf-8", "newline": "\n"} if mode == "w" else {}
    with open(os.path.join(folder, name), mode, **kwargs) as f:
        f.write(data)


def main(argv):
    if len(argv) in (3, 4) and argv[1] == "--large":
        rows = int(argv[3]) if len(argv) == 4 else 100000
        with open(argv[2], "wb") as f:
            f.write(database_bytes([large_table(rows)]))
        return 0
    if len(argv) == 3 and argv[1] == "--demo":
        os.makedirs(argv[2], exist_ok=True)
        for year in (1998, 1999):
            write(argv[2], demo_name(year), database_bytes(demo_tables(year)))
        return 0
    if len(argv) != 2 or argv[1].startswith("-"):
        sys.stderr.write(__doc__)
        return 2
    folder = argv[1]
    os.makedirs(folder, exist_ok=True)

    tables, linked = values_database()
    values = database_bytes(tables, linked)
    write(folder, "values.mdb", values)
    write(folder, "values.expected.json", expected_json(tables, linked))
    many = [many_pages_table()]
    write(folder, "many_pages.mdb", database_bytes(many))
    write(folder, "many_pages.expected.json", expected_json(many))
    jet3 = [samples3_table()]
    write(folder, "values_jet3.mdb", database_bytes(jet3, version=3))
    write(folder, "values_jet3.expected.json", expected_json(jet3))

    write(folder, "catalog_zeros.mdb", values[:2 * PAGE] + bytes(PAGE) + values[3 * PAGE:])
    pages = len(values) // PAGE
    write(folder, "cut.mdb", values[:(pages // 2) * PAGE + PAGE // 2])
    write(folder, "empty.mdb", b"")
    write(folder, "wrong_magic.mdb", bytes((i * 37 + 11) % 256 for i in range(3 * PAGE)))
    write(folder, "huge_rows.mdb",
          database_bytes([claims_table()], claim_rows={"Claims": 2000000000},
                         claim_pages={"Claims": 30000}))
    with open(os.path.join(folder, "values.xls"), "rb") as f:
        write(folder, "xls_named_mdb.mdb", f.read(PAGE))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
