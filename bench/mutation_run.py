#!/usr/bin/env python3
"""Converts mutants of the shared sample documents, every format, on the
terminal road of a release build, and checks each run: no signal, no hang,
no more than 2 GiB of memory, and no write outside the run's own folder
(strace -f follows every process and thread).

Each mutant lives in a folder of its own under WORK/runs/N/ together with the
run's home, cache, runtime and temporary folders; only that folder may be
written. A mutant is the sample with bytes flipped, zeroed, inserted,
repeated or cut off; for a ZIP package (IDML) an entry's XML is mutated and
the package stored again, and sometimes one element's Self is given
another's. Not run by CI: it takes a few hours of CPU for 1,000 mutants.

  python3 bench/mutation_run.py BUILD_FOLDER CORPUS_FOLDER WORK_FOLDER
      [--count 1000] [--jobs 4] [--seed 1] [--max-kb 3000] [--timeout 300]

Prints one line per finding and the figures at the end; WORK/results.tsv
holds every run (mutant, format, exit status, signal, seconds, peak KiB,
writes outside).
"""

import argparse
import concurrent.futures
import io
import os
import random
import re
import shutil
import subprocess
import sys
import time
import zipfile

KINDS = ["afdesign", "ai", "bmp", "eps", "gif", "idml", "indd", "jp2", "jpeg", "mpo", "pdf",
         "png", "psd", "pub", "qxp", "tiff"]
LIMIT_KIB = 2 * 1024 * 1024
TRACED = ("open,openat,creat,rename,renameat,renameat2,link,linkat,symlink,symlinkat,"
          "unlink,unlinkat,mkdir,mkdirat,rmdir,truncate")
WRITE_FLAGS = re.compile(r"O_WRONLY|O_RDWR|O_CREAT|O_TRUNC")
CALL = re.compile(r"^(\d+)\s+(\w+)\((.*)\)\s+=\s+(-?\d+)")
QUOTED = re.compile(r'(?:(\d+)<([^>]*)>, |AT_FDCWD, )?"((?:[^"\\]|\\.)*)"')


def mutate_bytes(data, rng):
    data = bytearray(data)
    if not data:
        return bytes(rng.randbytes(64))
    how = rng.choice(["flip", "flip", "zero", "insert", "repeat", "cut"])
    if how == "flip":
        for _ in range(rng.randint(1, 16)):
            data[rng.randrange(len(data))] = rng.randrange(256)
    elif how == "zero":
        start = rng.randrange(len(data))
        data[start:start + rng.randint(1, 4096)] = bytes(min(4096, len(data) - start))
    elif how == "insert":
        start = rng.randrange(len(data))
        data[start:start] = rng.randbytes(rng.randint(1, 512))
    elif how == "repeat":
        start = rng.randrange(len(data))
        data[start:start] = data[start:start + rng.randint(1, 8192)]
    else:
        data = data[:rng.randrange(len(data))]
    return bytes(data)


def mutate_package(data, rng):
    """Mutates one XML entry of a ZIP package and stores the package again."""
    try:
        source = zipfile.ZipFile(io.BytesIO(data))
        entries = [(info, source.read(info)) for info in source.infolist()]
    except Exception:
        return mutate_bytes(data, rng)
    xml = [index for index, (info, _) in enumerate(entries) if info.filename.endswith(".xml")]
    if not xml:
        return mutate_bytes(data, rng)
    index = rng.choice(xml)
    info, content = entries[index]
    selves = re.findall(rb'\bSelf="([^"]+)"', content)
    if len(selves) >= 2 and rng.random() < 0.3:
        # Two elements that share a Self.
        first, second = rng.sample(selves, 2)
        content = content.replace(b'Self="' + second + b'"', b'Self="' + first + b'"', 1)
    else:
        content = mutate_bytes(content, rng)
    entries[index] = (info, content)
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as target:
        for entry, body in entries:
            kind = zipfile.ZIP_STORED if entry.filename == "mimetype" else zipfile.ZIP_DEFLATED
            target.writestr(entry, body, compress_type=kind)
    return out.getvalue()


def outside_writes(trace, allowed):
    """The paths the trace wrote, created, renamed to or removed outside allowed."""
    found = []
    for line in trace.splitlines():
        match = CALL.match(line)
        if not match or int(match.group(4)) < 0:
            continue
        call, arguments = match.group(2), match.group(3)
        if call in ("open", "openat", "creat"):
            if call != "creat" and not WRITE_FLAGS.search(arguments):
                continue
            paths = QUOTED.findall(arguments)[:1]
        elif call in ("rename", "renameat", "renameat2", "link", "linkat", "symlink", "symlinkat"):
            paths = QUOTED.findall(arguments)[-1:]
        else:
            paths = QUOTED.findall(arguments)[:1]
        for _, folder, path in paths:
            path = path.encode().decode("unicode_escape", "replace")
            if not path.startswith("/"):
                path = os.path.join(folder or allowed, path)
            path = os.path.normpath(path)
            if path.startswith(allowed + "/") or path == allowed or path.startswith("/dev/"):
                continue
            if path.startswith("/proc/self/") or re.match(r"/proc/\d+/", path):
                continue
            found.append(f"{call} {path}")
    return found


def run_one(number, sample, kind, data, arguments):
    folder = os.path.join(arguments.work, "runs", str(number))
    shutil.rmtree(folder, ignore_errors=True)
    for sub in ("home", "cache", "config", "data", "run", "tmp"):
        os.makedirs(os.path.join(folder, sub), mode=0o700)
    mutant = os.path.join(folder, f"m{number}{os.path.splitext(sample)[1]}")
    with open(mutant, "wb") as out:
        out.write(data)
    environment = {
        "PATH": "/usr/bin:/bin", "HOME": folder + "/home", "XDG_CACHE_HOME": folder + "/cache",
        "XDG_CONFIG_HOME": folder + "/config", "XDG_DATA_HOME": folder + "/data",
        "XDG_RUNTIME_DIR": folder + "/run", "TMPDIR": folder + "/tmp", "LANG": "C.UTF-8",
    }
    command = ["strace", "-f", "-qq", "-y", "-e", "trace=" + TRACED, "-o", folder + "/trace",
               "/usr/bin/time", "-f", "%M", "-o", folder + "/peak",
               "timeout", "-s", "KILL", str(arguments.timeout),
               os.path.join(arguments.build, "evrith"), "-convertToIDML", mutant]
    started = time.monotonic()
    result = subprocess.run(command, cwd=folder, env=environment, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    seconds = time.monotonic() - started
    with open(folder + "/trace", errors="replace") as source:
        trace = source.read()
    killed = re.findall(r"\+\+\+ killed by (SIG\w+)", trace)
    try:
        with open(folder + "/peak") as source:
            peak = int(source.read().split()[-1])
    except (OSError, ValueError, IndexError):
        peak = 0
    outside = outside_writes(trace, os.path.realpath(folder))
    signal = killed[0] if killed else ""
    status = result.returncode
    finding = []
    if signal == "SIGKILL" or status in (124, 137):
        finding.append("hang")
    elif signal:
        finding.append("signal " + signal)
    elif status not in (0, 1):
        finding.append(f"status {status}")
    if peak > LIMIT_KIB:
        finding.append(f"peak {peak} KiB")
    if outside:
        finding.append("writes outside: " + "; ".join(outside[:5]))
    if finding:
        os.makedirs(os.path.join(arguments.work, "findings"), exist_ok=True)
        shutil.copy(mutant, os.path.join(arguments.work, "findings", os.path.basename(mutant)))
    else:
        shutil.rmtree(folder, ignore_errors=True)
    return (number, os.path.basename(sample), kind, status, signal, seconds, peak, len(outside),
            ", ".join(finding))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("corpus")
    parser.add_argument("work")
    parser.add_argument("--count", type=int, default=1000)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--max-kb", type=int, default=3000)
    parser.add_argument("--timeout", type=int, default=300)
    arguments = parser.parse_args()
    arguments.build = os.path.realpath(arguments.build)
    arguments.work = os.path.realpath(arguments.work)
    if not shutil.which("strace"):
        sys.exit("strace is missing")
    os.makedirs(arguments.work, exist_ok=True)
    samples = {}
    for kind in KINDS:
        folder = os.path.join(arguments.corpus, kind)
        if not os.path.isdir(folder):
            continue
        files = sorted(os.path.join(folder, name) for name in os.listdir(folder)
                       if os.path.getsize(os.path.join(folder, name)) <= arguments.max_kb * 1000)
        if files:
            samples[kind] = files
    rng = random.Random(arguments.seed)
    kinds = sorted(samples)
    plan = []
    for number in range(arguments.count):
        kind = kinds[number % len(kinds)]
        sample = rng.choice(samples[kind])
        with open(sample, "rb") as source:
            data = source.read()
        mutant = mutate_package(data, rng) if data[:2] == b"PK" else mutate_bytes(data, rng)
        plan.append((number, sample, kind, mutant))
    results = []
    with concurrent.futures.ThreadPoolExecutor(arguments.jobs) as pool:
        futures = [pool.submit(run_one, *item, arguments) for item in plan]
        for future in concurrent.futures.as_completed(futures):
            row = future.result()
            results.append(row)
            if row[-1]:
                print(f"FINDING m{row[0]} ({row[1]}, {row[2]}): {row[-1]}", flush=True)
    results.sort()
    with open(os.path.join(arguments.work, "results.tsv"), "w") as out:
        out.write("mutant\tsample\tformat\tstatus\tsignal\tseconds\tpeak_kib\toutside\tfinding\n")
        for row in results:
            out.write("\t".join(str(value) if not isinstance(value, float) else f"{value:.2f}"
                                for value in row) + "\n")
    by_kind = {}
    for row in results:
        by_kind.setdefault(row[2], []).append(row)
    print(f"{len(results)} mutants of {sum(len(files) for files in samples.values())} samples "
          f"in {len(samples)} formats")
    for kind, rows in sorted(by_kind.items()):
        statuses = {}
        for row in rows:
            statuses[row[3]] = statuses.get(row[3], 0) + 1
        print(f"  {kind}: {len(rows)} runs, exit statuses {statuses}, "
              f"longest {max(row[5] for row in rows):.1f} s, "
              f"peak {max(row[6] for row in rows) // 1024} MiB")
    findings = [row for row in results if row[-1]]
    print(f"findings: {len(findings)}; signals: {sum(1 for row in results if row[4])}; "
          f"writes outside: {sum(row[7] for row in results)}; "
          f"peak {max(row[6] for row in results) // 1024} MiB")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
