#!/usr/bin/env bash
# Usage: tool_libraries_test.sh TOOL PROGRAM...
#
# The libraries that read the disc's content formats the menu program does
# not read itself (FreeXL for the workbooks, libmdb for the Access
# databases, shapelib for the GIS layers) belong to the publisher's tools:
# TOOL (tesselcd-check) must load all three, and no PROGRAM of the disc (the
# developer build, the one-file Linux program, the Windows program) may load
# any of them. A Linux program's libraries are its NEEDED entries (objdump
# -p); a Windows program's the DLLs of its import table and its delayed
# imports (tests/windows/pe_imports.pl).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[[ $# -ge 2 ]] || { echo "usage: $0 TOOL PROGRAM..." >&2; exit 2; }
tool=$1
shift
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# What a program loads, one library name a line, in lower case.
libraries() {
  local program=$1
  if [[ "$(head -c 2 "$program")" == "MZ" ]]; then
    perl "$here/windows/pe_imports.pl" "$program" | awk '{ print $2 }' | sort -u
  else
    objdump -p "$program" | awk '$1 == "NEEDED" { print tolower($2) }'
  fi
}

# The three readers' libraries, as Debian (libfreexl.so.1, libmdb.so.3,
# libshp.so.2) and MinGW (libfreexl-1.dll, libmdb-3.dll, libshp-2.dll,
# shp.dll) name them. libmdbsql (mdbtools' SQL) counts as libmdb.
declare -A patterns=(
  [FreeXL]='^(lib)?freexl([-.]|$)'
  [libmdb]='^(lib)?mdb(sql)?([-.]|$)'
  [shapelib]='^(lib)?shp([-.]|$)'
)

listing=$(libraries "$tool") || { fail "the libraries of $tool cannot be read"; listing=; }
for name in "${!patterns[@]}"; do
  grep -qE "${patterns[$name]}" <<<"$listing" || fail "$tool does not load $name"
done

for program in "$@"; do
  [[ -f "$program" ]] || { fail "$program is missing"; continue; }
  listing=$(libraries "$program") || { fail "the libraries of $program cannot be read"; continue; }
  [[ -n "$listing" ]] || fail "no libraries listed for $program: is it a program?"
  for name in "${!patterns[@]}"; do
    found=$(grep -E "${patterns[$name]}" <<<"$listing" || true)
    [[ -z "$found" ]] || fail "$program loads $name ($found): only the publisher's tools may"
  done
  echo "ok: $program loads none of FreeXL, libmdb, shapelib"
done

if ((failures > 0)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "ok: $tool loads FreeXL, libmdb and shapelib"
