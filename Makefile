# The two commands of the README: `make demo` and `make test`.
PYTHON ?= python3
BUILD_DIR ?= build
export PYTHON BUILD_DIR

.PHONY: setup build test test-sanitize test-wheel wheel demo bench pgo clean fuzz

setup:
	@tools/dev/setup.sh

build: setup
	@tools/dev/build.sh

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j4
	$(PYTHON) -m pytest -q tests --ignore=tests/wheel

# The installable wheel in dist/: `pip wheel .` (the module only, in
# build-wheel/) and the repair step that gives it its manylinux tag.
wheel: setup
	@tools/dev/wheel.sh

# That wheel installed into fresh virtual environments outside the checkout.
test-wheel: setup
	$(PYTHON) -m pytest -q tests/wheel

# The C++ tests under ASan and UBSan, in build-sanitize (never the module).
test-sanitize: setup
	@tools/dev/test_sanitize.sh

demo: build
	$(PYTHON) examples/demo.py

# The benchmarks, with the peer parser library of the comparison benchmark.
bench:
	@tools/dev/setup.sh bench
	@tools/dev/build.sh --configure
	@bench/run.sh

# Optional: the profile of the benchmark corpus (instrumented build in
# build-pgo/, profile in pgo-profile/), which build/, the wheel and the
# benchmarks then use; without it they build as before.
pgo: setup
	@tools/dev/pgo.sh

# Developer fuzzing of the parser (clang, libFuzzer, ASan/UBSan) in build-fuzz.
fuzz:
	@fuzz/run.sh

clean:
	rm -rf $(BUILD_DIR) build-wheel build-pgo vantrel/*.so vantrel/_native.pyi
