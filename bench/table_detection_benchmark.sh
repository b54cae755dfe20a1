#!/usr/bin/env bash
# Table detection benchmark (not a test): reads the large ruled table of
# the shared sample pdfplumber-nics-background-checks-2015-11.pdf (Quartz,
# which the producer gate leaves out) ROUNDS times with the gate forced open
# and closed, and prints the seconds of a read each way, the tables found
# and the difference, the time that detection and table building take.
#
# Usage, from the repository root:
#   bash bench/table_detection_benchmark.sh [ROUNDS]   (default 5)
#
# Uses the sanitizer build of the page reconstruction tests (the release
# build has no tests), so its figures compare runs of this script.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-5}"
cmake --preset asan >/dev/null
cmake --build --preset asan --target ardix_pdf_reconstruct_tests >/dev/null
ARDIX_TABLE_BENCHMARK="$rounds" LSAN_OPTIONS=suppressions=$PWD/testing/lsan-fontconfig.supp \
  build/asan/ardix_pdf_reconstruct_tests --gtest_filter='VKPDFTablesCorpus.Benchmark' --gtest_brief=1 2>&1 |
  grep -E 'table detection|FAILED|Skipped' || true
