#!/usr/bin/env python3
"""lettrova-cli's workers and its filter, against peers in the same run.

1. -j N (N = processors) against -j 1 on 20,000 small files, and on 8 files of 64 MiB; cat over
   the same files and tr over one file holding them as floors, and for the small files cp run by
   xargs in one process and in N, which shows how far the machine lets such work scale.
2. The filter (lettrova-cli - on a pipe) on a 256 MiB stream against tr a-z A-Z and cat on the
   same stream.
Prints the median wall time over the runs and the ratios; the machine's processor count first.

usage: bench/bench_cli_jobs.py [--build DIR] [--runs R] [--where FOLDER] [--small N]
(--where /dev/shm keeps the disk out of the figures.)
"""
import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time

ENV = dict(os.environ, LANG="C.UTF-8")
ENV.pop("LC_ALL", None)
ENV.pop("LC_CTYPE", None)


def measure(command, runs, shell=False):
    walls = []
    for _ in range(runs):
        shutil.rmtree("out", ignore_errors=True)
        os.mkdir("out")
        start = time.perf_counter()
        subprocess.run(command, shell=shell, check=True, stdout=subprocess.DEVNULL, env=ENV)
        walls.append(time.perf_counter() - start)
    return statistics.median(walls) * 1000


def text_of(size, seed):
    line = ("The quick brown fox %d jumps over the lazy dog; caf\u00e9 \u00e9t\u00e9 "
            "\u0436\u0438\u0437\u043d\u044c.\n" % seed).encode("utf-8")
    return (line * (size // len(line) + 1))[:size - 1] + b"\n"


def report(title, results, base):
    print(title)
    print(f"  {'command':<24} {'wall ms':>10} {'ratio':>8}")
    for name, wall in results.items():
        print(f"  {name:<24} {wall:10.1f} {wall / results[base]:8.3f}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--where", default=None)
    parser.add_argument("--small", type=int, default=20000)
    args = parser.parse_args()
    cli = os.path.realpath(os.path.join(args.build, "bin", "lettrova-cli"))
    processors = os.cpu_count() or 1
    print(f"processors: {processors}; load average {os.getloadavg()[0]:.2f}; "
          f"median of {args.runs} runs in {args.where or tempfile.gettempdir()}")

    work = tempfile.mkdtemp(dir=args.where)
    try:
        os.chdir(work)
        # 1a. Many small files.
        os.mkdir("small")
        with open("small.all", "wb") as whole:
            for i in range(args.small):
                content = text_of(100 + (i * 37) % 4000, i)
                with open("small/f%05d.txt" % i, "wb") as f:
                    f.write(content)
                whole.write(content)
        jobs_n = ["-j", str(processors)]
        results = {
            "lettrova-cli -j 1": measure([cli, "-q", "-j", "1", "-o", "out", "small"], args.runs),
            f"lettrova-cli -j {processors}": measure([cli, "-q"] + jobs_n + ["-o", "out", "small"],
                                                     args.runs),
            # How far the machine itself lets copies of small files run side by side.
            "cp, 1 process": measure("cd small && ls | xargs -n 1000 -P 1 cp -t ../out",
                                     args.runs, shell=True),
            f"cp, {processors} processes": measure(
                f"cd small && ls | xargs -n 1000 -P {processors} cp -t ../out", args.runs,
                shell=True),
            "cat small/*": measure("cat small/* > /dev/null", args.runs, shell=True),
            "tr (one file)": measure("tr a-z A-Z < small.all > out/all", args.runs, shell=True),
        }
        report(f"{args.small} small files", results, "lettrova-cli -j 1")
        shutil.rmtree("small")
        os.remove("small.all")

        # 1b. Eight large files.
        os.mkdir("large")
        block = text_of(64 * 1024 * 1024, 1)
        for i in range(8):
            with open("large/l%d.txt" % i, "wb") as f:
                f.write(block)
        results = {
            "lettrova-cli -j 1": measure([cli, "-q", "-j", "1", "-o", "out", "large"], args.runs),
            f"lettrova-cli -j {processors}": measure([cli, "-q"] + jobs_n + ["-o", "out", "large"],
                                                     args.runs),
            "cat large/*": measure("cat large/* > /dev/null", args.runs, shell=True),
            "tr over all": measure("cat large/* | tr a-z A-Z > out/all", args.runs, shell=True),
        }
        report("8 files of 64 MiB", results, "lettrova-cli -j 1")
        shutil.rmtree("large")

        # 2. The filter on a stream.
        with open("stream", "wb") as f:
            for _ in range(4):
                f.write(block)
        results = {
            "lettrova-cli -": measure(f"cat stream | '{cli}' - > /dev/null", args.runs, shell=True),
            "lettrova-cli -k -": measure(f"cat stream | '{cli}' -k - > /dev/null", args.runs,
                                         shell=True),
            "tr a-z A-Z": measure("cat stream | tr a-z A-Z > /dev/null", args.runs, shell=True),
            "cat": measure("cat stream | cat > /dev/null", args.runs, shell=True),
        }
        report("a 256 MiB stream through a pipe", results, "tr a-z A-Z")
    finally:
        os.chdir("/")
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
