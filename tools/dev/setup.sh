#!/usr/bin/env bash
# Installs what the build and the tests need; does nothing when all is there.
#
# Debian's packages (apt-get): the compiler, the libraries, PostgreSQL (the
# engine tests start a private server from it), and what a stock
# system Python lacks (venv, the headers). The Python packages go into the
# project's virtual environment .venv ($VENV), made here from the system's
# python3 ($BASE_PYTHON), which Debian and Ubuntu keep closed to pip: pytest,
# DuckDB and CMake (tools/dev/requirements.txt) and, with `setup.sh bench`, the
# peers only the benchmarks time (requirements-bench.txt) and Debian's peer
# parser library. Every make target runs the Python of .venv.
set -euo pipefail
BASE_PYTHON="${BASE_PYTHON:-python3}"
VENV="${VENV:-.venv}"
packages=(g++ cmake ninja-build ccache pkg-config dpkg-dev libboost-context-dev libssl-dev
  libtomlplusplus-dev libpcre2-dev libicu-dev libgtest-dev libbenchmark-dev postgresql)
requirements=(tools/dev/requirements.txt)
case "${1:-}" in
  "") ;;
  bench)
    packages+=(libpg-query-dev)
    requirements+=(tools/dev/requirements-bench.txt)
    ;;
  *) echo "usage: setup.sh [bench]" >&2; exit 2 ;;
esac

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
# The environment is made from the system's interpreter, not from itself
# (make puts its bin folder first on PATH).
PATH="$(tr ':' '\n' <<<"$PATH" | grep -vxF "$(realpath -m "$VENV")/bin" | paste -sd: -)"

# The interpreter the environment is made from: Debian's python3 unless
# BASE_PYTHON names another. Debian splits venv (with ensurepip) and the
# headers the module compiles against into packages of their own, named
# after the interpreter's version.
if command -v "$BASE_PYTHON" >/dev/null; then
  # One start of the interpreter: its version, then whether ensurepip and the
  # headers are there.
  read -r version has_ensurepip has_headers < <("$BASE_PYTHON" -c '
import importlib.util, os, sys, sysconfig
print(f"{sys.version_info[0]}.{sys.version_info[1]}", importlib.util.find_spec("ensurepip") is not None,
      os.path.exists(os.path.join(sysconfig.get_paths()["include"], "Python.h")))')
  [ "$has_ensurepip" = True ] || packages+=("python$version-venv")
  [ "$has_headers" = True ] || packages+=("python$version-dev")
elif [ "$BASE_PYTHON" = python3 ]; then
  version=""
  packages+=(python3 python3-venv python3-dev)
else
  echo "setup: no $BASE_PYTHON (BASE_PYTHON names the Python the project's environment is made from)" >&2
  exit 1
fi

installed="$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)"
missing=()
for p in "${packages[@]}"; do
  grep -qxF "$p installed" <<<"$installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi

[ -n "$version" ] || version="$("$BASE_PYTHON" -c 'import sys; print(f"{sys.version_info[0]}.{sys.version_info[1]}")')"
if [ "$(printf '%s\n' 3.11 "$version" | sort -V | head -n1)" != 3.11 ]; then
  echo "setup: $BASE_PYTHON is Python $version; the module needs CPython 3.11 or later" \
    "(BASE_PYTHON=python3.12 make ... names another)" >&2
  exit 1
fi

# The environment, made again when its interpreter no longer runs (the one it
# was made from was removed or upgraded). A requirement file is installed
# again only when it changed since its last install.
if ! "$VENV/bin/python" -c '' 2>/dev/null; then
  echo "setup: making the project's Python environment $VENV from $(command -v "$BASE_PYTHON")"
  rm -rf "$VENV"
  "$BASE_PYTHON" -m venv "$VENV"
fi
for r in "${requirements[@]}"; do
  stamp="$VENV/installed-$(basename "$r")"
  cmp -s "$r" "$stamp" && continue
  echo "setup: installing $r into $VENV"
  "$VENV/bin/python" -m pip install -q --disable-pip-version-check -r "$r"
  cp "$r" "$stamp"
done

# mimalloc is compiled from Debian's source package into every binary: Debian
# ships no static archive of it, and the extension module may need no shared
# library beyond glibc and libgcc_s. The source goes to $VANTREL_DEPS_SRC
# (default /usr/local/src), where cmake/Dependencies.cmake looks for it. The
# source index is read into a folder of its own: the machine's apt
# configuration is left as it is.
src_root="${VANTREL_DEPS_SRC:-/usr/local/src}"
if ! compgen -G "$src_root/mimalloc-*/src/static.c" >/dev/null; then
  echo "setup: fetching the mimalloc source package into $src_root"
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
