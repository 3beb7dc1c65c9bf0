#!/usr/bin/env bash
# Installs what the build and the tests need; does nothing when all is there.
# `setup.sh bench` also installs the peer parser library the comparison
# benchmark measures against (only the benchmarks use it).
set -euo pipefail
PYTHON="${PYTHON:-python3}"
packages=(g++ cmake ninja-build ccache pkg-config libmimalloc-dev libboost-context-dev libssl-dev
  libtomlplusplus-dev libpcre2-dev libicu-dev libgtest-dev libbenchmark-dev)
case "${1:-}" in
  "") ;;
  bench) packages+=(libpg-query-dev) ;;
  *) echo "usage: setup.sh [bench]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
"$PYTHON" -c "import pytest" 2>/dev/null || "$PYTHON" -m pip install -q pytest
