#!/usr/bin/python3
"""Writes a workbook of one sheet of ROWS rows (default 65,536, a full BIFF 8
sheet), one date cell each, every one the DATE given (default 1998-07-15),
for the tests of the separate table reader's limits: a full sheet of
ordinary dates is read within them; a sheet of 9999-12-31, which FreeXL
counts out a day at a time for every cell, is stopped by them.

Usage: make_date_sheet.py PATH [ROWS] [YYYY-MM-DD]

Runs on Debian's python3-xlwt (BIFF 8).
"""

import datetime
import sys

import xlwt


def main():
    path = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 65536
    day = datetime.date.fromisoformat(sys.argv[3]) if len(sys.argv) > 3 else datetime.date(1998, 7, 15)
    style = xlwt.easyxf(num_format_str="YYYY-MM-DD")
    book = xlwt.Workbook()
    sheet = book.add_sheet("Dates")
    for r in range(rows):
        sheet.write(r, 0, day, style)
        if r % 1000 == 999:
            sheet.flush_row_data()
    book.save(path)


if __name__ == "__main__":
    main()
