#!/usr/bin/env bash
# Builds the C++ tests with ASan and UBSan in their own folder and runs them.
# Debug at -Og with line tables only (-g1): ASan's and UBSan's reports name
# files and lines, and the objects compile in about 40% of the time they took
# at -O1 with full debug information (which also tripled their size);
# mimalloc's new/delete is off so that ASan sees every block;
# the Python module is not built at all (an ASan module cannot be imported by
# a plain interpreter, and the normal build owns vantrel/_native.abi3.so).
set -euo pipefail
PYTHON="${PYTHON:-.venv/bin/python}"
SAN_DIR="${SAN_DIR:-build-sanitize}"
export CCACHE_BASEDIR="$(pwd)"
export CCACHE_NOHASHDIR=true
# The C++ tests share a precompiled header (-include), which the cache takes
# only with these two allowances.
export CCACHE_SLOPPINESS=pch_defines,time_macros
pyexe="$("$PYTHON" -c 'import sys; print(sys.executable)')"
# GCC's may-be-uninitialized analysis is unreliable under the sanitizers.
SAN_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -Wno-maybe-uninitialized"
# What this run tests: every C++ test but the tables of single grammar
# constructs (DDL, DML, admin statements, clauses, calls, primaries, table
# factors), about a third of the test objects, which compile at twice their
# cost under the sanitizers. The parser code they reach runs here through
# the corpus tests (queries, DDL, DML and admin scripts in 17 dialects,
# round trips, the fuzzers' seeds), and the plain build runs the tables.
# SANITIZE_ALL=1 builds and runs them here too.
left_out="varilex_ddl_tests;varilex_admin_tests;varilex_clause_tests;varilex_primary_tests;varilex_calls_tests"
left_out+=";varilex_dml_tests;varilex_special_calls_tests;varilex_table_tests"
[ "${SANITIZE_ALL:-0}" = 1 ] && left_out=""
# The test code itself is built without UBSan's checks (ASan stays): they
# would check the test framework's code, and cost a test object half its
# compile time here. The libraries under test keep both.
test_options="-fno-sanitize=undefined"
start=$(date +%s)
# Configured every time, so that a folder made with other settings is brought
# in line (the module switch above all).
cmake -S . -B "$SAN_DIR" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="$SAN_FLAGS" \
  -DCMAKE_CXX_FLAGS_DEBUG="-Og -g1" \
  -DVANTREL_MIMALLOC_NEW=OFF -DVANTREL_PYTHON_MODULE=OFF \
  -DVANTREL_BENCH=OFF -DVANTREL_TOOLS=OFF -DVANTREL_TESTS_LEFT_OUT="$left_out" \
  -DVANTREL_TEST_COMPILE_OPTIONS="$test_options" \
  -DPython_EXECUTABLE="$pyexe" >/dev/null
cmake --build "$SAN_DIR"
built=$(date +%s)
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_string_checks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Left out here only: the two longest chains of the tree walks (100,000 set
# operations, 200,000 ANDs). Under ASan each level costs its frames many
# times over and these two alone took 460 s and 93 s of a 920 s run; the same
# walks run here over 10,000 nested parentheses and the other deep tests, and
# the plain build runs the long chains.
SLOW_UNDER_ASAN='^DeepTrees\.(UnionChainOfOneHundredThousand|AndOfTwoHundredThousandTerms)$'
ctest --test-dir "$SAN_DIR" --output-on-failure -E "$SLOW_UNDER_ASAN" -j"${CTEST_PARALLEL_LEVEL:-3}"
end=$(date +%s)
echo "sanitizer build: $((built - start)) s, tests: $((end - built)) s"
