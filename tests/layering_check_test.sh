#!/usr/bin/env bash
# Usage: layering_check_test.sh LAYERING_TEST
#
# The layering check on small trees: a tree that keeps to the layers passes,
# and each way of breaking them (one file added to that tree) fails.
set -euo pipefail

check="${1:?usage: layering_check_test.sh LAYERING_TEST}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A tree that keeps to the layers: each folder includes its own and lower
# ones, the generated layout headers and system headers with a folder.
make_tree() {
  local root="$1"
  mkdir -p "$root"/{host,jpeg,disc,picture,widgets,launch,dialogs,gallery}
  mkdir -p "$root"/{publications,database,main_window,app}
  mkdir -p "$root"/{readers,tools_shared,start_page,checker,commands}
  printf '#pragma once\n#include <string>\n#include <sys/stat.h>\n' >"$root/host/host.h"
  printf '#include "jpeg/jpeg_decoder.h"\n' >"$root/jpeg/jpeg_decoder.cpp"
  printf '#include <QString>\n#include "host/host.h"\n' >"$root/disc/photo_index.h"
  printf '#include "disc/photo_index.h"\n#include "jpeg/jpeg_decoder.h"\n' >"$root/picture/scaled_picture.h"
  printf '#include "host/host.h"\n' >"$root/readers/layers.h"
  printf '#include "jpeg/jpeg_decoder.h"\n#include "host/host.h"\n' >"$root/tools_shared/disc_files.h"
  printf '#include "readers/layers.h"\n#include "tools_shared/disc_files.h"\n' >"$root/start_page/pages.cpp"
  printf '#include "disc/photo_index.h"\n#include "readers/layers.h"\n' >"$root/checker/findings.cpp"
  printf '#include "checker/disc_checks.h"\n#include "start_page/staleness.h"\n' >"$root/commands/check_main.cpp"
  printf '#include "picture/scaled_picture.h"\n#include "widgets/forms.h"\n' >"$root/widgets/graphics.cpp"
  printf '#include "widgets/graphics.h"\n' >"$root/launch/launch_services.cpp"
  printf '#include "launch/launch_services.h"\n#include "ui_about.h"\n' >"$root/dialogs/about.cpp"
  printf '#include "widgets/forms.h"\n' >"$root/gallery/photo_gallery.h"
  printf '#include "widgets/forms.h"\n' >"$root/publications/publications.h"
  printf '#include "disc/disc_paths.h"\n' >"$root/database/database.h"
  printf '#include "dialogs/about.h"\n#include "gallery/photo_gallery.h"\n' >"$root/main_window/main_form.cpp"
  printf '#include <fontconfig/fontconfig.h>\n#include "main_window/main_form.h"\n' >"$root/app/main.cpp"
}

failures=0
# expected status | file added to the tree | its text
cases=(
  "pass|app/startup_preload.cpp|#include \"widgets/graphics.h\""
  "fail|host/file_stamp.cpp|#include \"widgets/application.h\""
  "fail|disc/photo_index.cpp|#include \"picture/scaled_picture.h\""
  "fail|jpeg/jpeg_decoder.h|#include \"disc/photo_index.h\""
  "fail|widgets/list_box.cpp|#  include \"main_window/main_form.h\""
  "fail|widgets/accessibility.cpp|#include <app/main.h>"
  "fail|gallery/photo_gallery.cpp|#include \"dialogs/about.h\""
  "fail|checker/picture_checks.cpp|#include \"picture/scaled_picture.h\""
  "fail|checker/start_page_checks.cpp|#include \"start_page/pages.h\""
  "fail|start_page/staleness.cpp|#include \"checker/disc_checks.h\""
  "fail|readers/layers.cpp|#include \"tools_shared/disc_files.h\""
  "fail|tools_shared/parallel.cpp|#include \"start_page/html.h\""
  "fail|start_page/html.cpp|#include \"widgets/forms.h\""
  "fail|widgets/graphics.cpp|#include \"readers/layers.h\""
  "fail|start_page/small_pictures.cpp|#include <QImage>"
  "fail|readers/bounds.h|#include <QtCore/QString>"
  "fail|common/host.h|#pragma once"
  "fail|disc/disc_paths.cpp|#include \"common/host.h\""
  "fail|host/shell.cpp|#include <QProcess>"
  "fail|commands/check_main.cpp|#include <QtCore/QString>"
  "fail|widgets/forms.cpp|#include \"widgets/graphics.h\""
)
for entry in "${cases[@]}"; do
  IFS='|' read -r expected file text <<<"$entry"
  tree="$work/$(printf '%s' "$file" | tr '/.' '__')"
  make_tree "$tree"
  mkdir -p "$(dirname "$tree/$file")"
  printf '%s\n' "$text" >>"$tree/$file"
  if "$check" "$tree" >"$tree.log" 2>&1; then got=pass; else got=fail; fi
  if [[ "$got" != "$expected" ]]; then
    echo "FAIL: $file with '$text': expected $expected, got $got" >&2
    cat "$tree.log" >&2
    failures=$((failures + 1))
  fi
done
(( failures == 0 )) || exit 1
echo "the layering check passes the tree that keeps to the layers and fails the $(( ${#cases[@]} - 1 )) that do not"
