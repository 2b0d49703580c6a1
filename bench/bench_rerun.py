#!/usr/bin/env python3
"""Re-runs against first runs: lettrova-cli over many small files into an empty folder, into a
folder that already holds the outputs, and onto the files themselves (the output folder is the
input folder), against cp over existing files and sed -i over the same files in the same run.

Replaced outputs are made durable in groups (one flush per group, not one per file), so the
targets are: replaced outputs and in place at most 1.5 times new outputs, and below sed -i.
Prints the median wall time of each over the runs and the ratios. Run it on a real disk (the
default temporary folder), not a tmpfs, where flushes cost nothing.

The floor rows run lettrova-replace-floor (built beside the other benches): the same outputs by
bare system calls on one thread, as new files, as atomic replacements (an unnamed temporary
file named and renamed over the old one), and as replacements with the grouped flush. Their
ratio is what the filesystem itself charges for replacing a file.

A replacing run must also free the old files. On a filesystem mounted with `discard` and without
a journal, the freeing waits for the disk to trim each file's blocks, so the bench also times
that alone: deleting as many files with 32 threads (a Python loop), the way the run lets its old
files go.

usage: bench/bench_rerun.py [--build DIR] [--files N] [--runs R] [--where FOLDER]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time


def timed(command, prepare=None, runs=5):
    walls = []
    for _ in range(runs):
        if prepare:
            prepare()
        subprocess.run(["sync"], check=True)
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        walls.append(time.perf_counter() - start)
    return statistics.median(walls) * 1000


def fresh_folder(name):
    shutil.rmtree(name, ignore_errors=True)
    os.mkdir(name)


DELETE_IN_THREADS = """
import os, sys, threading
names = [os.path.join(sys.argv[1], name) for name in os.listdir(sys.argv[1])]
def delete(start):
    for name in names[start::32]:
        os.unlink(name)
threads = [threading.Thread(target=delete, args=(k,)) for k in range(32)]
for thread in threads: thread.start()
for thread in threads: thread.join()
"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--files", type=int, default=5000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--where", default=None)
    args = parser.parse_args()
    cli = os.path.realpath(os.path.join(args.build, "bin", "lettrova-cli"))
    floor = os.path.realpath(os.path.join(args.build, "bench", "lettrova-replace-floor"))
    os.environ["LANG"] = "C.UTF-8"
    os.environ.pop("LC_ALL", None)
    os.environ.pop("LC_CTYPE", None)

    work = tempfile.mkdtemp(dir=args.where)
    try:
        os.chdir(work)
        os.mkdir("in")
        line = b"The quick brown fox jumps over the lazy dog; 0123456789.\n"
        for i in range(args.files):
            with open("in/file%05d.txt" % i, "wb") as f:
                f.write(line * (1 + (i * 37) % 140))  # 58 bytes to 8 KiB
        names = sorted(os.listdir("in"))
        inputs = ["in/" + name for name in names]
        shutil.copytree("in", "same")
        shutil.copytree("in", "sed")
        shutil.copytree("in", "cp")
        same = ["same/" + name for name in names]
        sed = ["sed/" + name for name in names]

        results = {
            "new outputs": timed([cli, "-q", "-o", "out"] + inputs, lambda: fresh_folder("out"),
                                 args.runs),
            "replaced outputs": timed([cli, "-q", "-o", "out"] + inputs, runs=args.runs),
            "in place": timed([cli, "-q", "-o", "same"] + same, runs=args.runs),
            "cp over existing": timed(["cp"] + inputs + ["cp/"], runs=args.runs),
            "sed -i": timed(["sed", "-i", "s/.*/\\U&/"] + sed, runs=args.runs),
            "delete, 32 threads": timed(["python3", "-c", DELETE_IN_THREADS, "gone"],
                                        lambda: (shutil.rmtree("gone", ignore_errors=True),
                                                 shutil.copytree("in", "gone")), args.runs),
        }
        # The filesystem's own price: the same outputs written by bare system calls.
        if os.path.exists(floor):
            count = str(args.files)
            fresh_folder("floor")
            subprocess.run([floor, "new", "in", "floor", count], check=True)
            results["floor: new"] = timed([floor, "new", "in", "floor-new", count],
                                          lambda: fresh_folder("floor-new"), args.runs)
            results["floor: replaced"] = timed([floor, "replace", "in", "floor", count],
                                               runs=args.runs)
            results["floor: durable"] = timed([floor, "replace-durable", "in", "floor", count],
                                              runs=args.runs)
    finally:
        os.chdir("/")
        shutil.rmtree(work, ignore_errors=True)

    first = results["new outputs"]
    print(f"{args.files} small files in {args.where or tempfile.gettempdir()}, "
          f"median of {args.runs} runs")
    print(f"{'command':<18} {'wall ms':>9} {'/ new':>7} {'/ sed -i':>9} {'/ cp':>7}")
    for name, wall in results.items():
        print(f"{name:<18} {wall:9.1f} {wall / first:7.2f} {wall / results['sed -i']:9.2f} "
              f"{wall / results['cp over existing']:7.2f}")
    if "floor: new" in results:
        base = results["floor: new"]
        print(f"bare system calls, one thread: replacing costs "
              f"{results['floor: replaced'] / base:.2f} x new files, "
              f"{results['floor: durable'] / base:.2f} x with the grouped flush")
    for name in ("replaced outputs", "in place"):
        met = results[name] <= 1.5 * first and results[name] < results["sed -i"]
        print(f"target {name} <= 1.5 x new outputs and < sed -i: {'met' if met else 'MISSED'}")


if __name__ == "__main__":
    main()
