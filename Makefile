# The two commands of the README: `make demo` and `make test`.
#
# Every target runs the Python of the project's virtual environment .venv
# (VENV), which `make setup` makes from the system's python3 (BASE_PYTHON)
# and fills with pytest, DuckDB, CMake and, for `make bench`, the benchmark
# peers.
BASE_PYTHON ?= python3
VENV ?= .venv
PYTHON := $(abspath $(VENV))/bin/python
BUILD_DIR ?= build
# The environment's commands come first: its CMake (a newer one than
# Debian 12's) and the benchmark peers.
PATH := $(abspath $(VENV))/bin:$(PATH)
export BASE_PYTHON VENV PYTHON BUILD_DIR PATH

.PHONY: setup build test test-sanitize test-wheel wheel demo bench pgo clean fuzz

setup:
	@tools/dev/setup.sh

# The module, the developer tool and the C++ tests (not the benchmarks: `make bench`).
build: setup
	@tools/dev/build.sh

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j4
	$(PYTHON) -m pytest -q tests --ignore=tests/wheel

# The installable wheel in dist/: `pip wheel .` (the module only, in
# build-wheel/) and the repair step that gives it its manylinux tag.
wheel: setup
	@tools/dev/wheel.sh

# The wheel of the module build/ holds (built here if need be), installed into
# fresh virtual environments outside the checkout (tools/dev/wheel.sh,
# WHEEL_FROM_BUILD).
test-wheel: setup
	@tools/dev/build.sh _native vantrel_stub
	WHEEL_FROM_BUILD=1 $(PYTHON) -m pytest -q tests/wheel

# The C++ tests under ASan and UBSan, in build-sanitize (never the module).
test-sanitize: setup
	@tools/dev/test_sanitize.sh

# The module (with its type stub) and the developer tool alone, then the tour
# of examples/project.
demo: setup
	@tools/dev/build.sh _native vantrel_stub varilex_tool
	$(PYTHON) examples/demo.py

# The benchmarks, with the peer parser library of the comparison benchmark.
bench:
	@tools/dev/setup.sh bench
	@tools/dev/build.sh --configure
	@tools/dev/build.sh benchmarks
	@bench/run.sh

# Optional: the profile of the benchmark corpus (instrumented build in
# build-pgo/, profile in pgo-profile/), which build/, the wheel and the
# benchmarks then use; without it they build as before.
pgo: setup
	@tools/dev/pgo.sh

# Developer fuzzing (clang, libFuzzer in fork mode, ASan/UBSan) in build-fuzz:
# the parser, the readers of requests, the analysis layers and the services.
fuzz: setup
	@fuzz/run.sh

clean:
	rm -rf $(BUILD_DIR) build-wheel build-pgo vantrel/*.so vantrel/_native.pyi
