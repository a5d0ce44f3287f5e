#!/usr/bin/env python3
"""The archives' benchmark: d88cut on the zipped sample set against inflating the member with
bsdtar (`bsdtar -xOf set.zip set.d88 > set.d88`) and then d88cut on the plain image, interleaved,
medians of RUNS runs each, and d88cut's peak memory on both; then `d88info -s -r` over a folder
of COUNT zipped sets against `bsdtar -xOf` of each of them. Fails when d88cut takes more than
1.5 times the pair, or d88info more than 2 times bsdtar. Needs bsdtar (libarchive-tools).

Usage: bench/archives.py BUILD-DIR [RUNS [COUNT]]   (defaults: 200 runs, 2000 archives)
BUILD-DIR holds the programs and the benchmark's launcher (cmake --build build --target
d88cut-bench builds it).
D88CUT_BENCH_DIR names the scratch folder's parent (tmpfs, /dev/shm, where there is one).
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def run(args, cwd, stdout=subprocess.DEVNULL):
    """Runs args in cwd; returns (seconds, status)."""
    start = time.perf_counter()
    status = subprocess.run(args, cwd=cwd, stdout=stdout, stderr=subprocess.DEVNULL).returncode
    return time.perf_counter() - start, status


def peak(launcher, args, cwd):
    """The peak resident memory (MiB) of args, started through the build's small launcher
    (bench/ExecLauncher.cpp): a child of this script would be charged the script's own."""
    result = os.path.join(cwd, "maxrss")
    subprocess.run([launcher, result] + args, cwd=cwd, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    with open(result) as file:
        return int(file.read().split()[0]) / 1024


def main():
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
    d88cut, d88info = os.path.join(build, "d88cut"), os.path.join(build, "d88info")
    bsdtar = shutil.which("bsdtar")
    if bsdtar is None:
        sys.exit("bench/archives.py: needs bsdtar (Debian: libarchive-tools)")
    parent = os.environ.get("D88CUT_BENCH_DIR") or ("/dev/shm" if os.path.isdir("/dev/shm") else None)
    with tempfile.TemporaryDirectory(dir=parent) as scratch:
        subprocess.run([os.path.join(build, "d88-sample-set"), os.path.join(scratch, "set.d88")],
                       check=True)
        subprocess.run([sys.executable, os.path.join(HERE, "..", "tests", "make_archives.py"),
                        os.path.join(scratch, "set.d88"), scratch], check=True)
        zipped = os.path.join(scratch, "set.zip")
        work = os.path.join(scratch, "work")
        os.mkdir(work)
        archive_times, pair_times = [], []
        for _ in range(runs):
            seconds, status = run([d88cut, zipped], work)
            assert status == 0
            archive_times.append(seconds)
            with open(os.path.join(work, "set.d88"), "wb") as out:
                inflate, status = run([bsdtar, "-xOf", zipped, "set.d88"], work, out)
            assert status == 0
            cut, status = run([d88cut, "set.d88"], work)
            assert status == 0
            pair_times.append(inflate + cut)
        launcher = os.path.join(build, "d88cut-bench-exec")
        archive_peak = max(peak(launcher, [d88cut, zipped], work) for _ in range(5))
        plain_peak = max(peak(launcher, [d88cut, "set.d88"], work) for _ in range(5))
        archive, pair = statistics.median(archive_times), statistics.median(pair_times)
        print("d88cut set.zip: median %.2f ms, peak %.2f MiB" % (archive * 1e3, archive_peak))
        print("bsdtar -xOf set.zip + d88cut set.d88: median %.2f ms (d88cut's peak %.2f MiB)"
              % (pair * 1e3, plain_peak))
        print("ratio %.2f (at most 1.5)" % (archive / pair))

        folder = os.path.join(scratch, "collection")
        os.mkdir(folder)
        for i in range(count):
            os.link(zipped, os.path.join(folder, "set%04d.zip" % i))
        names = sorted(os.listdir(folder))
        run([d88info, "-s", "-r", folder], scratch)  # the cache warm for both
        info, _ = run([d88info, "-s", "-r", folder], scratch)
        info_peak = peak(os.path.join(build, "d88cut-bench-exec"), [d88info, "-s", "-r", folder],
                         scratch)
        start = time.perf_counter()
        for name in names:
            subprocess.run([bsdtar, "-xOf", os.path.join(folder, name)], stdout=subprocess.DEVNULL,
                           check=True)
        tar = time.perf_counter() - start
        print("d88info -s -r over %d zipped sets: %.2f s, peak %.2f MiB" % (count, info, info_peak))
        print("bsdtar -xOf of each: %.2f s" % tar)
        print("ratio %.2f (at most 2)" % (info / tar))
        failed = archive / pair > 1.5 or info / tar > 2
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
