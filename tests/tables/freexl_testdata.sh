#!/usr/bin/env bash
# Usage: freexl_testdata.sh CHECK_TOOL STARTPAGE_TOOL WORK_DIR
#
# FreeXL's own test workbooks (BIFF 2, 3, 4 and 8, from Excel 2003 and
# OpenOffice Calc 95 and 97, both date systems, booleans, long and non-Latin
# text), from the Debian source package of the installed libfreexl-dev,
# fetched as the toolchain scripts fetch theirs and kept in WORK_DIR: on a
# disc of their own, tesselcd-check must read every one as sound, and the
# start page's CSV files must hold the values FreeXL's own tests expect.
# Exit 77 (skipped) when the source cannot be fetched, unless the test
# command requires every tool (TESSEL_REQUIRE_TOOLS).
set -euo pipefail

check="$1" startpage="$2" work="$3"
here=$(CDPATH='' cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)
root=$(cd "$here/../.." && pwd -P)
# shellcheck source=scripts/debian-sources.sh
source "$root/scripts/debian-sources.sh"

version=$(dpkg-query -W -f='${Version}' libfreexl-dev)
source_dir="$work/freexl-$version"
if [[ ! -d "$source_dir/freexl/tests/testdata" ]]; then
  rm -rf "$source_dir"
  mkdir -p "$source_dir"
  if ! fetch_debian_sources "$source_dir" "freexl=$version" ||
    ! unpack_debian_sources "$source_dir" freexl=freexl; then
    rm -rf "$source_dir"
    if [[ -n "${TESSEL_REQUIRE_TOOLS:-}" ]]; then
      echo "FAIL: the freexl $version source package could not be fetched" >&2
      exit 1
    fi
    echo "SKIP: the freexl $version source package could not be fetched"
    exit 77
  fi
fi

disc=$(mktemp -d)
trap 'rm -rf "$disc"' EXIT
mkdir -p "$disc/FreeXL"
cp "$source_dir/freexl/tests/testdata/"*.xls "$disc/FreeXL/"
count=$(find "$disc/FreeXL" -name '*.xls' | wc -l)
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# The checker: every workbook sound, none damaged, protected, too large or
# another kind of file.
report=$("$check" "$disc" 2>&1 || true)
sound=$(grep -c '\[table-contents\]' <<<"$report" || true)
[[ "$sound" -eq "$count" ]] || fail "$sound of $count workbooks read as sound"
if grep -E '\[table-(damaged|protected|too-large|wrong-kind)\]' <<<"$report"; then
  fail "a workbook of FreeXL's tests has a finding"
fi

# The start page: values as FreeXL's own tests expect them, in our text.
out="$disc/out"
"$startpage" "$disc" "$out" >/dev/null
csv_of() {  # the CSV file of the first sheet of the workbook named $1
  local page="$out/start/database.html" rest csv
  rest=$(grep -F -A 1000000 "href=\"../FreeXL/$1\"" "$page" || true)
  csv=$(grep -o 'href="tables/[0-9]*-1\.csv"' <<<"$rest" | head -n 1 | sed 's/href="\(.*\)"/\1/')
  echo "$out/start/${csv:-none}"
}
expect_line() {  # workbook, the line its first sheet's CSV must hold
  local csv
  csv=$(csv_of "$1")
  if ! tr -d '\r' <"$csv" | grep -qxF -- "$2"; then
    fail "$1: no line \"$2\" in its CSV file"
    tr -d '\r' <"$csv" | head -n 5 >&2 || true
  fi
}
expect_line simple2003_21.xls "3.14,-56.3089,0.67,1967-10-01,4,237"             # BIFF 2
expect_line simple2003_3.xls "3.14,-56.3089,0.67,1967-10-01,4"                  # BIFF 3
expect_line simple2003_4.xls "3.14,-56.3089,0.67,1967-10-01,4,237"              # BIFF 4
expect_line simple2003_4_1904.xls "3.14,-56.3089,0.67,1971-10-02,4,237"         # 1904 dates
expect_line simple2003_4_1904.xls "Cell4,Cell5,Cell6,,,2008-12-01"
expect_line simple2003.xls "Cell1,Cell2,Cell3,,,23:34:04"                        # BIFF 8
expect_line datetime2003.xls "2007-11-06T16:28:00,22"
expect_line oocalc_simple97.xls "A,B,2,4.2,11:00:00,2011-08-21T10:23:45,1967-03-11"
expect_line testcase1.xls "2172515,Candelo,Candelo,\"Candelo,Kandelo,Кандело\",-36.76667,149.68333,P,PPL,AU,,2,10550,,,895,,152,Australia/Sydney,2011-08-08"
expect_line testbool.xls "val1,false,1,2.3"                                     # booleans
expect_line testbool.xls "val2,true,2,3.4"

if ((failed)); then
  echo "$report" >&2
  exit 1
fi
echo "PASS: $count workbooks of FreeXL's tests read as sound, with FreeXL's values"
