#!/usr/bin/env bash
# Installs the build into a scratch root (DESTDIR and a prefix) and checks the package layout.
# Usage: install_layout_test.sh BUILD_DIR SAMPLES_SOURCE_DIR HAS_WINDOW HAS_CLI
set -euo pipefail
build_dir=$1 samples_source=$2 has_window=$3 has_cli=$4

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$build_dir" --prefix /opt/lettrova-check >/dev/null
prefix=$root/opt/lettrova-check
folder=$prefix/lib/lettrova

fail() {
  echo "install layout: $*" >&2
  exit 1
}

for file in HAND-M.CUR drag.ico; do
  cmp -s "$build_dir/bin/$file" "$folder/$file" || fail "$file is not beside the programs"
done
diff -r "$samples_source" "$folder/Samples" >/dev/null || fail "Samples/ differs from the sources"

desktop=$prefix/share/applications/lettrova.desktop
for line in '[Desktop Entry]' 'Name=Lettrova' 'Exec=lettrova' 'Icon=lettrova' \
            'Categories=Utility;TextTools;'; do
  grep -qxF "$line" "$desktop" || fail "desktop entry lacks $line"
done
icon=$prefix/share/icons/hicolor/256x256/apps/lettrova.png
# PNG signature, then the header's width and height of 256.
[ "$(head -c 24 "$icon" | od -An -tx1 | tr -d ' \n')" = \
  "89504e470d0a1a0a0000000d494844520000010000000100" ] || fail "icon is not a 256 x 256 PNG"

check_program() {
  local program=$1
  [ -x "$folder/$program" ] || fail "$program is not in lib/lettrova"
  [ "$(readlink "$prefix/bin/$program")" = "../lib/lettrova/$program" ] ||
    fail "bin/$program is not a relative link to lib/lettrova/$program"
  [ -x "$prefix/bin/$program" ] || fail "bin/$program does not resolve"
}
[ "$has_window" = 1 ] && check_program lettrova
if [ "$has_cli" = 1 ]; then
  check_program lettrova-cli
  "$prefix/bin/lettrova-cli" --version >/dev/null || fail "lettrova-cli --version fails"
fi
echo "install layout: ok"
