#!/usr/bin/env bash
# Installs what the build and the tests need (DuckDB among them, which runs
# rendered SQL-test queries); does nothing when all is there. `setup.sh
# bench` also installs the peers only the benchmarks use: the parser library
# of the comparison benchmark, the linters, formatter and lineage library.
set -euo pipefail
PYTHON="${PYTHON:-python3}"
packages=(g++ cmake ninja-build ccache pkg-config dpkg-dev libboost-context-dev libssl-dev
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
# DuckDB runs the rendered SQL-test queries for real in the tests (and is the
# validation benchmark's peer).
"$PYTHON" -c "import duckdb" 2>/dev/null || "$PYTHON" -m pip install -q duckdb
# The peers the lint, format and analysis benchmarks time (PyPI; the tests
# never use them).
if [ "${1:-}" = bench ]; then
  command -v sqruff >/dev/null || "$PYTHON" -m pip install -q sqruff
  command -v sqlfluff >/dev/null || "$PYTHON" -m pip install -q sqlfluff
  command -v sqlfmt >/dev/null || "$PYTHON" -m pip install -q shandy-sqlfmt
  "$PYTHON" -c "import openlineage_sql" 2>/dev/null || "$PYTHON" -m pip install -q openlineage-sql
fi

# mimalloc is compiled from Debian's source package into every binary: Debian
# ships no static archive of it, and the extension module may need no shared
# library beyond glibc. The source goes to $VANTREL_DEPS_SRC (default
# /usr/local/src), where cmake/Dependencies.cmake looks for it. The source
# index is read into a folder of its own: the machine's apt configuration is
# left as it is.
src_root="${VANTREL_DEPS_SRC:-/usr/local/src}"
if ! compgen -G "$src_root/mimalloc-*/src/static.c" >/dev/null; then
  echo "setup: fetching the mimalloc source package into $src_root"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  mkdir -p "$tmp/parts" "$tmp/lists/partial" "$tmp/unpack"
  # Every binary package source of the machine, as a source-package source.
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >"$tmp/parts/debian-src.list"
  fi
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed 's/^Types: deb$/Types: deb-src/' "$f" >"$tmp/parts/$(basename "$f")"
  done
  for f in /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^deb \(.*\)/deb-src \1/p' "$f" >"$tmp/parts/src-$(basename "$f")"
  done
  apt_src=(-o "Dir::Etc::SourceList=$tmp/none.list" -o "Dir::Etc::SourceParts=$tmp/parts"
    -o "Dir::State::Lists=$tmp/lists" -o "APT::Sandbox::User=root")
  apt-get "${apt_src[@]}" update -qq
  (cd "$tmp/unpack" && apt-get "${apt_src[@]}" source -qq mimalloc >/dev/null)
  src_dir="$(cd "$tmp/unpack" && ls -d mimalloc-*/ | head -n1)"
  $SUDO mkdir -p "$src_root"
  $SUDO rm -rf "$src_root/${src_dir%/}"
  $SUDO mv "$tmp/unpack/${src_dir%/}" "$src_root/"
fi
