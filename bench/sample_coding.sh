#!/usr/bin/env bash
# Times the sample list coding over a long list of paths against peers doing one pass over the
# same bytes: cat (copy), tr (a byte map) and a Python loop with the same arithmetic. Prints the
# median of several runs and our ratio to each peer.
# Usage: bench/sample_coding.sh [BUILD_DIR] [MEGABYTES] [RUNS]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build_dir=${1:-build-bench}
megabytes=${2:-8}
runs=${3:-5}

if [ ! -x "$build_dir/samples/bench_sample_coding" ]; then
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DLETTROVA_BUILD_GUI=OFF >/dev/null
  cmake --build "$build_dir" -j2 --target bench_sample_coding >/dev/null
fi
driver=$build_dir/samples/bench_sample_coding

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/list.txt" "$megabytes" <<'PY'
import sys
path, megabytes = sys.argv[1], int(sys.argv[2])
parts, size, i = [], 0, 0
while size < megabytes * 1024 * 1024:
    p = f"/home/zoé/Dokumente/Überblick {i}/Ελληνικά/日本語 {i % 97}.txt"
    parts.append(p)
    size += len(p.encode()) + 1
    i += 1
open(path, "w", encoding="utf-8").write("|".join(parts))
PY
"$driver" encode <"$work/list.txt" >"$work/coded.txt"
cat >"$work/python_loop.py" <<'PY'
import sys
key = b"morvalen"
data = sys.stdin.buffer.read()
out = bytearray(len(data))
p = 0
for i, a in enumerate(data):
    v = a + key[p]
    p = (p + 1) % len(key)
    out[i] = v - 255 if v > 255 else v
sys.stdout.buffer.write(out)
PY
cmp -s "$work/coded.txt" <(python3 "$work/python_loop.py" <"$work/list.txt") ||
  { echo "the Python peer codes differently" >&2; exit 1; }

# Median wall time in milliseconds of `runs` runs of a command reading list.txt.
median_ms() {
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" <"$work/list.txt" >"$work/out"
    end=$(date +%s%N)
    times+=($(((end - start) / 1000000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

encode=$(median_ms "$driver" encode)
decode_start=$(date +%s%N)
"$driver" decode <"$work/coded.txt" >"$work/decoded.txt"
decode=$((($(date +%s%N) - decode_start) / 1000000))
cmp -s "$work/decoded.txt" "$work/list.txt" || { echo "decoding does not invert" >&2; exit 1; }
cat_ms=$(median_ms cat)
tr_ms=$(median_ms tr 'a-z' 'b-za')
python_ms=$(median_ms python3 "$work/python_loop.py")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / (b > 0 ? b : 1) }'; }
echo "sample list coding, ${megabytes} MiB of paths, median of ${runs} runs (ms):"
echo "  encode        $encode   (decode, one run: $decode)"
echo "  cat           $cat_ms   encode/cat    $(ratio "$encode" "$cat_ms")"
echo "  tr            $tr_ms   encode/tr     $(ratio "$encode" "$tr_ms")"
echo "  python loop   $python_ms   encode/python $(ratio "$encode" "$python_ms")"
