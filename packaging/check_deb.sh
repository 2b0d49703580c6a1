#!/usr/bin/env bash
# Makes the Debian package from a finished build and checks it as an installing system would:
# its file list, its computed dependencies, the desktop entry and the metainfo through their
# validators, the man pages through man, and then lettrova-cli run from the package unpacked into
# a temporary root. Usage: check_deb.sh [BUILD_DIR] (default build).
set -euo pipefail
export LANG=C.UTF-8 MANWIDTH=80
unset LC_ALL LC_CTYPE
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=$(cd "${1:-build}" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "deb package: $*" >&2
  exit 1
}

(cd "$build_dir" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
debs=("$work"/out/lettrova_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no lettrova_*.deb"
deb=${debs[0]}
echo "deb package: built $(basename "$deb")"

# The files, exactly (directories aside).
dpkg-deb -c "$deb" | grep -v '^d' | sed -E 's/^([^ ]+ +){5}//' | sort >"$work/files"
{
  echo ./usr/bin/lettrova
  echo ./usr/bin/lettrova-cli
  echo ./usr/share/applications/org.varnhold.lettrova.desktop
  echo ./usr/share/metainfo/org.varnhold.lettrova.metainfo.xml
  echo ./usr/share/icons/hicolor/scalable/apps/lettrova.svg
  for size in 16 24 32 48 64 128 256; do
    echo "./usr/share/icons/hicolor/${size}x${size}/apps/lettrova.png"
  done
  echo ./usr/share/man/man1/lettrova.1.gz
  echo ./usr/share/man/man1/lettrova-cli.1.gz
  echo ./usr/share/bash-completion/completions/lettrova-cli
  echo ./usr/share/zsh/vendor-completions/_lettrova-cli
  echo ./usr/share/fish/vendor_completions.d/lettrova-cli.fish
  echo ./usr/share/doc/lettrova/copyright
  echo ./usr/share/lettrova/HAND-M.CUR
  echo ./usr/share/lettrova/drag.ico
  echo ./usr/share/lettrova/skins/o.cjs
  for sample in "$source_dir"/samples/Samples/*; do
    echo "./usr/share/lettrova/Samples/$(basename "$sample")"
  done
} | sort >"$work/expected"
diff "$work/expected" "$work/files" >&2 || fail "unexpected file list (< expected, > in the package)"

# Dependencies come from dpkg-shlibdeps, not from a hand-written list.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libqt6core6 libqt6widgets6; do
  grep -qE "(^|, )${library//+/\\+}( |,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "wrong architecture"
version=$(dpkg-deb -f "$deb" Version)

root=$work/root
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/org.varnhold.lettrova.desktop" ||
  fail "desktop-file-validate rejects the desktop entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.varnhold.lettrova.metainfo.xml" ||
  fail "appstreamcli rejects the metainfo"
for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(man --warnings=all -l "$page" 2>&1 >/dev/null) || fail "$page does not render"
  [ -z "$warnings" ] || fail "$page renders with warnings: $warnings"
done
leaks=$(grep -rlF -e "$build_dir" -e "$source_dir" "$root" || true)
[ -z "$leaks" ] || fail "these packaged files refer to the build or source tree: $leaks"

# The unpacked programs run from where they lie.
cli=$root/usr/bin/lettrova-cli
shown=$("$cli" --version) || fail "lettrova-cli --version fails"
grep -qF "$version" <<<"$shown" || fail "lettrova-cli --version shows '$shown', not $version"
mkdir "$work/in" "$work/out-files"
printf 'hello, w\303\266rld' >"$work/in/note.txt"
(cd "$work" && HOME=$work XDG_CONFIG_HOME=$work/.config "$cli" -q -m upper -o out-files in/note.txt) ||
  fail "the unpacked lettrova-cli cannot convert"
printf 'HELLO, W\303\226RLD\r\n' | cmp -s - "$work/out-files/note.txt" ||
  fail "the unpacked lettrova-cli converted wrongly"
echo "deb package: ok ($(wc -l <"$work/files") files; Depends: $depends)"
