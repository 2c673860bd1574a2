#!/usr/bin/env python3
"""Usage: order.py PROGRAM LINK_MAP CALLGRIND_OUT [PAGES] > ORDER

The section order of the disc's Linux program: the input sections of the
functions that a start of the program ran (CALLGRIND_OUT, from
valgrind --tool=callgrind --demangle=no), in the order the profile first
names them, found by address in the unstripped PROGRAM and its gold link map
LINK_MAP; then, when PAGES lists the program's file pages that a start read
(one page number a line), the read-only data sections on those pages. gold's
--section-ordering-file takes the result."""
import bisect
import re
import subprocess
import sys

PAGE = 4096


def sections_of(link_map):
    """(address, size, name) of every placed input section of the map."""
    found = []
    pending = None
    for line in open(link_map, errors="replace"):
        if line.startswith(" .") or line.startswith(" COMMON"):
            fields = line.split()
            if len(fields) >= 3 and fields[1].startswith("0x"):
                name, addr, size = fields[0], int(fields[1], 16), int(fields[2], 16)
                if addr and size:
                    found.append((addr, size, name))
                pending = None
            else:
                pending = fields[0]
        elif pending is not None:
            fields = line.split()
            if len(fields) >= 2 and fields[0].startswith("0x") and fields[1].startswith("0x"):
                addr, size = int(fields[0], 16), int(fields[1], 16)
                if addr and size:
                    found.append((addr, size, pending))
            pending = None
    found.sort()
    return found


def symbols_of(program):
    """Function name -> address of the unstripped program."""
    out = subprocess.run(["nm", "--defined-only", program], capture_output=True, text=True,
                         check=True).stdout
    symbols = {}
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in "tTwW":
            symbols.setdefault(fields[2], int(fields[0], 16))
    return symbols


def profiled_functions(callgrind_out):
    """Function names in the order the profile first names them."""
    names, order, seen = {}, [], set()
    for line in open(callgrind_out, errors="replace"):
        m = re.match(r"^(fn|cfn)=\((\d+)\)(?: (.*))?$", line.strip())
        if not m:
            continue
        kind, number, name = m.groups()
        if name:
            names[number] = name
        if kind == "fn" and names.get(number) and names[number] not in seen:
            seen.add(names[number])
            order.append(names[number])
    return order


def file_offsets(program):
    """A function from an address to its offset in the program's file."""
    out = subprocess.run(["readelf", "-l", "-W", program], capture_output=True, text=True,
                         check=True).stdout
    loads = []
    for line in out.splitlines():
        fields = line.split()
        if fields and fields[0] == "LOAD":
            loads.append((int(fields[2], 16), int(fields[1], 16), int(fields[4], 16)))

    def offset(addr):
        for vaddr, off, filesz in loads:
            if vaddr <= addr < vaddr + filesz:
                return addr - vaddr + off
        return None

    return offset


def main():
    program, link_map, profile = sys.argv[1:4]
    pages = set()
    if len(sys.argv) > 4:
        pages = {int(x) for x in open(sys.argv[4]) if x.strip()}
    sections = sections_of(link_map)
    starts = [s[0] for s in sections]
    symbols = symbols_of(program)

    def section_at(addr):
        i = bisect.bisect_right(starts, addr) - 1
        if i >= 0 and sections[i][0] <= addr < sections[i][0] + sections[i][1]:
            return sections[i][2]
        return None

    written = set()

    def emit(name):
        # A bare ".text" or ".rodata" would match every such section.
        if name and name.count(".") >= 2 and name not in written:
            written.add(name)
            print(name)

    for function in profiled_functions(profile):
        if function in symbols:
            emit(section_at(symbols[function]))
    if pages:
        offset = file_offsets(program)
        for addr, size, name in sections:
            if not name.startswith((".rodata.", ".data.rel.ro.", ".data.")):
                continue
            start = offset(addr)
            if start is None:
                continue
            first, last = start // PAGE, (start + size - 1) // PAGE
            if any(p in pages for p in range(first, last + 1)):
                emit(name)


if __name__ == "__main__":
    main()
