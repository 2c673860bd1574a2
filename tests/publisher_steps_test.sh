#!/usr/bin/env bash
# Usage: publisher_steps_test.sh REPO BUILD_DIR
#
# The README's steps for the publisher, run as they are written there, in
# their order, on a copy of the demo disc: every command of the section's
# code blocks, with only the placeholders put in (build/ is BUILD_DIR,
# path/to/disc the copy, disc.iso an image in a scratch folder). The build
# step must end with the three tools in build/bin, the checker must find the
# copy clean, the master must write the image; a step that names a tool the
# steps before it did not make fails.
set -euo pipefail

repo="${1:?usage: publisher_steps_test.sh REPO BUILD_DIR}" build="${2:?usage: publisher_steps_test.sh REPO BUILD_DIR}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The commands of the publisher's section: the lines of its code blocks
# (indented within the numbered steps), in order.
mapfile -t steps < <(awk '
  /^## For the publisher/ { inside = 1; next }
  inside && /^##/ { exit }
  inside && /^       [^ ]/ { sub(/^ +/, ""); print }
' "$repo/README.md")
((${#steps[@]} >= 3)) || fail "the README's publisher section has ${#steps[@]} commands, expected at least 3"
printf 'step: %s\n' "${steps[@]}"

cp -r "$repo/demo-disc" "$work/content"
export BUILD_DIR="$build"
checked=0 mastered=0
for step in "${steps[@]}"; do
  command="$step"
  command="${command//path\/to\/disc/$work/content}"
  command="${command//disc.iso/$work/disc.iso}"
  [[ "$command" == build/* ]] && command="$build/${command#build/}"
  [[ "$command" == scripts/* ]] && command="$repo/$command"
  read -r -a words <<<"$command"
  [[ -x "${words[0]}" ]] || fail "the step '$step' runs ${words[0]}, which the steps before it did not make"
  status=0
  (cd "$repo" && "${words[@]}") >"$work/out" 2>&1 || status=$?
  case "$step" in
    *tesselcd-check*)
      ((status == 0)) || { cat "$work/out"; fail "'$step' ended with $status on the demo disc (expected 0)"; }
      checked=1 ;;
    *tesselcd-master*)
      ((status == 0)) || { cat "$work/out"; fail "'$step' ended with $status (expected 0)"; }
      [[ -s "$work/disc.iso" ]] || fail "'$step' wrote no image"
      ((checked)) || fail "the image is mastered before the disc is checked"
      mastered=1 ;;
    *)
      ((status == 0)) || { cat "$work/out"; fail "'$step' ended with $status"; }
      for tool in tesselcd-check tesselcd-startpage tesselcd-master; do
        [[ -x "$build/bin/$tool" ]] || fail "after '$step' build/bin/$tool is missing"
      done ;;
  esac
done
((checked && mastered)) || fail "the steps neither check the disc nor master an image"
echo "the README's publisher steps work as written: ${#steps[@]} commands"
