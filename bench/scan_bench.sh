#!/usr/bin/env bash
# Times the folder scan over a tree of 100,000 files in 5,000 folders against find and a Python
# walk over the same tree, in the same run. Prints the median of each and the ratios; the target
# is at most 3x find.
#
#   bench/scan_bench.sh [BUILD_DIR]     (default: build; BENCH_RUNS=N for more runs, default 5)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build_dir=${1:-build}
runs=${BENCH_RUNS:-5}
[ "$runs" -ge 5 ] || runs=5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
mkdir -p "$work/out"

# 50 folders of 99 sub-folders each: 5,000 folders of 20 files.
python3 - "$tree" <<'PY'
import os, sys
top = sys.argv[1]
for a in range(50):
    first = os.path.join(top, f"group{a:02d}")
    folders = [first] + [os.path.join(first, f"part{b:02d}") for b in range(99)]
    for folder in folders:
        os.makedirs(folder, exist_ok=True)
        for f in range(20):
            with open(os.path.join(folder, f"file{f:02d}.txt"), "w") as out:
                out.write("x\n")
PY

cli=$build_dir/bin/lettrova-cli
if [ ! -x "$cli" ]; then
  echo "no lettrova-cli in $build_dir/bin; build first: cmake --build $build_dir -j2" >&2
  exit 1
fi
scan=("$cli" -n -o "$work/out" "$tree")

count=$("${scan[@]}" | wc -l)
expected=$(find "$tree" -type f | wc -l)
if [ "$count" -ne "$expected" ]; then
  echo "the scan listed $count files, find $expected" >&2
  exit 1
fi

# Median wall time in milliseconds of $runs runs (after one warm-up run).
median_ms() {
  "$@" >/dev/null
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    times+=($(((end - start) / 1000000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

python_walk() {
  python3 -c '
import os, sys
for root, dirs, files in os.walk(sys.argv[1]):
    for name in files:
        path = os.path.join(root, name)
        if os.path.isfile(path):
            print(path)' "$tree"
}

find_ms=$(median_ms find "$tree" -type f)
python_ms=$(median_ms python_walk)
scan_ms=$(median_ms "${scan[@]}")

echo "tree: $expected files in $(find "$tree" -mindepth 1 -type d | wc -l) folders; median of $runs runs"
echo "scan ($(basename "${scan[0]}")): ${scan_ms} ms"
echo "find -type f:               ${find_ms} ms"
echo "python os.walk + isfile:    ${python_ms} ms"
awk -v s="$scan_ms" -v f="$find_ms" -v p="$python_ms" 'BEGIN {
  if (f < 1) f = 1; if (p < 1) p = 1;
  printf "ratio scan/find:   %.2f (target <= 3)\n", s / f
  printf "ratio scan/python: %.2f\n", s / p
}'
