# shellcheck shell=bash
# Sourced by the tests that run a check of a Windows program on a program
# made to fail it (imports_caught.sh, old_claims/expect_caught.sh).
#
# expect_fail_lines COMMAND... -- LINE...: runs COMMAND and shows its output;
# true when COMMAND fails and its output holds every LINE (each as a piece of
# text anywhere in it). Each LINE not found, and a COMMAND that passes, is
# reported as "MISSING  ...".
expect_fail_lines() {
  local command=() out status=0 expected fails=0
  while (($# > 0)) && [[ $1 != -- ]]; do
    command+=("$1")
    shift
  done
  (($# > 0)) && shift
  out=$("${command[@]}") || status=$?
  echo "$out"
  for expected in "$@"; do
    grep -qF -- "$expected" <<<"$out" || { echo "MISSING  $expected"; fails=$((fails + 1)); }
  done
  ((status != 0)) || { echo "MISSING  a failing exit status"; fails=$((fails + 1)); }
  ((fails == 0))
}
