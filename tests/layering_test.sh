#!/usr/bin/env bash
# Usage: layering_test.sh SRC_DIR
#
# The program's folders are layers. A file includes from its own folder and
# from the layers below its own, never from a layer above it nor from
# another folder of its own layer. Every quoted or angled #include whose
# first component names a folder (`"disc/photo_index.h"`, `<host/host.h>`)
# is checked; the layouts' generated headers (`"ui_main.h"`) name none. A
# folder of SRC_DIR that has no place below, or an include of a folder that
# is not there, fails too, so that a new or renamed folder is placed here
# first. The two plain C++ layers and the publisher's tools include no Qt
# header.
#
# Within a folder the units (a .h with its .cpp) must not include each
# other in a circle either: each folder's own includes are ordered with
# tsort, which names a circle when there is one.
#
# docs/architecture.md draws the same layers.
set -euo pipefail

src="${1:?usage: layering_test.sh SRC_DIR}"

# Two stacks on one ground, lowest first; the folders of one line make one
# layer. A folder includes only from the lines below its own in its stack:
# the program's windows never reach the publisher's tools, nor the tools the
# windows (they make no window). host, jpeg and disc are the ground of both.
ground=("host" "jpeg" "disc")
program=(
  "picture"
  "widgets"
  "launch"
  "dialogs gallery publications database"
  "main_window"
  "app"
)
# The publisher's tools: the content readers; what the tools share; the start
# page and the checker side by side, never including each other; the
# commands that join them.
tools=(
  "readers"
  "tools_shared"
  "start_page checker"
  "commands"
)
no_qt=" host jpeg readers tools_shared start_page checker commands "

# For each folder: its stack, its line in that stack, and the folders below
# it (those it may include besides its own).
declare -A stack=() rank=() below=()
place_stack() {
  local name="$1" i folder lower=""
  shift
  local -a lines=("$@")
  for i in "${!lines[@]}"; do
    for folder in ${lines[$i]}; do
      stack[$folder]=$name
      rank[$folder]=$i
      below[$folder]="$lower"
    done
    lower+=" ${lines[$i]} "
  done
}
place_stack tools "${ground[@]}" "${tools[@]}"
place_stack program "${ground[@]}" "${program[@]}"
for folder in "${ground[@]}"; do stack[$folder]=ground; done

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

shopt -s nullglob
folders=0
for dir in "$src"/*/; do
  folder="$(basename "$dir")"
  folders=$((folders + 1))
  if [[ -z "${rank[$folder]+set}" ]]; then
    fail "src/$folder has no place in the layers (tests/layering_test.sh)"
    continue
  fi
  own=${rank[$folder]}
  while IFS= read -r -d '' file; do
    relative="${file#"$src"/}"
    line_number=0
    while IFS= read -r line; do
      line_number=$((line_number + 1))
      [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"\<]([^\"\>]*)[\"\>] ]] || continue
      included="${BASH_REMATCH[1]}"
      if [[ "$no_qt" == *" $folder "* && "$included" =~ ^Qt?[A-Z] ]]; then
        fail "$relative:$line_number: includes the Qt header <$included> (src/$folder is plain C++)"
      fi
      [[ "$included" == */* ]] || continue
      target="${included%%/*}"
      # Angled includes of system libraries (<fontconfig/...>, <sys/...>)
      # name folders that are not the program's.
      if [[ -z "${rank[$target]+set}" ]]; then
        [[ "$line" == *\"* ]] && fail "$relative:$line_number: includes \"$included\": no folder src/$target in the layers"
        continue
      fi
      [[ "$target" == "$folder" ]] && continue
      [[ "${below[$folder]}" == *" $target "* ]] && continue
      if [[ "${stack[$target]}" != ground && "${stack[$target]}" != "${stack[$folder]}" ]]; then
        fail "$relative:$line_number: includes $included: src/$target belongs to the ${stack[$target]}, src/$folder to the ${stack[$folder]}"
      elif (( ${rank[$target]} > own )); then
        fail "$relative:$line_number: includes $included from a layer above src/$folder"
      else
        fail "$relative:$line_number: includes $included from src/$target, of the same layer as src/$folder"
      fi
    done <"$file"
  done < <(find "$dir" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
done

# Circles between the units of one folder.
for dir in "$src"/*/; do
  folder="$(basename "$dir")"
  edges=""
  while IFS= read -r -d '' file; do
    unit="$(basename "${file%.*}")"
    edges+="$unit $unit"$'\n'
    while IFS= read -r included; do
      other="$(basename "${included%.*}")"
      [[ "$other" != "$unit" ]] && edges+="$unit $other"$'\n'
    done < <(sed -n "s|^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$folder/\([^\"]*\)\".*|\1|p" "$file")
  done < <(find "$dir" -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
  if ! loop=$(printf '%s' "$edges" | tsort 2>&1 >/dev/null) || [[ -n "$loop" ]]; then
    fail "src/$folder: its files include each other in a circle: $(printf '%s' "$loop" | sed -n 's/^tsort: //p' | grep -v 'input contains a loop' | tr '\n' ' ')"
  fi
done

(( folders > 0 )) || fail "no folders in $src"
if (( failures > 0 )); then
  echo "$failures include(s) against the layers" >&2
  exit 1
fi
echo "every include of $src keeps to the layers"
