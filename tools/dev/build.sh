#!/usr/bin/env bash
# Configures and builds everything into build/, printing the wall time.
# `build.sh --configure` configures again an existing build folder (after
# installing an optional package, so that its targets appear).
set -euo pipefail
PYTHON="${PYTHON:-python3}"
BUILD_DIR="${BUILD_DIR:-build}"
# ccache hits across clones in different folders: paths are made relative to
# the repository and the working directory is not hashed.
export CCACHE_BASEDIR="$(pwd)"
export CCACHE_NOHASHDIR=true
pyexe="$("$PYTHON" -c 'import sys; print(sys.executable)')"
start=$(date +%s)
case "${1:-}" in
  "") configure=false ;;
  --configure) configure=true ;;
  *) echo "usage: build.sh [--configure]" >&2; exit 2 ;;
esac
if [ ! -f "$BUILD_DIR/build.ninja" ] || $configure; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPython_EXECUTABLE="$pyexe" -Wno-dev >/dev/null
fi
cmake --build "$BUILD_DIR"
end=$(date +%s)
echo "build wall time: $((end - start)) s"
