#!/usr/bin/env python3
"""Runs clang-tidy (.clang-tidy at the root) over every C++ source a build compiles.

Usage: check_tidy.py BUILD_DIR   (a configured build folder with compile_commands.json)

Reads the tracked .cpp files the build compiles and the batches of a unity build
(CMAKE_UNITY_BUILD=ON), whose sources are read through them. Prints the findings and exits 1
when there are any, 2 when the build folder is not configured.

A source found clean is remembered under ~/.cache/kestrim/tidy (XDG_CACHE_HOME), keyed by its
preprocessed text with comments (so a NOLINT counts), its compile command, the configuration and
the clang-tidy version, each with the tree's own path left out; an unchanged source is not read
again, in this clone or another. KESTRIM_TIDY_CACHE=0 turns that off. Findings are never
remembered.
"""

import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
# Every top-level folder of ours that CMake builds, so that a new one is never left out of the
# header filter (build trees are not tracked, so git names none of them).
AREAS = "|".join(sorted({Path(name).parts[0] for name in subprocess.run(
    ["git", "ls-files", "*/CMakeLists.txt"], cwd=ROOT, capture_output=True, text=True,
    check=True).stdout.split()}))
UNITY_BATCH = re.compile(r"/Unity/unity_[0-9]+_cxx\.cxx$")


def sources(entries):
    tracked = subprocess.run(["git", "ls-files", "*.cpp"], cwd=ROOT, capture_output=True,
                             text=True, check=True).stdout.split()
    by_file = {os.path.realpath(e["file"]): e for e in entries}
    chosen = [by_file[os.path.realpath(ROOT / name)] for name in tracked
              if os.path.realpath(ROOT / name) in by_file]
    chosen += [e for name, e in sorted(by_file.items()) if UNITY_BATCH.search(name)]
    return chosen


def compiler_arguments(entry):
    """The compile command's flags, without the launcher, the compiler, output and depfiles."""
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    while words and not re.search(r"(c\+\+|g\+\+|clang\+\+)$", words[0]):
        words = words[1:]  # ccache and the like
    flags, skip = [], False
    for word in words[1:]:
        if skip:
            skip = False
        elif word in ("-o", "-MT", "-MF", "-MQ"):
            skip = True
        elif word in ("-c", "-MD", "-MMD") or word == entry["file"]:
            continue
        else:
            flags.append(word)
    return flags


def cache_key(entry, context):
    preprocessed = subprocess.run(
        ["clang++", "-E", "-C", "-w", *compiler_arguments(entry), entry["file"]],
        cwd=entry["directory"], capture_output=True)
    if preprocessed.returncode != 0:
        return None
    # Keyed without the clone's own path, so that a fresh clone elsewhere finds what an earlier
    # one found clean (the header filter is relative to the root too).
    root = str(ROOT).encode()
    digest = hashlib.sha256(context)
    digest.update(entry.get("command", " ".join(entry.get("arguments", []))).encode()
                  .replace(root, b"<root>"))
    digest.update(preprocessed.stdout.replace(root, b"<root>"))
    return digest.hexdigest()


def tidy(entry, build, cache, context):
    key = cache_key(entry, context) if cache else None
    if key and (cache / key).exists():
        return ""
    extra = []
    if UNITY_BATCH.search(entry["file"]):
        extra = ["--checks=-bugprone-suspicious-include"]  # including .cpp files is its point
    run = subprocess.run(
        ["clang-tidy", "-p", str(build), f"--config-file={ROOT / '.clang-tidy'}", *extra,
         "--quiet", "--warnings-as-errors=*", f"--header-filter=^{ROOT}/({AREAS})/",
         entry["file"]],
        cwd=ROOT, capture_output=True, text=True)
    output = run.stdout + run.stderr
    found = [line for line in output.splitlines() if re.search(r"(error|warning):", line)]
    if run.returncode == 0 and not found:
        if key:
            cache.mkdir(parents=True, exist_ok=True)
            (cache / key).touch()
        return ""
    return "\n".join(found) if found else output


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: check_tidy.py BUILD_DIR")
    build = Path(sys.argv[1]).resolve()
    database = build / "compile_commands.json"
    if not database.is_file():
        print(f"check-tidy: no {database}", file=sys.stderr)
        sys.exit(2)
    entries = sources(json.loads(database.read_text()))
    cache = None
    if os.environ.get("KESTRIM_TIDY_CACHE", "1") != "0":
        base = os.environ.get("XDG_CACHE_HOME") or str(Path.home() / ".cache")
        cache = Path(base) / "kestrim" / "tidy"
    version = subprocess.run(["clang-tidy", "--version"], capture_output=True).stdout
    context = version + (ROOT / ".clang-tidy").read_bytes() + AREAS.encode()
    print(f"clang-tidy: {len(entries)} files", flush=True)
    # The cores this process may run on (taskset, a CI runner's limit), not all the machine's.
    with concurrent.futures.ThreadPoolExecutor(len(os.sched_getaffinity(0)) or 1) as pool:
        results = list(pool.map(lambda e: tidy(e, build, cache, context), entries))
    findings = sorted({line for result in results for line in result.splitlines() if line})
    if findings:
        print("\n".join(findings[:100]))
        print(f"check-tidy: findings above (clang-tidy -p {build} FILE to see one file's)",
              file=sys.stderr)
        sys.exit(1)
    print("clang-tidy: clean")


if __name__ == "__main__":
    main()
