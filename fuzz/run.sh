#!/usr/bin/env bash
# Builds the fuzz targets with clang++ and the sanitizers in their own folder
# and runs each for a bounded time: the parse fuzzer over seeds split from the
# benchmark corpus and generated deep and odd shapes, with a dictionary made
# from the grammar's data; the reader fuzzer (configuration TOML, the JSON
# requests and records, skill markers, model headers) over the repository's
# own inputs, with a dictionary made from the record descriptions; the
# analysis fuzzer (analysis, qualification, typing, validation, transpiling)
# over the parse fuzzer's seeds, each with an options byte, and its dictionary;
# the service fuzzer (every module function that takes SQL, with the request
# built around the mutated SQL) over the same seeds, each with an entry byte.
# The parse seeds also hold the SQL of the test case files (*.cases).
#
# Each target runs in libFuzzer's fork mode with FUZZ_JOBS processes: a
# crash, a timeout or running out of memory is written to findings/ and the
# run goes on, so that one known fault does not end it within minutes.
# FUZZ_TOGETHER=1 runs the targets at the same time, each in a folder of its
# own (fork mode writes its children's logs into the current folder) with
# its output in TARGET.log: an hour for each of the four takes an hour.
#   FUZZ_TIME=600 FUZZ_JOBS=2 make fuzz
#   FUZZ_TARGETS=reader make fuzz
#   FUZZ_TARGETS="analysis service" make fuzz
#   FUZZ_TIME=3600 FUZZ_TOGETHER=1 make fuzz
set -euo pipefail
FUZZ_DIR="${FUZZ_DIR:-build-fuzz}"
FUZZ_TIME="${FUZZ_TIME:-60}"
FUZZ_JOBS="${FUZZ_JOBS:-1}"
FUZZ_TARGETS="${FUZZ_TARGETS:-parse reader analysis service}"
# Compile jobs of the build (the machine is shared).
FUZZ_BUILD_JOBS="${FUZZ_BUILD_JOBS:-2}"
# The seeds come from the benchmark corpus of the repository.
CORPUS_DIR=tests/corpus
PYTHON="${PYTHON:-.venv/bin/python}"

# The newest clang of Debian 12. FUZZ_EXTRA_CXXFLAGS is appended to the
# sanitizer flags (e.g. "-iquote DIR" to put patched headers first).
FUZZ_CXX="${FUZZ_CXX:-clang++-19}"
FUZZ_PKGS="${FUZZ_PKGS:-clang-19 libclang-rt-19-dev}"
have_libfuzzer() {
  command -v "$FUZZ_CXX" >/dev/null 2>&1 || return 1
  local lib
  lib="$("$FUZZ_CXX" -print-file-name=libclang_rt.fuzzer-x86_64.a 2>/dev/null)"
  [ -f "$lib" ]
}
if ! have_libfuzzer; then
  echo "installing $FUZZ_PKGS (apt-get)"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -q
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q $FUZZ_PKGS
fi

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
# Tests stay ON only because sql/parser/queries/CMakeLists.txt needs its test
# target at configure time; only the fuzz targets are built.
# The libraries get coverage hooks without libFuzzer's main; the fuzzer
# target adds -fsanitize=fuzzer itself.
# Line tables only: the reports keep their file and line, and the build of
# every library with the sanitizers takes a good part less time than with
# full debug information.
SAN_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -gline-tables-only -O1 ${FUZZ_EXTRA_CXXFLAGS:-}"
cmake -S . -B "$FUZZ_DIR" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="$FUZZ_CXX" \
  -DCMAKE_CXX_FLAGS="$SAN_FLAGS" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1" \
  -DVANTREL_FUZZ=ON -DVANTREL_TESTS=ON -DVANTREL_BENCH=OFF -DVANTREL_TOOLS=OFF \
  -DVANTREL_MIMALLOC_NEW=OFF -DVANTREL_PYTHON_MODULE=OFF \
  -DPython_EXECUTABLE="$("$PYTHON" -c 'import sys; print(sys.executable)')"
targets=()
for t in $FUZZ_TARGETS; do targets+=("${t}_fuzzer"); done
cmake --build "$FUZZ_DIR" -j "$FUZZ_BUILD_JOBS" --target "${targets[@]}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
FUZZ_ABS="$(cd "$FUZZ_DIR" && pwd)"

# Seeds, dictionary and the folder of what the fuzzer learns (kept between
# runs) of one target: TARGET-seeds, TARGET.dict, TARGET-corpus.
prepare() {
  local target=$1 seeds="$FUZZ_ABS/$1-seeds"
  mkdir -p "$FUZZ_ABS/$target-corpus" "$FUZZ_ABS/findings"
  rm -rf "$seeds"
  case "$target" in
    parse)
      "$PYTHON" fuzz/make_seeds.py --cases sql "$CORPUS_DIR" "$seeds" 400 sql/parser/statements_corpus
      "$PYTHON" fuzz/make_dict.py . "$FUZZ_ABS/parse.dict" ;;
    reader)
      "$PYTHON" fuzz/make_reader_inputs.py . "$seeds" "$FUZZ_ABS/reader.dict" ;;
    analysis)
      "$PYTHON" fuzz/make_seeds.py --options --cases sql "$CORPUS_DIR" "$seeds" 400 sql/parser/statements_corpus
      "$PYTHON" fuzz/make_dict.py . "$FUZZ_ABS/analysis.dict" ;;
    service)
      "$PYTHON" fuzz/make_seeds.py --service --cases sql "$CORPUS_DIR" "$seeds" 400 sql/parser/statements_corpus
      "$PYTHON" fuzz/make_dict.py . "$FUZZ_ABS/service.dict" ;;
    *) echo "unknown fuzz target: $target" >&2; exit 2 ;;
  esac
}

# Fork mode writes each child's log into the current folder (kept only for
# a child that failed). An input of at most 8 KiB parses here in a second or two at most (deep
# nesting is the slowest: every level costs stack under ASan); one that takes
# three seconds is reported as slow, and one that takes FUZZ_INPUT_TIMEOUT is
# a finding. A cost that grows with the square of the nesting passes it at a
# quarter of this length already.
run() {
  local target=$1 work="$FUZZ_ABS"
  echo "== $target fuzzer, $FUZZ_TIME s"
  if [ "${FUZZ_TOGETHER:-0}" = 1 ]; then
    work="$FUZZ_ABS/work-$target"
    mkdir -p "$work"
  fi
  (cd "$work" && "$FUZZ_ABS/fuzz/${target}_fuzzer" \
    -max_total_time="$FUZZ_TIME" -timeout="${FUZZ_INPUT_TIMEOUT:-10}" -report_slow_units=3 \
    -rss_limit_mb=4096 -max_len=8192 -dict="$FUZZ_ABS/$target.dict" \
    -fork="$FUZZ_JOBS" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -artifact_prefix="$FUZZ_ABS/findings/$target-" "$FUZZ_ABS/$target-corpus" "$FUZZ_ABS/$target-seeds")
  ls "$FUZZ_ABS/findings" | grep "^$target-" || echo "no findings of the $target fuzzer"
}

for t in $FUZZ_TARGETS; do prepare "$t"; done
if [ "${FUZZ_TOGETHER:-0}" = 1 ]; then
  for t in $FUZZ_TARGETS; do run "$t" > "$FUZZ_ABS/$t.log" 2>&1 & done
  wait
  # The last stats line of each target: executions, coverage, findings.
  for t in $FUZZ_TARGETS; do
    echo "== $t: $(grep -E '^#[0-9]+' "$FUZZ_ABS/$t.log" | tail -1)"
    tail -1 "$FUZZ_ABS/$t.log"
  done
else
  for t in $FUZZ_TARGETS; do run "$t"; done
fi
