#!/usr/bin/env bash
# Usage: start_page_test.sh CMAKE BUILD_DIR XORRISO IMAGE STARTPAGE DEMO_DISC PORTRAIT MAKE_LAYERS
#
# Masters the demo image, extracts it as a user sees it, and opens its start
# page in headless Chromium (start_page_test.mjs). A copy of the demo content
# with a caption made of markup, a portrait stored on its side with Exif
# orientation 6 (PORTRAIT), the layer maker's layers (one with markup in
# its table, the damaged kinds) and a sound and a damaged workbook from
# PORTRAIT's folder's tables/ gets its own start page for the same run, whose
# photos page Firefox ESR then shows headless: with its policy it looks as it
# does without one, and its pictures show; its Database page loads too.
# Exit 77 (skipped) when Chromium or npm is missing, unless the test command
# requires every tool (TESSEL_REQUIRE_TOOLS).
set -euo pipefail

cmake="$1" build="$2" xorriso="$3" image="$4" startpage="$5" demo="$6" portrait="$7" make_layers="$8"
here=$(CDPATH='' cd -- "$(dirname -- "${BASH_SOURCE[0]}")" && pwd -P)
chromium=${CHROMIUM:-/usr/bin/chromium}

missing=""
[[ -x "$chromium" ]] || missing+=" chromium"
command -v firefox-esr >/dev/null || missing+=" firefox-esr"
command -v compare >/dev/null || missing+=" imagemagick"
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
cp "$portrait" "$figures/side.jpg"
printf 'side.jpg;no;no;no;no;yes;A portrait stored on its side\r\n' >>"$figures/photogallery.txt"
"$make_layers" "$work/markup/GIS test" >/dev/null
# A workbook of every kind of value (markup among them) and a damaged one.
tables="$(dirname -- "$portrait")/tables"
mkdir -p "$work/markup/Field data"
cp "$tables/values.xls" "$work/markup/Field data/values.xls"
cp "$tables/truncated.xls" "$work/markup/Field data/broken.xls"
"$startpage" "$work/markup" "$work/markup"

node "$modules/start_page_test.mjs" "$work/disc" "$work/lists.json" "$build/browser/screens" "$work/markup"

# Firefox ESR: the policy blocks nothing the page needs, and the pictures
# load from file:// (with their sources broken the page looks otherwise).
# Copies of the page that load every picture at once, so that no screenshot
# depends on when a lazy picture arrived.
pages="$work/markup/start"
sed 's/ loading="lazy"//' "$pages/photos.html" >"$pages/photos-policy.html"
sed 's/<meta http-equiv="Content-Security-Policy"[^>]*>//' "$pages/photos-policy.html" >"$pages/photos-open.html"
sed 's/<img src="[^"]*"/<img src="none.jpg"/' "$pages/photos-policy.html" >"$pages/photos-broken.html"
grep -q 'Content-Security-Policy' "$pages/photos-policy.html" && ! grep -q 'Content-Security-Policy' "$pages/photos-open.html" ||
  { echo "FAIL: the page's policy is not where it should be" >&2; exit 1; }
shot() {  # shot PAGE: a screenshot of start/PAGE.html in $work/PAGE.png
  local profile
  profile=$(mktemp -d "$work/firefox.XXXXXX")
  HOME="$profile" timeout 120 firefox-esr --headless --no-remote --profile "$profile" \
    --window-size=1280,1400 --screenshot "$work/$1.png" "file://$pages/$1.html" >/dev/null 2>&1 || true
  [[ -s "$work/$1.png" ]] || { echo "FAIL: Firefox made no screenshot of $1.html" >&2; exit 1; }
}
differ() { compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 || true; }
shot photos-policy
shot photos-open
shot photos-broken
shot database
mkdir -p "$build/browser/screens"
cp "$work/photos-policy.png" "$build/browser/screens/photos-firefox-1280.png"
[[ $(differ photos-policy photos-open) == 0 ]] ||
  { echo "FAIL: Firefox shows the photos page otherwise with its policy" >&2; exit 1; }
[[ $(differ photos-policy photos-broken) != 0 ]] ||
  { echo "FAIL: Firefox shows no pictures on the photos page" >&2; exit 1; }
cp "$work/database.png" "$build/browser/screens/database-firefox-1280.png"
echo "Firefox ESR: the photos page shows its pictures under its policy, and the Database page loads"
