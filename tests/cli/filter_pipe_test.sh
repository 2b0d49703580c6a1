#!/usr/bin/env bash
# The filter split by GNU parallel --pipe at line breaks gives the bytes of one run over the
# whole stream for upper, lower and proper case; sentence case, which looks back across line
# breaks, does not split. Usage: filter_pipe_test.sh LETTROVA-CLI
set -euo pipefail
cli=$1
export LANG=C.UTF-8
unset LC_ALL LC_CTYPE
command -v parallel >/dev/null || { echo "GNU parallel is not installed"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# About 3 MiB of UTF-8 lines: ASCII, accented letters, Greek and Cyrillic words.
python3 - "$work/in.txt" <<'PY'
import random, sys
random.seed(7)
words = ["alpha", "Beta", "caf\u00e9", "\u00c9t\u00e9", "\u03b1\u03b2\u03b3", "\u0416\u0438\u0437\u043d\u044c", "x", "end."]
with open(sys.argv[1], "w", encoding="utf-8", newline="") as out:
    for i in range(120000):
        out.write(" ".join(random.choice(words) for _ in range(random.randint(0, 6))) + "\n")
PY

split_run() {
  parallel --will-cite --pipe --block 200k -k "$cli" -k -m "$1" - <"$work/in.txt"
}

for mode in upper lower proper; do
  "$cli" -k -m "$mode" - <"$work/in.txt" >"$work/single"
  split_run "$mode" >"$work/pieces"
  cmp "$work/single" "$work/pieces"
  echo "$mode: the pieces give the single run's $(wc -c <"$work/single") bytes"
done

"$cli" -k -m sentence - <"$work/in.txt" >"$work/single"
split_run sentence >"$work/pieces"
if cmp -s "$work/single" "$work/pieces"; then
  echo "sentence case split into pieces unexpectedly matched the single run" >&2
  exit 1
fi
echo "sentence: differs when split, as documented"
