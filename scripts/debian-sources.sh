# shellcheck shell=bash
# Usage: source scripts/debian-sources.sh; fetch_debian_sources WORK PACKAGE=VERSION...
#        unpack_debian_sources WORK PACKAGE=FOLDER...
#
# Downloads the Debian source packages into WORK with apt-get source, through
# a private apt configuration in WORK/apt: deb-src entries for the mirrors
# this machine already uses, read from apt's own source lists (deb822
# .sources and one-line .list files alike). The system's apt state is not
# touched and no host name is written anywhere.

fetch_debian_sources() {
  local work=$1
  shift
  local apt_dir="$work/apt" source_parts source_list file
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  source_parts="$(apt-config dump --format '%v%n' Dir::Etc::sourceparts)"
  source_list="$(apt-config dump --format '%v%n' Dir::Etc::sourcelist)"
  [[ "$source_parts" == /* ]] || source_parts="/etc/apt/$source_parts"
  [[ "$source_list" == /* ]] || source_list="/etc/apt/$source_list"
  rm -f "$apt_dir/sources.list.d/"*
  shopt -s nullglob
  for file in "$source_parts"/*.sources; do
    sed -E 's/^Types:.*$/Types: deb-src/' "$file" >"$apt_dir/sources.list.d/$(basename "$file")"
  done
  for file in "$source_list" "$source_parts"/*.list; do
    [[ -f "$file" ]] || continue
    sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$file" >>"$apt_dir/sources.list.d/from-lists.list"
  done
  shopt -u nullglob
  local apt_options=(
    -o Dir::Etc::SourceList=/dev/null
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
  )
  [[ $(id -u) -eq 0 ]] && apt_options+=(-o APT::Sandbox::User=root)
  apt-get "${apt_options[@]}" -q update >&2
  (cd "$work" && apt-get "${apt_options[@]}" -q source --download-only "$@" >&2)
}

# unpack_debian_sources WORK PACKAGE=FOLDER...: unpacks each source package
# fetched into WORK (Debian's patches applied) into WORK/FOLDER.
unpack_debian_sources() {
  local work=$1 pair
  shift
  for pair in "$@"; do
    (cd "$work" && dpkg-source -q -x "${pair%%=*}"_*.dsc "${pair#*=}" >&2) || return 1
  done
}

# The first mirror of Debian's main archive that apt uses here (for
# debootstrap): from the deb822 .sources files or the one-line lists.
debian_mirror() {
  local source_parts source_list
  source_parts="$(apt-config dump --format '%v%n' Dir::Etc::sourceparts)"
  source_list="$(apt-config dump --format '%v%n' Dir::Etc::sourcelist)"
  [[ "$source_parts" == /* ]] || source_parts="/etc/apt/$source_parts"
  [[ "$source_list" == /* ]] || source_list="/etc/apt/$source_list"
  {
    cat "$source_parts"/*.sources 2>/dev/null | sed -nE 's/^URIs:[[:space:]]*([^[:space:]]+).*/\1/p'
    cat "$source_list" "$source_parts"/*.list 2>/dev/null |
      sed -nE 's/^[[:space:]]*deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+).*/\2/p'
  } | grep -v -- '-security' | grep -v '/debian-' | head -n 1
}
