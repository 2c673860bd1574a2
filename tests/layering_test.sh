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
# first. The two plain C++ layers and the checker include no Qt header.
#
# docs/architecture.md draws the same layers.
set -euo pipefail

src="${1:?usage: layering_test.sh SRC_DIR}"

# Lowest first; the folders of one line make one layer.
layers=(
  "host"
  "jpeg"
  "disc"
  "picture checker"
  "widgets"
  "launch"
  "dialogs gallery publications database"
  "main_window"
  "app"
)
no_qt=" host jpeg checker "

declare -A rank=()
for i in "${!layers[@]}"; do
  for folder in ${layers[$i]}; do rank[$folder]=$i; done
done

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
      if (( ${rank[$target]} > own )); then
        fail "$relative:$line_number: includes $included from a layer above src/$folder"
      elif (( ${rank[$target]} == own )); then
        fail "$relative:$line_number: includes $included from src/$target, of the same layer as src/$folder"
      fi
    done <"$file"
  done < <(find "$dir" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
done

(( folders > 0 )) || fail "no folders in $src"
if (( failures > 0 )); then
  echo "$failures include(s) against the layers" >&2
  exit 1
fi
echo "every include of $src keeps to the layers"
