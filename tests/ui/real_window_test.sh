#!/usr/bin/env bash
# The real window under Xvfb: start the program with a fresh HOME; with the keyboard, press
# "Start Changing Case Of Content Within Files" with an empty list (Shift+Tab from "Clear List",
# then Return), see the "No files added." box appear and close it with Return; in the real
# "Add File(s)" dialog type quoted full paths from two folders; on the list, End then Delete
# removes the last of them; load the sample files, answer No to opening their folder, convert
# everything into the output folder (the fresh home) and see "Done."; close the window and check
# that the output folder was stored, and what was converted.
# Needs xvfb (xvfb-run), xdotool and python3. Usage: real_window_test.sh PATH/TO/lettrova
set -euo pipefail
program=$(realpath "$1")
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")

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
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime
export QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# Visible windows named exactly like the application title.
titled_windows() { xdotool search --onlyvisible --name '^Lettrova$' 2>/dev/null || true; }
wait_for_count() { # COUNT: waits up to 60 s (a loaded machine) until that many titled windows show
  for _ in $(seq 600); do
    [ "$(titled_windows | grep -c .)" -eq "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

"$program" 2> >(tee "$work/program.err" >&2) &
pid=$!
if ! wait_for_count 1; then
  kill -0 "$pid" 2>/dev/null || { wait "$pid" && status=0 || status=$?; fail "the program ended with status $status before its window showed: $(cat "$work/program.err")"; }
  fail "the window did not show (windows titled Lettrova: $(titled_windows | grep -c .))"
fi
window=$(titled_windows)

# A button's centre from its place in the window (left, top, width, height in pixels).
click_at() { xdotool mousemove --window "$window" $(($1 + $3 / 2)) $(($2 + $4 / 2)) click 1; }

# "Clear List" (8,217 256x27) takes the focus; Shift+Tab goes back to Start in the tab order, and
# Return presses it. The pointer rests over the window so it has the keyboard (no window manager).
click_at 8 217 256 27
xdotool key shift+Tab
xdotool key Return
wait_for_count 2 || fail "no message box after Return on the focused Start button"
box=$(titled_windows | grep -vx "$window")
read -r width height < <(xdotool getwindowgeometry "$box" | awk '/Geometry/ { split($2, s, "x"); print s[1], s[2] }')
xdotool mousemove --window "$box" $((width / 2)) $((height / 4))
xdotool key Return
wait_for_count 1 || fail "Return did not close the message box"
# Closes the one box besides the window with KEY, the pointer resting over it for the keyboard.
answer_box() {
  wait_for_count 2 || fail "no box after $2"
  local box
  box=$(titled_windows | grep -vx "$window")
  read -r width height < <(xdotool getwindowgeometry "$box" | awk '/Geometry/ { split($2, s, "x"); print s[1], s[2] }')
  xdotool mousemove --window "$box" $((width / 2)) $((height / 4))
  xdotool key "$1"
  wait_for_count 1 || fail "$1 did not close the box after $2"
}

# "Add File(s)" (8,183): twelve quoted full paths typed into the real dialog, eleven from one
# folder and the last from another; all are listed, more than the list shows at once.
mkdir -p "$work/first" "$work/second"
typed=
for i in $(seq -w 1 11); do
  printf "file %s" "$i" >"$work/first/f$i.txt"
  typed+="\"$work/first/f$i.txt\" "
done
echo "the last one" >"$work/second/last.txt"
typed+="\"$work/second/last.txt\""
click_at 8 183 256 27
dialog=
for _ in $(seq 600); do
  dialog=$(xdotool search --onlyvisible --name '^Add File\(s\) - Hold Ctrl' 2>/dev/null | head -1 || true)
  [ -n "$dialog" ] && break
  sleep 0.1
done
[ -n "$dialog" ] || fail "the Add File(s) dialog did not show"
read -r width height < <(xdotool getwindowgeometry "$dialog" | awk '/Geometry/ { split($2, s, "x"); print s[1], s[2] }')
xdotool mousemove --window "$dialog" $((width / 2)) $((height / 2))
# The dialog's file name box takes the keys once it has the focus and the dialog has listed its
# folder; on a loaded machine that takes a while, and keys typed earlier are lost.
sleep 2
xdotool type --delay 5 "$typed"
sleep 1 # lets the box and its completer settle before Return accepts the names
xdotool key Return
for _ in $(seq 600); do
  xdotool search --onlyvisible --name '^Add File\(s\) - Hold Ctrl' >/dev/null 2>&1 || break
  sleep 0.1
done
xdotool search --onlyvisible --name '^Add File\(s\) - Hold Ctrl' >/dev/null 2>&1 &&
  fail "the Add File(s) dialog did not take the typed names"
[ "$(titled_windows | grep -c .)" -eq 1 ] || fail "a box showed after adding the typed names"

# The list (8,8 520x169): a click on its first row selects it; End goes to the last row, out of
# the part shown at first, and Delete removes that row, the second folder's file.
# On a busy machine the window takes the keyboard back from the closed dialog only a while after
# the click, and an End lost on the way would let Delete remove the first row: each step waits,
# and End, which lands on the last row however often it comes, is sent twice.
sleep 1
xdotool mousemove --window "$window" 100 36 click 1
sleep 1
xdotool key End
sleep 0.5
xdotool key End
sleep 0.5
xdotool key Delete
sleep 0.5

click_at 272 217 256 27 # "Load Sample/Example Files"
answer_box Escape "loading the samples" # the question: Escape answers No
click_at 8 365 520 27   # Start: converts the samples into the home folder
answer_box Return "converting the samples"

python3 "$here/x11_close_window.py" "$window"
for _ in $(seq 600); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end when its window was closed"
wait "$pid" || fail "the program ended with status $?"
pid=

settings=$XDG_CONFIG_HOME/Varnhold/Varnhold.ini
grep -q "^Output%20Folder=$HOME/" "$settings" || fail "no Output Folder in $settings: $(cat "$settings")"
converted=0
for sample in "$(dirname "$program")"/Samples/*; do
  output=$HOME/$(basename "$sample")
  [ -f "$output" ] || fail "the sample $(basename "$sample") was not converted"
  converted=$((converted + 1))
done
[ "$converted" -gt 0 ] || fail "no sample files beside the program"
for i in $(seq -w 1 11); do
  [ "$(cat "$HOME/f$i.txt" 2>/dev/null)" = "FILE $i"$'\r' ] ||
    fail "f$i.txt typed into the dialog was not converted (converted: $(ls "$HOME" | tr '\n' ' '))"
done
[ ! -e "$HOME/last.txt" ] || fail "End and Delete on the list did not remove the last row"
prose="$HOME/A Walk by the River.txt"
grep -q '[A-Z]' "$prose" && ! grep -q '[a-z]' "$prose" || fail "the prose sample is not in upper case"
echo "PASS: real window ($converted samples and 11 typed files converted)"
