#!/usr/bin/env bash
# Usage: linux_program_test.sh PROGRAM SYSTEM_LIST
#
# The disc's one-file Linux program starts on every x86-64 desktop since
# Debian 11: it asks the C library for nothing newer than glibc 2.31 and the
# C++ runtime for nothing newer than Debian 11's (GCC 10: GLIBCXX_3.4.28,
# CXXABI_1.3.12; ours is linked in, so normally nothing at all); it loads
# only the libraries that SYSTEM_LIST says every desktop has, through the
# standard loader, with no run path of its own.
set -euo pipefail

program=$1 system_list=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

header=$(readelf -h "$program")
grep -q 'Class: *ELF64' <<<"$header" && grep -q 'Machine: *Advanced Micro Devices X86-64' <<<"$header" ||
  fail "$program is not an x86-64 ELF program"

# The newest version of each library that the program's symbols ask for.
newest() {  # newest PREFIX: the highest PREFIX_x.y.z among the dynamic symbols
  readelf --dyn-syms -W "$program" | grep -o "@$1_[0-9][0-9.]*" | sed "s/^@$1_//" | sort -uV | tail -n 1
}
at_most() {  # at_most WHAT HAVE LIMIT
  [[ -z "$2" ]] && return 0
  [[ "$(printf '%s\n%s\n' "$2" "$3" | sort -V | tail -n 1)" == "$3" ]] ||
    fail "the program needs $1 $2; Debian 11 has $3"
}
glibc=$(newest GLIBC)
[[ -n "$glibc" ]] || fail "no versioned C library symbols: is $program dynamically linked?"
at_most GLIBC "$glibc" 2.31
at_most GLIBCXX "$(newest GLIBCXX)" 3.4.28
at_most CXXABI "$(newest CXXABI)" 1.3.12
echo "newest versions asked for: GLIBC_${glibc:-none}, GLIBCXX_$(newest GLIBCXX), CXXABI_$(newest CXXABI) (empty: linked in)"

readelf -l "$program" | grep -q 'Requesting program interpreter: /lib64/ld-linux-x86-64.so.2' ||
  fail "the program does not use the standard loader /lib64/ld-linux-x86-64.so.2"
if readelf -d "$program" | grep -q -E '\((RPATH|RUNPATH)\)'; then
  fail "the program has a run path of its own: $(readelf -d "$program" | grep -E 'R(UN)?PATH')"
fi

patterns=()
while IFS= read -r line; do
  line=${line%%#*}
  [[ "$line" == *"|"* ]] || continue
  read -r -a names <<<"${line#*|}"
  patterns+=("${names[@]}")
done <"$system_list"
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
for soname in $needed; do
  listed=0
  for pattern in "${patterns[@]}"; do
    # shellcheck disable=SC2053  # the pattern is meant to match as a glob
    [[ "$soname" == $pattern ]] && { listed=1; break; }
  done
  ((listed)) || fail "the program loads $soname, which is not among the libraries every desktop has"
done
echo "loads: $(echo $needed)"

((failures == 0)) || exit 1
echo "PASS: $program needs nothing newer than Debian 11 has"
