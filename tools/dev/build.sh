#!/usr/bin/env bash
# Configures and builds into build/ (BUILD_DIR), printing the wall time: the
# default targets (the module, the developer tool, the C++ tests), or the
# targets named (`build.sh _native varilex_tool`, `build.sh benchmarks`).
# `build.sh --configure` configures again an existing build folder (after
# installing an optional package, so that its targets appear).
set -euo pipefail
PYTHON="${PYTHON:-.venv/bin/python}"
BUILD_DIR="${BUILD_DIR:-build}"
# ccache hits across clones in different folders: paths are made relative to
# the repository and the working directory is not hashed.
export CCACHE_BASEDIR="$(pwd)"
export CCACHE_NOHASHDIR=true
# The C++ tests share a precompiled header (-include), which the cache takes
# only with these two allowances.
export CCACHE_SLOPPINESS=pch_defines,time_macros
pyexe="$("$PYTHON" -c 'import sys; print(sys.executable)')"
start=$(date +%s)
configure=false
targets=()
for a in "$@"; do
  case "$a" in
    --configure) configure=true ;;
    -*) echo "usage: build.sh [--configure] [TARGET...]" >&2; exit 2 ;;
    *) targets+=(--target "$a") ;;
  esac
done
# A folder configured with another interpreter (before the project's
# environment existed) is configured again with this one.
if [ -f "$BUILD_DIR/CMakeCache.txt" ] &&
  ! grep -qxF "Python_EXECUTABLE:FILEPATH=$pyexe" "$BUILD_DIR/CMakeCache.txt"; then
  configure=true
fi
if [ ! -f "$BUILD_DIR/build.ninja" ] || $configure; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPython_EXECUTABLE="$pyexe" >/dev/null
fi
cmake --build "$BUILD_DIR" "${targets[@]}"
end=$(date +%s)
echo "build wall time: $((end - start)) s"
