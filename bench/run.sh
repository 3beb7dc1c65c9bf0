#!/usr/bin/env bash
# Runs every benchmark: the library's (Google Benchmark) and the module's.
set -euo pipefail
BUILD_DIR="${BUILD_DIR:-build}"
PYTHON="${PYTHON:-.venv/bin/python}"
# The peer linters and formatters are commands of the project's environment.
PATH="$(cd "$(dirname "$PYTHON")" && pwd):$PATH"
for b in "$BUILD_DIR"/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  # The peer comparison runs its own interleaved rounds, and the nesting
  # report measures stack, not time: neither is Google Benchmark.
  if [ "$(basename "$b")" = peer_bench ] || [ "$(basename "$b")" = nesting_stack_bench ]; then
    "$b"
  else
    "$b" --benchmark_min_time=0.5 "$@"
  fi
done
if ls bench/*.py >/dev/null 2>&1; then
  for p in bench/*.py; do
    echo "== $p"
    PYTHONPATH=. "$PYTHON" "$p"
  done
fi
