#!/usr/bin/env bash
# Trains the profile of the release build (profile-guided optimization, g++):
# builds the developer tool and the benchmarks instrumented in build-pgo/, runs
# them over the benchmark corpus (parse in each file's dialect and in others,
# transpile, analyze, validate; the peer comparison's parse; the library's
# benchmarks), and keeps what they counted in pgo-profile/ (outside git).
# build/, the wheel and `make bench` use it from then on; without it they
# build as before. Sources changed since the training only lose the profile's
# effect where they changed; run this again to refresh it.
set -euo pipefail
PYTHON="${PYTHON:-.venv/bin/python}"
PGO_BUILD_DIR="${PGO_BUILD_DIR:-build-pgo}"
PGO_DIR="${PGO_DIR:-pgo-profile}"
export CCACHE_BASEDIR="$(pwd)"
export CCACHE_NOHASHDIR=true
pyexe="$("$PYTHON" -c 'import sys; print(sys.executable)')"
start=$(date +%s)
mkdir -p "$PGO_DIR"
profile_dir="$(cd "$PGO_DIR" && pwd)"

cmake -S . -B "$PGO_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPython_EXECUTABLE="$pyexe" \
  -DVANTREL_TESTS=OFF -DVANTREL_PGO_TRAIN=ON -DVANTREL_PGO_DIR="$profile_dir" >/dev/null
benches=(parser_bench tokenizer_bench json_bench generator_bench optimizer_bench validation_bench analysis_bench)
targets=(varilex_tool "${benches[@]}")
# The peer comparison exists where its peer library is installed.
if cmake --build "$PGO_BUILD_DIR" --target help | grep '^peer_bench:' >/dev/null; then targets+=(peer_bench); fi
cmake --build "$PGO_BUILD_DIR" -j "${PGO_JOBS:-3}" --target "${targets[@]}"

# Each training starts from empty counters.
rm -rf "$profile_dir/raw"
corpus=tests/corpus
shopt -s nullglob
files=("$corpus"/*/*.sql)
if ((${#files[@]} == 0)); then
  echo "pgo.sh: no benchmark corpus in $corpus" >&2
  exit 1
fi
tool="$PGO_BUILD_DIR/bin/varilex"
# A statement a dialect rejects still trains the error paths: the tool's exit
# status is not a training failure.
run_tool() { "$tool" "$@" >/dev/null 2>&1 || true; }
for f in "${files[@]}"; do
  # ClickBench files are named after their system; the TPC files are Spark SQL.
  case "$(basename "$(dirname "$f")")" in
    clickbench) dialect="$(basename "$f" .sql)" ;;
    *) dialect=spark ;;
  esac
  for d in "$dialect" postgres duckdb bigquery snowflake generic; do
    run_tool parse --dialect "$d" <"$f"
  done
  run_tool parse --dialect "$dialect" --stats <"$f"
  run_tool transpile --read "$dialect" --write postgres <"$f"
  run_tool transpile --read "$dialect" --write duckdb <"$f"
  run_tool analyze --dialect "$dialect" <"$f"
  run_tool validate --dialect "$dialect" <"$f"
  run_tool qualify --dialect "$dialect" <"$f"
done
if [ -x "$PGO_BUILD_DIR/bench/peer_bench" ]; then
  "$PGO_BUILD_DIR/bench/peer_bench" --profile 20 >/dev/null
fi
for b in "${benches[@]}"; do
  "$PGO_BUILD_DIR/bench/$b" --benchmark_min_time=0.05 >/dev/null
done

# The profile goes to a folder of its own per training, which `current`
# names: the builds using it see new compile lines and build everything again.
run="run-$(date -u +%Y%m%dT%H%M%S)"
[ -d "$profile_dir/raw" ] || { echo "pgo.sh: the training wrote no profile" >&2; exit 1; }
mv "$profile_dir/raw" "$profile_dir/$run"
echo "$run" >"$profile_dir/current.tmp"
mv "$profile_dir/current.tmp" "$profile_dir/current"
for old in "$profile_dir"/run-*; do
  [ "$(basename "$old")" = "$run" ] || rm -rf "$old"
done
# The developer build takes the profile at its next build (every object is
# compiled again, without ccache: it cannot key on the profile).
BUILD_DIR="${BUILD_DIR:-build}"
if [ -f "$BUILD_DIR/CMakeCache.txt" ]; then cmake -S . -B "$BUILD_DIR" >/dev/null; fi
echo "pgo.sh: $(find "$profile_dir/$run" -name '*.gcda' | wc -l) object profiles in $PGO_DIR/$run"
end=$(date +%s)
echo "training wall time: $((end - start)) s"
