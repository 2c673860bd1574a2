# shellcheck shell=bash disable=SC2034  # prefix_source is for the caller
# The one Wine prefix of the project (sourced): the Wine check (check.sh)
# and the Windows unit tests (tests/windows/wine-run.sh, CMake's emulator)
# both run in a copy of it.
#
# A prefix takes Wine about ten seconds to make, so a prepared one is kept in
# a cache folder, keyed by Wine's version and the recipe below (the registry,
# the environment and the locale Wine runs in), and each user works on its
# own copy (the 690 MB of Windows files are hard links; the
# registry and the small rest are copied, as Wine rewrites them). A prefix is
# only ever prepared in a work folder and moved into place when complete.
#   TESSEL_WINE_CACHE  cache folder (default ~/.cache/tesselcd-wine); set it
#                      empty to make a fresh prefix for the run

# What goes into the prepared prefix besides wineboot's own content.
#
# - D: is a CD-ROM drive, as the disc's drive is on Windows (the drive's
#   folder link is made per run).
# - No crash dialog: a program that crashes ends with its exception code,
#   which the check reports, instead of waiting behind winedbg's window.
# - ".txt" files open with C:\tessel-test\record-open.cmd, which appends its
#   argument to C:\tessel-test\opened.txt. Wine 8's shell reads file types
#   from HKEY_CLASSES_ROOT, which is HKLM\Software\Classes only: a type
#   registered under HKCU\Software\Classes is never seen, so the stub goes
#   into HKEY_CLASSES_ROOT itself.
wine_prefix_registry() {
  cat <<'REG'
REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Wine\Drives]
"d:"="cdrom"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CLASSES_ROOT\.txt]
@="TesselTest.txtfile"

[HKEY_CLASSES_ROOT\TesselTest.txtfile\shell\open\command]
@="\"C:\\tessel-test\\record-open.cmd\" \"%1\""
REG
}

wine_record_open_cmd() {
  printf '%s\r\n' '@echo off' '>>C:\tessel-test\opened.txt echo %~1'
}

# Exports what every Wine command needs; the prefix itself is made by
# wine_prefix_prepare.
wine_environment() {  # wine_environment PREFIX
  export WINEPREFIX=$1
  export WINEARCH=win64
  # No Mono or Gecko install dialogs: .NET and the HTML engine stay off.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEDEBUG="${TESSEL_WINEDEBUG:--all}"
  # Wine spells Windows names in the character set of the Unix locale: in the
  # C locale (a system with no LANG set) a name outside ASCII cannot be made,
  # and the host tests make such names.
  if [[ "$(locale charmap 2>/dev/null)" != "UTF-8" ]]; then
    export LC_ALL=C.UTF-8
  fi
}

# wineboot in PREFIX (which must not exist) with the registry above.
wine_prefix_make() {  # wine_prefix_make PREFIX
  local prefix=$1
  (
    wine_environment "$prefix"
    # No display for the set-up: nothing in it needs a window.
    unset DISPLAY
    wineboot --init >/dev/null 2>&1
    wineserver -w
    mkdir -p "$prefix/drive_c/tessel-test"
    wine_record_open_cmd > "$prefix/drive_c/tessel-test/record-open.cmd"
    wine_prefix_registry > "$prefix/drive_c/tessel-test/prefix.reg"
    wine regedit /S 'C:\tessel-test\prefix.reg' >/dev/null 2>&1
    wineserver -w
  )
  [[ -f $prefix/system.reg && -f $prefix/drive_c/windows/system32/cmd.exe ]]
}

# The cache key: Wine's version and the recipe's content, with the settings
# wine_environment makes and the locale they leave (Wine takes the prefix's
# language and code pages from it).
wine_prefix_key() {
  local version
  version=$(wine --version 2>/dev/null | tr -c 'A-Za-z0-9.\n-' '_')
  echo "$version-$({
    wine_prefix_registry
    wine_record_open_cmd
    (
      wine_environment /
      echo "WINEARCH=$WINEARCH WINEDLLOVERRIDES=$WINEDLLOVERRIDES"
      # The locale's names as Wine picks them (LC_ALL before the category
      # before LANG) and its character set.
      echo "${LC_ALL:-${LC_CTYPE:-${LANG:-C}}} ${LC_ALL:-${LC_MESSAGES:-${LANG:-C}}} $(locale charmap 2>/dev/null)"
    )
  } | sha256sum | cut -c1-16)"
}

# wine_prefix_prepare PREFIX: PREFIX becomes a ready prefix of its own (any
# old one there is replaced), whose .tessel-key holds the key it was made
# with. Sets prefix_source to "cached" or "fresh".
wine_prefix_prepare() {
  local prefix=$1 cache="${TESSEL_WINE_CACHE-${XDG_CACHE_HOME:-$HOME/.cache}/tesselcd-wine}"
  local key
  key=$(wine_prefix_key)
  rm -rf "$prefix"
  if [[ -z $cache ]]; then
    prefix_source=fresh
    wine_prefix_make "$prefix" || return 1
    echo "$key" > "$prefix/.tessel-key"
    return
  fi
  local ready
  ready="$cache/prefix-$key"
  prefix_source=cached
  if [[ ! -f $ready/.tessel-complete ]]; then
    prefix_source=fresh
    mkdir -p "$cache"
    local work
    work=$(mktemp -d "$cache/work.XXXXXX")
    if ! wine_prefix_make "$work/prefix"; then
      rm -rf "$work"
      return 1
    fi
    touch "$work/prefix/.tessel-complete"
    # Another run may have finished first; either copy is as good. A folder
    # without the mark is what an interrupted run left.
    [[ -f $ready/.tessel-complete ]] || rm -rf "$ready"
    mv -T "$work/prefix" "$ready" 2>/dev/null || true
    rm -rf "$work"
  fi
  # Wine's programs and libraries (the 690 MB) are never written during a run:
  # hard links where the file system allows them. Every other file is copied,
  # as Wine rewrites its registry and settings files in place.
  mkdir -p "$prefix"
  if cp -al "$ready/." "$prefix/" 2>/dev/null; then
    local file
    while IFS= read -r -d '' file; do
      cp -p --remove-destination "$ready/$file" "$prefix/$file"
    done < <(cd "$ready" && find . -type f ! \( -iname '*.dll' -o -iname '*.exe' -o -iname '*.sys' \
      -o -iname '*.drv' \) -print0)
  else
    rm -rf "$prefix"
    cp -a "$ready" "$prefix"
  fi
  rm -f "$prefix/.tessel-complete"
  echo "$key" > "$prefix/.tessel-key"
}

# wine_prefix_current PREFIX: true when PREFIX was prepared with today's key.
wine_prefix_current() {
  [[ -f $1/.tessel-key && $(<"$1/.tessel-key") == "$(wine_prefix_key)" ]]
}
