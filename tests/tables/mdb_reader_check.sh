#!/usr/bin/env bash
# Usage: mdb_reader_check.sh DATA_DIR MODULES_DIR
#
# Reads the database fixtures of DATA_DIR (tests/data/tables), the demo
# disc's two databases and a large database written for the run with
# mdb-reader (mdb_reader_check.mjs), a reader written apart from mdbtools.
# First checks that the committed fixtures (the Jet 3 values_jet3.mdb among
# them) and demo databases are what tools/table-fixtures/make_databases.py
# writes now. The npm packages come
# from the committed lock file, installed into MODULES_DIR.
# Exit 77 (skipped) when node, npm or python3 is missing, unless the test
# command requires every tool (TESSEL_REQUIRE_TOOLS).
set -euo pipefail

data="$1" modules="$2"
here=$(CDPATH='' cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)
root=$(cd "$here/../.." && pwd -P)
maker="$root/tools/table-fixtures/make_databases.py"
appendices="$root/demo-disc/Surficial/Publications/Bulletin 11/Appendices"
python=${PYTHON3:-/usr/bin/python3}

missing=""
command -v node >/dev/null || missing+=" nodejs"
command -v npm >/dev/null || missing+=" npm"
[[ -x "$python" ]] || missing+=" python3"
if [[ -n "$missing" ]]; then
  if [[ -n "${TESSEL_REQUIRE_TOOLS:-}" ]]; then
    echo "FAIL: missing:$missing (scripts/deps.sh installs them)" >&2
    exit 1
  fi
  echo "SKIP: missing:$missing"
  exit 77
fi

mkdir -p "$modules"
if ! cmp -s "$here/package-lock.json" "$modules/package-lock.json" || [[ ! -d "$modules/node_modules" ]]; then
  cp "$here/package.json" "$here/package-lock.json" "$modules/"
  (cd "$modules" && npm ci --ignore-scripts --no-audit --no-fund)
fi
cp "$here/mdb_reader_check.mjs" "$modules/"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The committed files are the writer's output, byte for byte.
mkdir "$work/fixtures" "$work/demo"
cp "$data/values.xls" "$work/fixtures/"
"$python" "$maker" "$work/fixtures"
"$python" "$maker" --demo "$work/demo"
stale=0
for made in "$work"/fixtures/*.mdb "$work"/fixtures/*.expected.json; do
  cmp -s "$made" "$data/$(basename "$made")" ||
    { echo "FAIL: $data/$(basename "$made") is not what make_databases.py writes" >&2; stale=1; }
done
for made in "$work"/demo/*.mdb; do
  cmp -s "$made" "$appendices/$(basename "$made")" ||
    { echo "FAIL: the demo disc's $(basename "$made") is not what make_databases.py --demo writes" >&2; stale=1; }
done
[[ $stale == 0 ]] || exit 1

rows=100000
start=$(date +%s)
"$python" "$maker" --large "$work/large.mdb" "$rows"
echo "make_databases.py --large: $rows rows in $(( $(date +%s) - start )) s, $(stat -c %s "$work/large.mdb") bytes"

node "$modules/mdb_reader_check.mjs" "$data" "$appendices" "$work/large.mdb" "$rows"
