#!/usr/bin/env bash
# Installs the build into a scratch root (DESTDIR and a prefix) and checks the install layout,
# the install manifest, and that nothing installed refers to the build tree.
# Usage: install_layout_test.sh BUILD_DIR SOURCE_DIR HAS_WINDOW HAS_CLI HAS_MAN_PAGES
#        CHECK_TREE_REFERENCES
set -euo pipefail
export LANG=C.UTF-8
unset LC_ALL LC_CTYPE
build_dir=$(cd "$1" && pwd) source_dir=$2 has_window=$3 has_cli=$4 has_man=$5 check_references=$6

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
# A prefix nobody else uses, so that a path below it could only come from this install.
prefix_name=/opt/lettrova-check
DESTDIR="$root" cmake --install "$build_dir" --prefix "$prefix_name" --strip >/dev/null
prefix=$root$prefix_name
data=$prefix/share/lettrova

fail() {
  echo "install layout: $*" >&2
  exit 1
}

for file in HAND-M.CUR drag.ico; do
  cmp -s "$build_dir/bin/$file" "$data/$file" || fail "$file is not in share/lettrova"
done
diff -r "$source_dir/samples/Samples" "$data/Samples" >/dev/null || fail "Samples/ differs from the sources"
cmp -s "$source_dir/skins/o.cjs" "$data/skins/o.cjs" || fail "the sample skin is not in share/lettrova/skins"
[ ! -e "$data/x" ] || fail "a skin is active by default"

desktop=$prefix/share/applications/org.varnhold.lettrova.desktop
for line in '[Desktop Entry]' 'Name=Lettrova' 'Exec=lettrova' 'Icon=lettrova' \
            'Categories=Utility;TextTools;'; do
  grep -qxF "$line" "$desktop" || fail "desktop entry lacks $line"
done
grep -q '^GenericName=.' "$desktop" || fail "desktop entry has no GenericName"
grep -q '^Keywords=.*;' "$desktop" || fail "desktop entry has no Keywords"
metainfo=$prefix/share/metainfo/org.varnhold.lettrova.metainfo.xml
grep -qF '<launchable type="desktop-id">org.varnhold.lettrova.desktop</launchable>' "$metainfo" ||
  fail "the metainfo does not launch the desktop entry"
grep -qF '<project_license>MIT</project_license>' "$metainfo" || fail "the metainfo names no licence"

hicolor=$prefix/share/icons/hicolor
grep -q '<svg' "$hicolor/scalable/apps/lettrova.svg" || fail "no scalable icon"
for size in 16 24 32 48 64 128 256; do
  icon=$hicolor/${size}x${size}/apps/lettrova.png
  # PNG signature, the header chunk, then its width and height.
  expected=$(printf '89504e470d0a1a0a0000000d49484452%08x%08x' "$size" "$size")
  [ "$(head -c 24 "$icon" | od -An -tx1 | tr -d ' \n')" = "$expected" ] ||
    fail "$icon is not a $size x $size PNG"
done

[ -f "$prefix/share/bash-completion/completions/lettrova-cli" ] || fail "no bash completion"
[ -f "$prefix/share/fish/vendor_completions.d/lettrova-cli.fish" ] || fail "no fish completion"
ls "$prefix"/share/zsh/*/_lettrova-cli >/dev/null 2>&1 || fail "no zsh completion"
if [ "$has_man" = 1 ]; then
  for page in lettrova lettrova-cli; do
    [ -f "$prefix/share/man/man1/$page.1.gz" ] || fail "no man page $page(1)"
  done
fi
cmp -s "$source_dir/LICENSE" "$prefix/share/doc/lettrova/copyright" || fail "no licence"

check_program() {
  [ -f "$prefix/bin/$1" ] && [ -x "$prefix/bin/$1" ] || fail "$1 is not a program in bin"
}
[ "$has_window" = 1 ] && check_program lettrova
if [ "$has_cli" = 1 ]; then
  check_program lettrova-cli
  "$prefix/bin/lettrova-cli" --version >/dev/null || fail "lettrova-cli --version fails"
fi
[ ! -e "$prefix/lib" ] || fail "something went to lib"

# The manifest lists exactly what was installed (every file and link).
(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\.||' | sort) >"$root.found"
sed "s|^$root||" "$build_dir/install_manifest.txt" | sort >"$root.listed"
if ! diff "$root.listed" "$root.found" >&2; then
  rm -f "$root.found" "$root.listed"
  fail "install_manifest.txt differs from the installed files (< listed, > installed)"
fi
rm -f "$root.found" "$root.listed"

if [ "$check_references" = 1 ]; then
  leaks=$(grep -rlF -e "$build_dir" -e "$source_dir" "$root" || true)
  [ -z "$leaks" ] || fail "these installed files refer to the build or source tree: $leaks"
fi
echo "install layout: ok"
