#!/usr/bin/env python3
"""Mutation testing: proves that the test suite catches real faults.

Each mutant in tests/mutants.toml changes one piece of exact text in one source file into a fault
a person could really make. The script copies the checkout (its tracked and untracked,
not-ignored files, as they stand in the working tree) to a temporary directory, configures and
builds it once, checks that the unchanged tree passes its tests, then for each mutant: applies it,
rebuilds incrementally, runs the README's test suite (ctest) and restores the file. A mutant is
killed when the build's tests fail or time out, and survives when they pass.

The mutants marked equivalent stay in the list with the reason no test can kill them, so that
nobody adds them again, but they cost a build and a test run each and prove nothing: they are
skipped unless --all asks for them, and then each must survive.

Exit status: 0 when every mutant run that is not marked equivalent was killed and every equivalent
one survived; 1 otherwise (a survivor, an equivalent mutant that was killed, a mutant that does
not build); 2 when the list or the tree is unusable (a mutant's text not found exactly once, a
baseline that fails, nothing left to run).

    tests/mutate.py                  # every mutant not marked equivalent
    tests/mutate.py --all            # the equivalent ones too
    tests/mutate.py 'table-*' scan-stop-off-by-one
    tests/mutate.py --list
    tests/mutate.py --check          # only that every entry still applies, in a second
    tests/mutate.py -j 8 --timeout 120

Standard library only (Python 3.11 or later, for tomllib).
"""

import argparse
import fnmatch
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import tomllib
from dataclasses import dataclass
from pathlib import Path

HERE = Path(__file__).resolve().parent
DEFAULT_LIST = HERE / "mutants.toml"


class ListError(Exception):
    """The mutant list does not fit the tree: it must be mended, not skipped."""


@dataclass
class Mutant:
    name: str
    file: str
    find: str
    replace: str
    reason: str
    equivalent: str | None


def load_mutants(path: Path) -> list[Mutant]:
    with path.open("rb") as stream:
        data = tomllib.load(stream)
    mutants = []
    seen = set()
    for index, entry in enumerate(data.get("mutant", [])):
        where = f"{path.name}: mutant {index + 1}"
        for key in ("name", "file", "find", "replace", "reason"):
            if not isinstance(entry.get(key), str) or (key != "replace" and not entry[key]):
                raise ListError(f"{where}: '{key}' missing or not a string")
        unknown = set(entry) - {"name", "file", "find", "replace", "reason", "equivalent"}
        if unknown:
            raise ListError(f"{where} ({entry['name']}): unknown keys {sorted(unknown)}")
        if entry["name"] in seen:
            raise ListError(f"{where}: name '{entry['name']}' used twice")
        if entry["find"] == entry["replace"]:
            raise ListError(f"{where} ({entry['name']}): the replacement changes nothing")
        equivalent = entry.get("equivalent")
        if equivalent is not None and (not isinstance(equivalent, str) or not equivalent):
            raise ListError(f"{where} ({entry['name']}): 'equivalent' must say why")
        seen.add(entry["name"])
        mutants.append(Mutant(entry["name"], entry["file"], entry["find"], entry["replace"],
                              entry["reason"], equivalent))
    if not mutants:
        raise ListError(f"{path}: no mutants")
    return mutants


def count_occurrences(text: str, needle: str) -> int:
    # Overlapping matches count too: a text that matches twice in any way is ambiguous.
    count = 0
    start = text.find(needle)
    while start != -1:
        count += 1
        start = text.find(needle, start + 1)
    return count


def check_mutants(mutants: list[Mutant], root: Path) -> None:
    problems = []
    for mutant in mutants:
        path = root / mutant.file
        if not path.is_file():
            problems.append(f"{mutant.name}: {mutant.file} does not exist")
            continue
        found = count_occurrences(path.read_bytes().decode("utf-8"), mutant.find)
        if found != 1:
            problems.append(f"{mutant.name}: its text occurs {found} times in {mutant.file}, "
                            "not once (the list is stale)")
    if problems:
        raise ListError("\n".join(problems))


def source_root() -> Path:
    # The checkout the script is in; found without git, as the suite runs --check in copies too.
    return HERE.parent


def copy_tree(root: Path, target: Path) -> None:
    # Tracked files and new files not yet added, as they are in the working tree; a tracked file
    # deleted in the working tree stays out, as it would be in a commit of that tree.
    out = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                         cwd=root, check=True, capture_output=True)
    for name in sorted(set(out.stdout.decode("utf-8").split("\0")) - {""}):
        source = root / name
        if source.is_symlink() or not source.is_file():
            continue
        destination = target / name
        destination.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(source, destination)


def run(command: list[str], cwd: Path, timeout: float | None = None) -> tuple[int | None, str]:
    """Runs the command in a process group of its own; returns (status, output), status None on
    timeout, after the whole group was killed."""
    process = subprocess.Popen(command, cwd=cwd, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, start_new_session=True)
    try:
        output, _ = process.communicate(timeout=timeout)
        return process.returncode, output.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        output, _ = process.communicate()
        return None, output.decode("utf-8", "replace")


def first_failed_test(output: str) -> str:
    match = re.search(r"The following tests FAILED:\s*\n\s*\d+ - (\S+)", output)
    return match.group(1) if match else "the test run"


class Workspace:
    def __init__(self, root: Path, directory: Path, jobs: int, timeout: float):
        self.source = directory / "src"
        self.build = directory / "build"
        self.jobs = jobs
        self.timeout = timeout
        copy_tree(root, self.source)

    def configure(self) -> None:
        status, output = run(["cmake", "-S", str(self.source), "-B", str(self.build),
                              "-DD88CUT_BUILD_TESTS=ON"], self.source)
        if status != 0:
            sys.stdout.write(output)
            raise ListError("the unchanged tree does not configure")

    def compile(self) -> tuple[bool, str]:
        status, output = run(["cmake", "--build", str(self.build), "-j", str(self.jobs)],
                             self.source)
        return status == 0, output

    def test(self) -> tuple[bool, str]:
        # A mutant that makes the tool loop forever is killed by the per-test timeout; the
        # overall one is the last resort.
        status, output = run(["ctest", "--test-dir", str(self.build), "-j", str(self.jobs),
                              "--stop-on-failure", "--timeout", str(self.timeout),
                              "--output-on-failure"], self.source, timeout=self.timeout * 3)
        if status is None:
            return False, "timeout"
        return status == 0, first_failed_test(output) if status != 0 else ""


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("patterns", nargs="*",
                        help="run only the mutants whose names match one of these (shell "
                             "patterns: 'table-*')")
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 1,
                        help="parallel build and test jobs (default: every processor)")
    parser.add_argument("--timeout", type=float, default=60,
                        help="seconds a single test may take before it counts as failed")
    parser.add_argument("--all", action="store_true",
                        help="also run the mutants marked equivalent, which are skipped "
                             "otherwise; each of them must survive")
    parser.add_argument("--list", action="store_true", help="list the mutants and exit")
    parser.add_argument("--check", action="store_true",
                        help="check that every mutant's text occurs once in its file, build "
                             "nothing and exit (the test suite runs this)")
    parser.add_argument("--mutants", type=Path, default=DEFAULT_LIST,
                        help=f"the mutant list (default: {DEFAULT_LIST.name} beside the script)")
    parser.add_argument("--keep", action="store_true",
                        help="keep the temporary copy and its build, and print where it is")
    args = parser.parse_args()

    started = time.monotonic()
    try:
        mutants = load_mutants(args.mutants)
        root = source_root()
        # The whole list is checked even for a subset: a stale entry is reported at once.
        check_mutants(mutants, root)
        if args.check:
            print(f"mutate.py: all {len(mutants)} mutants apply, each text found once")
            return 0
        if args.patterns:
            unmatched = [p for p in args.patterns
                         if not any(fnmatch.fnmatchcase(m.name, p) for m in mutants)]
            if unmatched:
                raise ListError(f"no mutant matches {', '.join(unmatched)}")
            mutants = [m for m in mutants
                       if any(fnmatch.fnmatchcase(m.name, p) for p in args.patterns)]
        if args.list:
            for mutant in mutants:
                mark = " [equivalent]" if mutant.equivalent else ""
                print(f"{mutant.name}{mark}: {mutant.file}: {mutant.reason}")
            return 0
        skipped = 0 if args.all else sum(1 for m in mutants if m.equivalent)
        if not args.all:
            mutants = [m for m in mutants if not m.equivalent]
        if not mutants:
            raise ListError("every mutant matched is marked equivalent: run them with --all")
    except (ListError, tomllib.TOMLDecodeError) as error:
        print(f"mutate.py: {error}", file=sys.stderr)
        return 2

    directory = Path(tempfile.mkdtemp(prefix="d88cut-mutate-"))
    try:
        space = Workspace(root, directory, args.jobs, args.timeout)
        space.configure()
        built, output = space.compile()
        if not built:
            sys.stdout.write(output)
            raise ListError("the unchanged tree does not build")
        passed, failed = space.test()
        if not passed:
            raise ListError(f"the unchanged tree fails its tests ({failed}): nothing to prove")
        print(f"baseline built and passed in {time.monotonic() - started:.0f} s", flush=True)

        killed = survived = 0
        problems = []
        for mutant in mutants:
            path = space.source / mutant.file
            original = path.read_bytes().decode("utf-8")
            path.write_bytes(original.replace(mutant.find, mutant.replace, 1).encode("utf-8"))
            try:
                built, output = space.compile()
                passed, failed = space.test() if built else (False, "")
            finally:
                path.write_bytes(original.encode("utf-8"))
            if not built:
                print(f"NOT BUILT {mutant.name}: {mutant.reason}", flush=True)
                problems.append(f"{mutant.name} does not build: mend its replacement")
                continue
            if passed:
                survived += 1
                if mutant.equivalent:
                    print(f"survived  {mutant.name}: {mutant.reason} "
                          f"(equivalent: {mutant.equivalent})", flush=True)
                else:
                    print(f"survived  {mutant.name}: {mutant.reason}", flush=True)
                    problems.append(f"{mutant.name} survived")
            else:
                killed += 1
                print(f"killed    {mutant.name}: {mutant.reason} (by {failed})", flush=True)
                if mutant.equivalent:
                    problems.append(f"{mutant.name} is marked equivalent but was killed")
        for problem in problems:
            print(f"mutate.py: {problem}", file=sys.stderr)
        print(f"{len(mutants)} mutants in {time.monotonic() - started:.0f} s")
        equivalent = sum(1 for m in mutants if m.equivalent)
        print(f"{killed} killed, {survived} survived "
              f"({len(mutants) - equivalent} not equivalent, {equivalent} equivalent)")
        if skipped:
            print(f"{skipped} equivalent mutants skipped (--all runs them)")
        return 1 if problems else 0
    except ListError as error:
        print(f"mutate.py: {error}", file=sys.stderr)
        return 2
    finally:
        if args.keep:
            print(f"kept: {directory}", file=sys.stderr)
        else:
            shutil.rmtree(directory, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
