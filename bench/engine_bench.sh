#!/usr/bin/env bash
# Measures the conversion engine against ordinary tools on the same machine in the same run.
# Usage, from the repository root after a build:  bash bench/engine_bench.sh [BUILD_DIR] [RUNS]
# Prints the median wall time of RUNS runs (at least 5) of each command, the ratios that the
# engine is held to, and peak memory as a share of the input's size. Every run writes new files:
# outputs are removed before each run, for the peers as well. Inputs go below $TMPDIR (default
# /tmp), so TMPDIR=/dev/shm measures on tmpfs: on a disk filesystem the many-files figure is
# mostly the kernel's cost of creating files, the same for every peer.
# ENGINE_BENCH_SECTIONS=legacy measures only the legacy code pages (the first section).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build_dir=${1:-build}
runs=${2:-5}
[ "$runs" -ge 5 ] || runs=5

work=$(mktemp -d "${TMPDIR:-/tmp}/lettrova-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

converter=$(realpath "$build_dir/bin/lettrova-cli" 2>/dev/null) || true
if [ ! -x "$converter" ]; then
  echo "no lettrova-cli in $build_dir/bin; build first: cmake --build $build_dir -j2" >&2
  exit 2
fi
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 2; }

CONVERTER=$converter WORK=$work RUNS=$runs python3 - <<'PY'
import os, random, shutil, statistics, subprocess, time

converter, work, runs = os.environ["CONVERTER"], os.environ["WORK"], int(os.environ["RUNS"])
size = 256 * 1024 * 1024
out = os.path.join(work, "out")
print(f"converter: {converter}\nruns per figure: {runs} (median)\n")

def make_file(name, words, encoding="utf-8"):
    rng = random.Random(7)
    block = "".join(" ".join(rng.choice(words) for _ in range(12)) + "\n"
                    for _ in range(4000)).encode(encoding)
    data = (block * (size // len(block) + 1))[:size]
    data = data[:data.rindex(b"\n") + 1]  # whole characters only
    path = os.path.join(work, name)
    with open(path, "wb") as f:
        f.write(data)
    return path

def fresh_output():
    shutil.rmtree(out, ignore_errors=True)
    os.mkdir(out)

def median_seconds(command):
    """A shell command line, or an argument list run without a shell (for long lists)."""
    argv = ["bash", "-c", command] if isinstance(command, str) else command
    times = []
    for _ in range(runs):
        fresh_output()
        start = time.perf_counter()
        subprocess.run(argv, check=True, cwd=work)
        times.append(time.perf_counter() - start)
    return statistics.median(times)

def paired_medians(ours_command, peer_command):
    """Runs the two in turn, so that both meet the same moments of a busy machine."""
    ours, peer = [], []
    for _ in range(runs):
        for command, times in ((peer_command, peer), (ours_command, ours)):
            fresh_output()
            start = time.perf_counter()
            subprocess.run(["bash", "-c", command], check=True, cwd=work)
            times.append(time.perf_counter() - start)
    return statistics.median(ours), statistics.median(peer)

def peak_rss_kib(command):
    fresh_output()
    report = os.path.join(work, "time.txt")
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report, "bash", "-c", "exec " + command],
                   check=True, cwd=work)
    return int(open(report).read().split()[-1])

def show(label, seconds):
    print(f"  {label:<44} {seconds * 1000:9.1f} ms")

cli = f"'{converter}'"

# Legacy text: single-byte code pages go through a byte table, two-byte ones walk blocks of 64
# bytes. The code page is named, so the result does not depend on the machine's locale.
# Single-byte pages: upper case on each tier and proper case; two-byte pages: every mode on
# each tier, all held to the same target.
legacy = [
    ("cp1252.txt", "windows-1252", "cp1252", False, (1.5, 2.0, 4.0),
     ["École", "élève", "Ça", "garçon", "Straße", "Ölfeld", "MÜNCHEN", "œuvre", "Ÿ", "naïve"]),
    ("cp1251.txt", "windows-1251", "cp1251", False, (1.5, 2.0, 4.0),
     ["Москва", "РУССКИЙ", "язык", "привет", "ёжик", "Юла", "ЩУКА", "съезд", "Україна"]),
    ("sjis.txt", "shift_jis", "shift_jis", True, (4.0, 4.0, 4.0),
     ["テスト", "日本語", "ひらがな", "ＡＢＣ", "ｄｅｆ", "カタカナ", "東京", "ｱｲｳ", "Tokyo"]),
    ("gbk.txt", "gbk", "gbk", True, (4.0, 4.0, 4.0),
     ["中文", "汉字", "北京", "ＡＢＣ", "ｄｅｆ", "αβγ", "ΩΣ", "жизнь", "Beijing", "你好"]),
]
tiers = ((None, "widest vectors"), ("avx2", "AVX2 only"), ("none", "no vectors"))
print("256 MiB legacy text (ratios to cat run in turn with each; targets: AVX-512, AVX2, no")
print("vectors)")
for name, code_page, codec, two_byte, targets, words in legacy:
    make_file(name, words, codec)
    cat_command = f"cat {name} > out/g"
    for mode in ("upper", "lower", "proper", "sentence") if two_byte else ("upper",):
        for (vectors, label), target in zip(tiers, targets):
            prefix = f"LETTROVA_VECTORS={vectors} " if vectors else ""
            ours, cat = paired_medians(
                f"{prefix}{cli} -m {mode} --encoding {code_page} -o out -q {name}", cat_command)
            show(f"lettrova {mode} {code_page}, {label}", ours)
            print(f"  ratio to cat  {ours / cat:5.2f}   (target <= {target:.2f}; cat {cat * 1000:.1f} ms)")
    if not two_byte:
        ours, cat = paired_medians(f"{cli} -m proper --encoding {code_page} -o out -q {name}",
                                   cat_command)
        show(f"lettrova proper {code_page}", ours)
        print(f"  ratio to cat  {ours / cat:5.2f}   (cat {cat * 1000:.1f} ms)")
    os.remove(os.path.join(work, name))
print()
if os.environ.get("ENGINE_BENCH_SECTIONS") == "legacy":
    raise SystemExit(0)

ascii_path = make_file("ascii.txt", ["alpha", "Beta", "gamma", "DELTA", "epsilon", "zeta",
                                     "eta", "Theta", "iota", "kappa", "lambda", "mu"])
utf8_path = make_file("utf8.txt", ["École", "élève", "Ça", "garçon", "Straße", "Ölfeld",
                                   "MÜNCHEN", "Ελληνικά", "γλώσσα", "ΑΘΗΝΑ", "Москва",
                                   "РУССКИЙ", "язык", "привет", "Österreich", "Ñandú"])
cli = f"'{converter}'"

print(f"256 MiB ASCII, upper case")
cat = median_seconds("cat ascii.txt > out/g")
dd = median_seconds("dd if=ascii.txt of=out/g conv=ucase bs=1M status=none")
tr = median_seconds("tr a-z A-Z < ascii.txt > out/g")
ours = median_seconds(f"{cli} -m upper -o out -q ascii.txt")
show("cat f > g", cat); show("dd conv=ucase", dd); show("tr a-z A-Z", tr)
show("lettrova upper", ours)
print(f"  ratio to cat  {ours / cat:5.2f}   (target <= 1.30)")
print(f"  ratio to dd   {ours / dd:5.2f}   (target < 1.00)")
print(f"  ratio to tr   {ours / tr:5.2f}")
rss = peak_rss_kib(f"{cli} -m upper -o out -q ascii.txt") * 1024
print(f"  peak RSS {rss / 2**20:.1f} MiB = {rss / size:.3f} x file size   (target <= 1.20)\n")

print(f"256 MiB UTF-8 text (accented Latin, Greek, Cyrillic)")
cat = median_seconds("cat utf8.txt > out/g")
show("cat f > g", cat)
for mode in ("lower", "proper"):
    ours = median_seconds(f"{cli} -m {mode} -o out -q utf8.txt")
    show(f"lettrova {mode}", ours)
    print(f"  ratio to cat  {ours / cat:5.2f}   (target <= 2.00)")
# What processors with fewer vector instructions get (the converter takes the widest it has).
for vectors, label in (("avx2", "AVX2 only"), ("none", "no vectors")):
    for mode in ("lower", "proper"):
        ours = median_seconds(f"LETTROVA_VECTORS={vectors} {cli} -m {mode} -o out -q utf8.txt")
        show(f"lettrova {mode}, {label}", ours)
        print(f"  ratio to cat  {ours / cat:5.2f}")
rss = peak_rss_kib(f"{cli} -m lower -o out -q utf8.txt") * 1024
print(f"  peak RSS {rss / 2**20:.1f} MiB = {rss / size:.3f} x file size   (target <= 2.10)\n")

print("20,000 files of 4 KiB, upper case")
many = os.path.join(work, "in")
os.mkdir(many)
rng = random.Random(3)
letters = b"abcdefghij klmnopqrstuvwxyz\n"
table = bytes(letters[i % len(letters)] for i in range(256))
for i in range(20000):
    with open(os.path.join(many, f"f{i:05d}.txt"), "wb") as f:
        f.write(rng.randbytes(4096).translate(table))
names = [f"in/f{i:05d}.txt" for i in range(20000)]

def many_files_medians(commands):
    """Runs each command once per round, in turn, each time into a new empty folder. Outputs
    are removed only after all rounds: removing 20,000 files just before a run makes the
    kernel's inode allocator step over the freed inodes, a cost that depends on what ran
    before and not on the program measured."""
    times = {label: [] for label in commands}
    subprocess.run(["sync"], check=True)
    for round_ in range(runs):
        for label, make_command in commands.items():
            folder = f"many-{label}-{len(times[label])}"
            os.mkdir(os.path.join(work, folder))
            start = time.perf_counter()
            subprocess.run(make_command(folder), check=True, cwd=work)
            times[label].append(time.perf_counter() - start)
    for label in commands:
        for i in range(runs):
            shutil.rmtree(os.path.join(work, f"many-{label}-{i}"), ignore_errors=True)
    return {label: statistics.median(values) for label, values in times.items()}

loop = ("import os, sys\n"
        "for n in sorted(os.listdir('in')):\n"
        "    d = open('in/' + n, encoding='utf-8').read()\n"
        "    open(sys.argv[1] + '/' + n, 'w', encoding='utf-8').write(d.upper() + '\\r\\n')\n")
medians = many_files_medians({
    "python": lambda folder: ["python3", "-c", loop, folder],
    "ours": lambda folder: [converter, "-m", "upper", "-o", folder, "-q"] + names,
    "cp": lambda folder: ["cp", "-r", "in", folder + "/in"],
})
python, ours, copy = medians["python"], medians["ours"], medians["cp"]
show("Python loop (read, upper, write)", python)
show("lettrova upper, one run", ours)
show("cp -r (creating the files, nothing else)", copy)
print(f"  ratio to the Python loop {ours / python:5.2f}   (target <= 0.25)")
print(f"  cp -r to the Python loop {copy / python:5.2f}   (the least any program writing these files needs)")
PY
