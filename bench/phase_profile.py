#!/usr/bin/env python3
"""Summarises two perf recordings of one conversion (bench/phase_profile.sh):
the CPU samples (cpu-clock, DWARF call graphs) and the scheduler switches
(sched:sched_switch, with call graphs).

Prints the CPU share of each kind of thread (the reading thread, the spread
writer, the picture workers, the package's compression threads), the reading
thread's CPU by phase, and the reading thread's time off its core by cause:
what it waited for, or preemption while runnable. The reading thread is the
process's first thread; the phases are the first that a sample's call chain
passes through, in the order listed.

Usage: phase_profile.py CPU-SCRIPT SWITCH-SCRIPT  (the outputs of perf script)
"""
import collections
import re
import sys

# The reading thread's phases, innermost first: a sample counts for the
# first of these its call chain holds.
PHASES = [
    ("spread writing (waited for or done here)", "awaitSpreadWriting"),
    ("spread hand-over", "handOverFinishedSpreads"),
    ("glyph analysis pre-pass", "VKPDFAnalyseGlyphs"),
    ("page reading", "VKPDFReadPage"),
    ("page reconstruction", "VKPDFDocument::convertPage"),
    ("page release", "VKPDFPageReleaseObjects"),
    ("page loop, other", "VKPDFPageLoop"),
    ("document set-up", "VKPDFReadDocumentPages"),
    ("package writing", "IDMLWriter::"),
    ("reading, other", "DSReadDocument"),
    ("program start", "_dl_start"),
]

# Thread kinds, told by the frames their samples hold.
KINDS = [
    ("spread writer", "SpreadWriter"),
    ("picture workers", "VKImageEncodingPool"),
    ("picture workers", "TIFFLZWEncoder"),
    ("compression threads", "VKZip"),
]


def samples(path):
    """(tid, time, header, frames) for each sample, frames leaf first."""
    header = None
    frames = []
    for line in open(path, errors="replace"):
        if not line.strip():
            if header is not None:
                yield header[0], header[1], header[2], frames
            header, frames = None, []
        elif line.startswith("\t") or line.startswith("    ") and header is not None:
            parts = line.split(None, 1)
            if len(parts) == 2:
                frames.append(parts[1].strip().split("+0x")[0])
        else:
            found = re.search(r"(\d+)\s+(?:\[\d+\]\s+)?(\d+\.\d+):", line)
            if found:
                header = (found.group(1), float(found.group(2)), line)
    if header is not None:
        yield header[0], header[1], header[2], frames


def first_match(frames, table):
    for name, marker in table:
        if any(marker in frame for frame in frames):
            return name
    return None


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    per_thread = collections.Counter()
    kind_votes = collections.defaultdict(collections.Counter)
    phases = collections.Counter()
    reader = None
    for tid, _, _, frames in samples(sys.argv[1]):
        if reader is None:
            reader = tid
        per_thread[tid] += 1
        kind = first_match(frames, KINDS)
        if kind is not None:
            kind_votes[tid][kind] += 1
        if tid == reader:
            phases[first_match(frames, PHASES) or "other"] += 1
    total = sum(per_thread.values())
    if total == 0:
        print("no samples")
        return 1
    kinds = collections.Counter()
    threads = collections.Counter()
    for tid, count in per_thread.items():
        votes = kind_votes[tid].most_common(1)
        kind = "reading thread" if tid == reader else votes[0][0] if votes else "other threads"
        kinds[kind] += count
        threads[kind] += 1
    print("CPU by thread kind (share of all samples, threads)")
    for kind, count in kinds.most_common():
        print(f"  {kind:40s} {100 * count / total:5.1f} %  {threads[kind]}")
    own = per_thread[reader]
    print(f"reading thread CPU by phase ({100 * own / total:.1f} % of all samples)")
    for phase, count in phases.most_common():
        print(f"  {phase:40s} {100 * count / own:5.1f} %")

    # Off-core spans of the reading thread: from its switch-out to the next
    # switch-in, keyed by the first frame of the waiting call chain that
    # names what it waits in.
    switches = []
    for _, when, header, frames in samples(sys.argv[2]):
        prev = re.search(r"prev_pid=(\d+)", header)
        state = re.search(r"prev_state=(\S+)", header)
        nxt = re.search(r"next_pid=(\d+)", header)
        if prev and nxt:
            switches.append((when, prev.group(1), state.group(1) if state else "", nxt.group(1),
                             frames))
    if not switches:
        return 0
    switch_reader = switches[0][1]
    waits = collections.Counter()
    left = None
    for when, prev, state, nxt, frames in switches:
        if prev == switch_reader:
            left = (when, state, frames)
        elif nxt == switch_reader and left is not None:
            if left[1].startswith("R"):
                cause = "preempted while runnable"
            else:
                cause = first_match(left[2], [
                    ("spread writing", "awaitSpreadWriting"),
                    ("pictures encoded ahead", "VKImageEncodingPool"),
                    ("pictures encoded ahead", "VKEncodeImageFileAhead"),
                    ("package compression", "VKZip"),
                    ("allocator lock", "malloc"),
                    ("allocator lock", "_int_free"),
                    ("file input and output", "read"),
                    ("file input and output", "write"),
                ]) or "other"
            waits[cause] += when - left[0]
            left = None
    span = switches[-1][0] - switches[0][0]
    print(f"reading thread off its core: {sum(waits.values()):.3f} s of {span:.3f} s")
    for cause, seconds in waits.most_common():
        print(f"  {cause:40s} {seconds:7.3f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
