# shellcheck shell=bash
# Usage: source scripts/toolchain-cache.sh
#
# The cache of built toolchains (scripts/windows-toolchain.sh,
# scripts/linux-toolchain.sh): one folder per recipe key, usable once its
# "complete" stamp is written, built by one caller at a time.

# toolchain_reuse NAME DEST: when DEST is complete, prints it and ends the
# calling script.
toolchain_reuse() {
  if [[ -f "$2/complete" ]]; then
    echo "$1: reusing $2" >&2
    echo "$2"
    exit 0
  fi
}

# toolchain_lock NAME CACHE KEY DEST: takes the recipe's lock (file
# descriptor 9, held until the calling script ends); a caller that waited for
# another one's build then reuses it.
toolchain_lock() {
  mkdir -p "$2"
  exec 9>"$2/.lock-$3"
  flock 9
  toolchain_reuse "$1" "$4"
}
