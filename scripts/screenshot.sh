#!/usr/bin/env bash
# Starts the window under Xvfb with a fresh HOME and saves a picture of it to docs/screenshot.png.
# Needs xvfb, xdotool and imagemagick ("import"). Usage: scripts/screenshot.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build_dir=${1:-build}
program=$(realpath "$build_dir/bin/lettrova")
output=$(pwd)/docs/screenshot.png

if [ -z "${LETTROVA_IN_XVFB:-}" ]; then
  LETTROVA_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "${BASH_SOURCE[0]}" "$@"
fi

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime
export QT_QPA_PLATFORM=xcb
mkdir -p "$HOME/Desktop" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

"$program" &
pid=$!
window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Lettrova$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "the window did not show" >&2; exit 1; }
sleep 0.5 # let it paint
mkdir -p "$(dirname "$output")"
import -window "$window" "$output"
echo "saved $output"
