#!/usr/bin/env bash
# Usage: start_page_test.sh CMAKE BUILD_DIR XORRISO IMAGE STARTPAGE DEMO_DISC MAKE_LAYERS
#
# Masters the demo image, extracts it as a user sees it, and opens its start
# page in headless Chromium (start_page_test.mjs). A copy of the demo content
# with a caption made of markup, and the layer maker's layers (one with markup
# in its table, the damaged kinds) gets its own start page for the same run.
# Exit 77 (skipped) when Chromium or npm is missing, unless the test command
# requires every tool (TESSEL_REQUIRE_TOOLS).
set -euo pipefail

cmake="$1" build="$2" xorriso="$3" image="$4" startpage="$5" demo="$6" make_layers="$7"
here=$(CDPATH='' cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)
chromium=${CHROMIUM:-/usr/bin/chromium}

missing=""
[[ -x "$chromium" ]] || missing+=" chromium"
command -v node >/dev/null || missing+=" nodejs"
command -v npm >/dev/null || missing+=" npm"
if [[ -n "$missing" ]]; then
  if [[ -n "${TESSEL_REQUIRE_TOOLS:-}" ]]; then
    echo "FAIL: missing:$missing (scripts/deps.sh installs them)" >&2
    exit 1
  fi
  echo "SKIP: missing:$missing"
  exit 77
fi

# The npm packages, from the committed lock file, in the build folder.
modules="$build/browser"
mkdir -p "$modules"
if ! cmp -s "$here/package-lock.json" "$modules/package-lock.json" || [[ ! -d "$modules/node_modules" ]]; then
  cp "$here/package.json" "$here/package-lock.json" "$modules/"
  (cd "$modules" && npm ci --ignore-scripts --no-audit --no-fund)
fi
cp "$here/start_page_test.mjs" "$modules/"

work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT

"$cmake" --build "$build" --target iso
"$cmake" --build "$build" --target make_layers
[[ -s "$image" ]] || { echo "FAIL: no image at $image" >&2; exit 1; }
"$xorriso" -osirrox on -indev "$image" -extract / "$work/disc" 2>"$work/xorriso.log" ||
  { cat "$work/xorriso.log" >&2; exit 1; }
[[ -f "$work/disc/index.html" && -f "$work/disc/start/style.css" ]] ||
  { echo "FAIL: the image carries no start page" >&2; exit 1; }
"$startpage" --list "$work/disc" >"$work/lists.json"

# A caption made of markup, on a picture whose name needs encoding.
cp -r "$demo" "$work/markup"
figures="$work/markup/Bedrock/Publications/Bulletin 15/Figures"
cp "$figures/oc_001.jpg" "$figures/x #1%.jpg"
printf 'x #1%%.jpg;yes;no;no;no;no;<script>alert(1)</script><b>bold</b>\r\n' >>"$figures/photogallery.txt"
"$make_layers" "$work/markup/GIS test" >/dev/null
"$startpage" "$work/markup" "$work/markup"

node "$modules/start_page_test.mjs" "$work/disc" "$work/lists.json" "$build/browser/screens" "$work/markup"
