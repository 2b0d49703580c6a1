#!/usr/bin/env python3
"""Cost per file of a lettrova-cli run over many small files, against peers in the same run.

Peers: a Python loop doing the same read / upper-case / write work per file, cat and find over
the same files, dd and tr over one file holding all of them. Prints, for each command, the median
wall time and the median CPU time (user + system) over the runs, and lettrova-cli's ratio to each.
Target: lettrova-cli at most 0.25 times the Python loop. "cli dry run" is lettrova-cli -n: the
run's steps without reading or writing any file.

usage: bench/bench_cli_many_files.py [--build DIR] [--files N] [--runs R] [--where FOLDER]
(--where /dev/shm keeps the disk out of the figures.)
"""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PYTHON_LOOP = r"""
import os
for name in os.listdir("in"):
    with open(os.path.join("in", name), "rb") as f:
        data = f.read()
    try:
        out = data.decode("utf-8").upper().encode("utf-8")
    except UnicodeDecodeError:
        out = data.decode("cp1252", "replace").upper().encode("cp1252", "replace")
    with open(os.path.join("out", name), "wb") as f:
        f.write(out + b"\r\n")
"""


def measure(command, runs, shell=False):
    walls, cpus = [], []
    for _ in range(runs):
        shutil.rmtree("out", ignore_errors=True)
        os.mkdir("out")
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        subprocess.run(command, shell=shell, check=True, stdout=subprocess.DEVNULL)
        walls.append(time.perf_counter() - start)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpus.append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
    return statistics.median(walls) * 1000, statistics.median(cpus) * 1000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--files", type=int, default=20000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--where", default=None)
    args = parser.parse_args()
    cli = os.path.realpath(os.path.join(args.build, "bin", "lettrova-cli"))

    work = tempfile.mkdtemp(dir=args.where)
    try:
        os.chdir(work)
        os.mkdir("in")
        line = b"The quick brown fox jumps over the lazy dog; 0123456789.\n"
        with open("all.txt", "wb") as whole:
            for i in range(args.files):
                content = line * (1 + i % 7)
                with open("in/file%05d.txt" % i, "wb") as f:
                    f.write(content)
                whole.write(content)
        names = sorted("in/" + name for name in os.listdir("in"))

        results = {
            "lettrova-cli": measure([cli, "-q", "-o", "out"] + names, args.runs),
            # The run's own steps without the engine: what the batch run costs per file.
            "cli dry run": measure([cli, "-q", "-n", "-o", "out"] + names, args.runs),
            "python loop": measure([sys.executable, "-c", PYTHON_LOOP], args.runs),
            "cat": measure("cat in/* > /dev/null", args.runs, shell=True),
            "dd (one file)": measure(
                ["dd", "if=all.txt", "of=out/all.txt", "bs=1M", "status=none"], args.runs),
            "tr (one file)": measure("tr a-z A-Z < all.txt > out/all.txt", args.runs, shell=True),
            "find": measure(["find", "in", "-type", "f"], args.runs),
        }
    finally:
        os.chdir("/")
        shutil.rmtree(work, ignore_errors=True)

    cli_wall, cli_cpu = results["lettrova-cli"]
    print(f"{args.files} small files in {args.where or tempfile.gettempdir()}, "
          f"median of {args.runs} runs")
    print(f"{'command':<15} {'wall ms':>9} {'cli/wall':>9} {'cpu ms':>9} {'cli/cpu':>9}")
    for name, (wall, cpu) in results.items():
        print(f"{name:<15} {wall:9.1f} {cli_wall / wall:9.3f} {cpu:9.1f} "
              f"{cli_cpu / cpu if cpu else 0:9.3f}")
    python_wall, python_cpu = results["python loop"]
    print(f"per file: lettrova-cli {cli_wall * 1000 / args.files:.1f} us wall, "
          f"python loop {python_wall * 1000 / args.files:.1f} us wall")
    verdict = "met" if cli_wall <= 0.25 * python_wall else "MISSED"
    print(f"target lettrova-cli <= 0.25 x python loop (wall): {verdict}")


if __name__ == "__main__":
    main()
