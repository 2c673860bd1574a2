#!/usr/bin/env bash
# Usage: bundle-program.sh PROGRAM QT_PLUGIN_DIR SYSTEM_LIST OUT_DIR FOLDER_NAME
#
# Makes the disc's self-contained Linux program: OUT_DIR/TesselCD and, beside
# it, OUT_DIR/FOLDER_NAME with every shared library the program and its Qt
# platform plugins need that the desktop does not provide, and the plugins in
# FOLDER_NAME/plugins. What the desktop provides is SYSTEM_LIST's library
# names and whatever those need in turn; everything else is followed from the
# program's and the plugins' own dependencies (readelf's NEEDED entries,
# resolved by the dynamic linker as ldd sees them), so the bundle follows the
# build. The program finds the folder through its run path $ORIGIN/FOLDER_NAME
# (set when it is linked); each bundled library gets $ORIGIN, each plugin the
# way back to the folder. Everything bundled is stripped.
set -euo pipefail

if (($# != 5)); then
  echo "usage: bundle-program.sh PROGRAM QT_PLUGIN_DIR SYSTEM_LIST OUT_DIR FOLDER_NAME" >&2
  exit 2
fi
program=$1 qt_plugins=$2 system_list=$3 out=$4 folder=$5

for tool in readelf ldd patchelf strip; do
  command -v "$tool" >/dev/null || { echo "bundle-program.sh: $tool is missing" >&2; exit 1; }
done

# The Qt plugins the program loads: the X11 platform, and Wayland's when
# Debian's qt6-wayland is there (with the shell integration every current
# compositor speaks and the client-side decorations GNOME needs). No OpenGL
# integration: the program paints with the CPU, and a window without a GL
# visual also starts where the graphics driver is broken.
plugins=(platforms/libqxcb.so)
for optional in platforms/libqwayland-generic.so wayland-shell-integration/libxdg-shell.so \
  wayland-decoration-client/libbradient.so; do
  [[ -f "$qt_plugins/$optional" ]] && plugins+=("$optional")
done
[[ -f "$qt_plugins/platforms/libqxcb.so" ]] ||
  { echo "bundle-program.sh: no X11 platform plugin in $qt_plugins" >&2; exit 1; }

# The system's library name patterns.
system_patterns=()
while IFS= read -r line; do
  line=${line%%#*}
  [[ "$line" == *"|"* ]] || continue
  read -r -a names <<<"${line#*|}"
  system_patterns+=("${names[@]}")
done <"$system_list"
((${#system_patterns[@]} > 0)) || { echo "bundle-program.sh: no library names in $system_list" >&2; exit 1; }

matches_system_list() {
  local pattern
  for pattern in "${system_patterns[@]}"; do
    # shellcheck disable=SC2053  # the pattern is meant to match as a glob
    [[ "$1" == $pattern ]] && return 0
  done
  return 1
}

needed_of() {  # the NEEDED sonames of one ELF file
  readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p'
}

declare -A where=()   # soname -> path, as the dynamic linker resolves it here
resolve_from() {      # records the resolution of everything FILE loads
  local soname arrow path rest
  while read -r soname arrow path rest; do
    [[ "$arrow" == "=>" ]] || continue
    if [[ "$path" == "not" ]]; then
      echo "bundle-program.sh: $1 needs $soname, which is not installed here" >&2
      exit 1
    fi
    [[ -n "${where[$soname]:-}" ]] || where[$soname]=$path
  done < <(ldd "$1")
}

roots=("$program")
for plugin in "${plugins[@]}"; do roots+=("$qt_plugins/$plugin"); done
for root in "${roots[@]}"; do resolve_from "$root"; done

# The system's side: the listed libraries and all that they load themselves.
declare -A system=()
mark_system() {
  local soname=$1 dep
  [[ -n "${system[$soname]:-}" ]] && return 0
  system[$soname]=1
  [[ -n "${where[$soname]:-}" ]] || return 0
  for dep in $(needed_of "${where[$soname]}"); do mark_system "$dep"; done
}
for soname in "${!where[@]}"; do
  matches_system_list "$soname" && mark_system "$soname"
done

# The disc's side: everything else the program and the plugins reach.
declare -A bundle=()
follow() {
  local dep
  for dep in $(needed_of "$1"); do
    [[ -n "${system[$dep]:-}" || -n "${bundle[$dep]:-}" ]] && continue
    [[ -n "${where[$dep]:-}" ]] || { echo "bundle-program.sh: cannot resolve $dep (needed by $1)" >&2; exit 1; }
    bundle[$dep]=${where[$dep]}
    follow "${where[$dep]}"
  done
}
for root in "${roots[@]}"; do follow "$root"; done

# Assemble next to the destination, then swap it in whole.
mkdir -p "$out"
stage=$(mktemp -d "$out/.bundle.XXXXXX")
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/$folder/plugins"

for soname in "${!bundle[@]}"; do
  cp -L "${bundle[$soname]}" "$stage/$folder/$soname"
  chmod 0644 "$stage/$folder/$soname"
  strip --strip-unneeded "$stage/$folder/$soname"
  patchelf --set-rpath '$ORIGIN' "$stage/$folder/$soname"
done
for plugin in "${plugins[@]}"; do
  mkdir -p "$stage/$folder/plugins/$(dirname "$plugin")"
  cp -L "$qt_plugins/$plugin" "$stage/$folder/plugins/$plugin"
  chmod 0644 "$stage/$folder/plugins/$plugin"
  strip --strip-unneeded "$stage/$folder/plugins/$plugin"
  patchelf --set-rpath '$ORIGIN/../..' "$stage/$folder/plugins/$plugin"
done

cp "$program" "$stage/TesselCD"
strip --strip-unneeded "$stage/TesselCD"
chmod 0755 "$stage/TesselCD"
if ! readelf -d "$stage/TesselCD" | grep -qF "[\$ORIGIN/$folder]"; then
  echo "bundle-program.sh: $program does not carry the run path \$ORIGIN/$folder" >&2
  exit 1
fi

# The old folder is renamed away, the new one moved in, and only then is the
# old one deleted: the folder is never missing, and a failed move puts the
# old one back.
old=""
if [[ -e "$out/$folder" ]]; then
  old="$stage/old"
  mkdir "$old"
  mv "$out/$folder" "$old/$folder"
fi
if ! mv "$stage/$folder" "$out/$folder"; then
  [[ -z "$old" ]] || mv "$old/$folder" "$out/$folder"
  echo "bundle-program.sh: cannot move the new $folder into $out" >&2
  exit 1
fi
mv -f "$stage/TesselCD" "$out/TesselCD"
[[ -z "$old" ]] || rm -rf "$old"
echo "bundle-program.sh: $out/TesselCD with ${#bundle[@]} libraries and ${#plugins[@]} plugins in $folder ($(du -sh "$out/$folder" | cut -f1))"
