#!/usr/bin/python3
"""Writes the table benchmark's workbook: one sheet of ROWS rows (default
60,000) in seven columns of the kinds field data has: a sample number, a site
name, a date sampled, an easting and a northing, a measured value (some below
detection, written "<5"), and a note.

Usage: make_bench_sheet.py PATH [ROWS]

Runs on Debian's python3-xlwt (BIFF 8). The benchmark's database comes from
make_databases.py --large.
"""

import sys

import xlwt

DATE = xlwt.easyxf(num_format_str="YYYY-MM-DD")


def main():
    path = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 60000
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Samples")
    header = ["Sample", "Site", "Date sampled", "Easting", "Northing", "Au ppb", "Note"]
    for c, name in enumerate(header):
        sheet.write(0, c, name)
    for r in range(1, rows + 1):
        sheet.write(r, 0, 100000 + r)
        sheet.write(r, 1, "Tarsk till site %d" % (r % 97))
        sheet.write(r, 2, 35000 + r % 3000, DATE)
        sheet.write(r, 3, 428000 + (r * 37) % 12000)
        sheet.write(r, 4, 6698000.5 + (r * 53) % 15000)
        sheet.write(r, 5, "<5" if r % 11 == 0 else (r % 400) / 8.0)
        sheet.write(r, 6, "matrix: silty sand, clasts %d %%" % (r % 60))
        if r % 1000 == 0:
            sheet.flush_row_data()
    book.save(path)


if __name__ == "__main__":
    main()
