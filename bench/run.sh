#!/usr/bin/env bash
# Runs every benchmark: the library's (Google Benchmark) and the module's.
set -euo pipefail
BUILD_DIR="${BUILD_DIR:-build}"
PYTHON="${PYTHON:-python3}"
for b in "$BUILD_DIR"/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.5 "$@"
done
if ls bench/*.py >/dev/null 2>&1; then
  for p in bench/*.py; do
    echo "== $p"
    PYTHONPATH=. "$PYTHON" "$p"
  done
fi
