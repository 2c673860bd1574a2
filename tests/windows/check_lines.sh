# shellcheck shell=bash
# Sourced by the checks of a Windows program (exe_test.sh, os_version_check.sh):
# one line per check, PASS or FAIL, and the count of failures in $fails.
fails=0
check() {  # check NAME CONDITION-STATUS [DETAIL]
  if [[ $2 -eq 0 ]]; then
    echo "PASS  $1"
  else
    echo "FAIL  $1${3:+: $3}"
    fails=$((fails + 1))
  fi
}
