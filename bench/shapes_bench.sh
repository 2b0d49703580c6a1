#!/usr/bin/env bash
# The conversion engine on everyday shapes of text, in every mode, on every kernel tier this
# machine has, against `cat f > g` in the same run.
# Usage, from the repository root after a build:  bash bench/shapes_bench.sh [BUILD_DIR] [RUNS]
# Prints, per shape, mode and tier, the median wall time of RUNS runs (at least 5) of
# lettrova-cli on a 48 MiB file written to a new output, and its ratio to the median of
# `cat f > g` on the same file, run in turn with it, and the same ratio of processor time. Rows: AVX-512 (the widest tier the processor has),
# LETTROVA_VECTORS=avx2 and LETTROVA_VECTORS=none. Then the widest tier on files of 1, 4 and
# 16 MiB, where starting the program weighs more. Inputs go below $TMPDIR (default /tmp).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build_dir=${1:-build}
runs=${2:-5}
[ "$runs" -ge 5 ] || runs=5
export LANG=C.UTF-8
unset LC_ALL LC_CTYPE

work=$(mktemp -d "${TMPDIR:-/tmp}/lettrova-shapes.XXXXXX")
trap 'rm -rf "$work"' EXIT

[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 2; }
converter=$(realpath "$build_dir/bin/lettrova-cli" 2>/dev/null) || true
if [ ! -x "$converter" ]; then
  echo "no lettrova-cli in $build_dir/bin; build first: cmake --build $build_dir -j2" >&2
  exit 2
fi

CONVERTER=$converter WORK=$work RUNS=$runs python3 - <<'PY'
import os, random, resource, statistics, subprocess, time

converter, work, runs = os.environ["CONVERTER"], os.environ["WORK"], int(os.environ["RUNS"])
size = 48 * 1024 * 1024
print(f"converter: {converter}\nruns per figure: {runs} (median); files of 48 MiB; new output each run")
print(f"load average at start: {os.getloadavg()[0]:.2f}\n")

def text_of(words, separators=" "):
    rng = random.Random(7)
    lines = []
    for _ in range(3000):
        line = ""
        for _ in range(12):
            line += rng.choice(words) + rng.choice(separators)
        lines.append(line.rstrip() + "\n")
    return "".join(lines)

english = ["The", "quick", "brown", "fox", "jumps", "over", "the", "lazy", "dog.", "It",
           "was", "a", "bright", "cold", "day", "in", "April,", "and", "clocks", "were",
           "striking", "thirteen;", "Winston", "Smith"]
curly = ["\u201cWell,\u201d", "she", "said", "\u2014", "\u2018not", "quite\u2019", "\u2026",
         "it\u2019s", "late", "\u2013", "\u201cYes.\u201d", "\u2022", "he\u2019d", "gone"]
european = ["École", "élève", "Ça", "garçon", "Straße", "Ölfeld", "MÜNCHEN", "Österreich",
            "déjà", "où", "für", "Mädchen", "und", "le", "la", "Noël", "Gruß"]
russian = ["Москва", "РУССКИЙ", "язык", "привет", "мир", "Война", "и", "в", "на", "Толстой",
           "книга", "СЛОВО"]
chinese = ["中文", "汉字", "我们", "今天", "Beijing", "Shanghai", "的", "是", "「你好」", "。",
           "Hello", "世界", "日本語", "ひらがな", "カタカナ", "Tokyo"]
mixed = english + curly + european + russian + chinese

def write(name, data):
    data = (data * (size // len(data) + 1))[:size]
    path = os.path.join(work, name)
    with open(path, "wb") as f:
        f.write(data)
    return name

def utf8(name, text):
    data = text.encode()
    data = (data * (size // len(data) + 1))[:size]
    data = data[:data.rindex(b"\n") + 1]  # whole characters only
    with open(os.path.join(work, name), "wb") as f:
        f.write(data)
    return name

shapes = [
    ("English prose (ASCII)", utf8("english.txt", text_of(english))),
    ("curly quotes, dashes, ellipses", utf8("curly.txt", text_of(english + curly))),
    ("German/French", utf8("european.txt", text_of(european + english))),
    ("Russian", utf8("russian.txt", text_of(russian))),
    ("Chinese mixed with Latin", utf8("chinese.txt", text_of(chinese))),
    ("all of these mixed", utf8("mixed.txt", text_of(mixed))),
    ("UTF-16LE (mixed, BMP)", write("utf16.txt", b"\xff\xfe" + text_of(mixed).encode("utf-16-le"))),
    ("Windows-1252", write("cp1252.txt", text_of(european + english).encode("cp1252"))),
]
out = os.path.join(work, "out")
os.makedirs(out, exist_ok=True)

def seconds(argv, env=None):
    """Wall time, and processor time (user and system, every thread) of one run."""
    for name in os.listdir(out):
        os.unlink(os.path.join(out, name))
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(argv, check=True, cwd=work, env=env)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)

def medians(name, mode, env):
    """Runs cat and the converter in turn, RUNS times each, so that both meet the same load."""
    cat, ours = [], []
    for _ in range(runs):
        cat.append(seconds(["bash", "-c", f"cat {name} > out/g"]))
        ours.append(seconds([converter, "-m", mode, "-o", "out", "-q", name], env))
    return ([statistics.median(t[i] for t in cat) for i in (0, 1)],
            [statistics.median(t[i] for t in ours) for i in (0, 1)])

tiers = [("AVX-512", None), ("AVX2 only", "avx2"), ("no vectors", "none")]
modes = ["upper", "lower", "proper", "sentence"]
print("each cell: the converter's median wall time, its ratio to the median wall time of cat run")
print("in turn with it, and in brackets the same ratio of processor time (user + system), which")
print("a busy machine disturbs less")
print(f"{'shape':<32} {'tier':<11} {'cat ms':>7} " + " ".join(f"{m:>21}" for m in modes))
for label, name in shapes:
    for tier, vectors in tiers:
        env = dict(os.environ)
        if vectors:
            env["LETTROVA_VECTORS"] = vectors
        cells, cats = [], []
        for mode in modes:
            cat, ours = medians(name, mode, env)
            cats.append(cat[0])
            cells.append(f"{ours[0] * 1000:6.1f} ms {ours[0] / cat[0]:4.1f}x "
                         f"({ours[1] / max(cat[1], 1e-3):4.1f}x)")
        cat = statistics.median(cats)
        print(f"{label:<32} {tier:<11} {cat * 1000:7.1f} " + " ".join(cells), flush=True)
# Smaller files: the same ratio from 1 MiB up, where starting the program weighs more.
print("\nsmaller files, widest tier: median of at least 9 runs, ratio to cat")
small_runs = max(runs, 9)
for label, name in (("English prose (ASCII)", "english.txt"), ("all of these mixed", "mixed.txt")):
    with open(os.path.join(work, name), "rb") as f:
        data = f.read()
    cells = []
    for mib in (1, 4, 16):
        part = data[:mib * 1024 * 1024]
        part = part[:part.rindex(b"\n") + 1]  # whole characters only
        small = f"{mib}-{name}"
        with open(os.path.join(work, small), "wb") as f:
            f.write(part)
        for mode in ("upper", "proper"):
            cat, ours = [], []
            for _ in range(small_runs):
                cat.append(seconds(["bash", "-c", f"cat {small} > out/g"])[0])
                ours.append(seconds([converter, "-m", mode, "-o", "out", "-q", small])[0])
            c, o = statistics.median(cat), statistics.median(ours)
            cells.append(f"{mib:2} MiB {mode:<6} {o * 1000:6.1f} ms {o / c:4.2f}x")
    print(f"  {label:<24} " + " | ".join(cells[0::2]))
    print(f"  {'':<24} " + " | ".join(cells[1::2]))
# Peak memory stays flat: the same for a file twelve times larger.
print("\npeak memory (maximum resident set) of one run in proper case")
for label, name in (("all of these mixed", "mixed.txt"), ("UTF-16LE", "utf16.txt")):
    small = "small-" + name
    with open(os.path.join(work, name), "rb") as f:
        data = f.read(4 * 1024 * 1024)
    with open(os.path.join(work, small), "wb") as f:
        f.write(data[:data.rindex(b"\n") + 1])  # whole characters only
    peaks = []
    for file in (small, name):
        for entry in os.listdir(out):
            os.unlink(os.path.join(out, entry))
        report = os.path.join(work, "time.txt")
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report, converter, "-m", "proper",
                        "-o", "out", "-q", file], check=True, cwd=work)
        peaks.append(int(open(report).read().split()[-1]) / 1024)
    print(f"  {label:<30} 4 MiB file: {peaks[0]:5.1f} MiB   48 MiB file: {peaks[1]:5.1f} MiB")
print(f"\nload average at end: {os.getloadavg()[0]:.2f}")
PY
