# Front door: `make run` builds and starts the host; `make test` runs every
# test in the normal build and again under AddressSanitizer and UBSan, then
# the reader's and the service's tests under ThreadSanitizer.
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc)
WERROR     ?= ON
CMAKE_ARGS ?=

.PHONY: all setup build build-asan build-tsan run test test-runs test-fast test-tsan test-tsan-runs \
	bench fuzz clean FORCE

all: build

setup:
	@scripts/setup

# Each build folder keeps the configure arguments it was made with in
# configure.args, rewritten only when they change; build.ninja depends on it,
# so a changed CMAKE_ARGS or WERROR configures the folder again, from a fresh
# cache (an option dropped from CMAKE_ARGS does not linger).
# $(call configure_args,<folder>,<arguments>)
define configure_args
	@mkdir -p $(1)
	@printf '%s\n' '$(subst ','\'',$(2))' > $(1)/configure.args.new
	@if cmp -s $(1)/configure.args.new $(1)/configure.args; then rm -f $(1)/configure.args.new; \
	else rm -f $(1)/CMakeCache.txt; mv -f $(1)/configure.args.new $(1)/configure.args; fi
endef

BUILD_ARGS = -G Ninja -DCMAKE_BUILD_TYPE=Release -DLW_WERROR=$(WERROR) $(CMAKE_ARGS)
ASAN_ARGS  = -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DLW_SANITIZE=ON -DLW_WERROR=$(WERROR) $(CMAKE_ARGS)
TSAN_ARGS  = -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DLW_TSAN=ON -DLW_WERROR=$(WERROR) $(CMAKE_ARGS)
# The test programs that run under ThreadSanitizer: the reader's (data, with
# its slice threads), the run-time library's (rtl, the pooled task) and the
# service's (host). Only they and what they link are built there.
TSAN_TESTS := data rtl host

$(BUILD)/configure.args: FORCE
	$(call configure_args,$(BUILD),$(BUILD_ARGS))

$(BUILD)/build.ninja: $(BUILD)/configure.args | setup
	cmake -S . -B $(BUILD) $(BUILD_ARGS)

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

$(ASAN_BUILD)/configure.args: FORCE
	$(call configure_args,$(ASAN_BUILD),$(ASAN_ARGS))

$(ASAN_BUILD)/build.ninja: $(ASAN_BUILD)/configure.args | setup
	cmake -S . -B $(ASAN_BUILD) $(ASAN_ARGS)

build-asan: setup $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)

$(TSAN_BUILD)/configure.args: FORCE
	$(call configure_args,$(TSAN_BUILD),$(TSAN_ARGS))

$(TSAN_BUILD)/build.ninja: $(TSAN_BUILD)/configure.args | setup
	cmake -S . -B $(TSAN_BUILD) $(TSAN_ARGS)

build-tsan: setup $(TSAN_BUILD)/build.ninja
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(addprefix test_,$(TSAN_TESTS))

run: build
	@if [ -x $(BUILD)/bin/lwhost ]; then $(BUILD)/bin/lwhost $(ARGS); \
	else echo "lwhost is not built yet: nothing to run."; fi

# Normal build first, then the sanitizer build, each with every CTest test.
# The tests labelled pg need a PostgreSQL server: scripts/pg-test-server runs
# a private one meanwhile (LW_PG_URL and PGPASSFILE tell the tests where),
# stops it on every way out, and fails when it cannot start one.
test: build
	scripts/pg-test-server run -- $(MAKE) --no-print-directory test-runs

# The test runs of `make test`, against the server named by LW_PG_URL.
test-runs:
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory build-asan
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-tsan-runs

# The ThreadSanitizer stage alone, with its private PostgreSQL server.
test-tsan: setup
	scripts/pg-test-server run -- $(MAKE) --no-print-directory test-tsan-runs

# ThreadSanitizer's programs stop at start ("unexpected memory mapping")
# where the kernel spreads mmap addresses wider than its fixed memory layout
# allows (vm.mmap_rnd_bits 28 and more), so they run with address
# randomisation off for that process tree (setarch -R, from util-linux).
empty :=
space := $(empty) $(empty)
TSAN_TEST_NAMES := ^($(subst $(space),|,$(strip $(TSAN_TESTS))))$$
test-tsan-runs: build-tsan
	setarch "$$(uname -m)" -R ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS) -R '$(TSAN_TEST_NAMES)'

# The normal build's tests only, for quick rounds while working.
test-fast: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Every benchmark program runs, each printing its ratios, and the window's
# create/show/query/free cycle runs LEAK_CYCLES times in one process with its
# memory bound (too long for `make test`, which runs 1,000); the target fails
# at the end when any of them did (a ratio over its limit or a failed run).
LEAK_CYCLES ?= 5000
bench: setup
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DLW_BENCH=ON $(CMAKE_ARGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@scripts/pg-test-server run -- sh -c 'failed=""; for b in $(BENCH_BUILD)/bin/bench_*; do [ -x "$$b" ] || continue; "$$b" || failed="$$failed $${b##*/}"; done; QT_QPA_PLATFORM=offscreen LW_LEAK_CYCLES=$(LEAK_CYCLES) $(BENCH_BUILD)/bin/test_reliability --gtest_filter="WindowCycleTest.*" || failed="$$failed window-cycles"; [ -z "$$failed" ] || { echo "over a limit or failed:$$failed"; exit 1; }'

# The libFuzzer programs (clang) in their own build, each run for
# FUZZ_SECONDS; findings land in fuzz/crashes/ (see fuzz/run.sh).
fuzz: setup
	FUZZ_BUILD=$(FUZZ_BUILD) FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) WERROR=$(WERROR) fuzz/run.sh

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)

# --- The 32-bit (i386) build -------------------------------------------------
# Debian's cross compiler and :i386 packages (`scripts/setup i386` installs
# them, only for these targets), configured in build-i386/ with
# cmake/i386-linux-gnu.cmake. `make test-i386` runs every test there, the pg
# tests against a private server; `make bench-i386` builds and runs the
# benchmarks in build-bench-i386/.
I386_BUILD       ?= build-i386
I386_BENCH_BUILD ?= build-bench-i386
I386_TOOLCHAIN   := $(CURDIR)/cmake/i386-linux-gnu.cmake

.PHONY: setup-i386 build-i386 test-i386 bench-i386 clean-i386

setup-i386:
	@scripts/setup i386

I386_ARGS = -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(I386_TOOLCHAIN) -DCMAKE_BUILD_TYPE=Release -DLW_WERROR=$(WERROR) $(CMAKE_ARGS)

$(I386_BUILD)/configure.args: FORCE
	$(call configure_args,$(I386_BUILD),$(I386_ARGS))

$(I386_BUILD)/build.ninja: $(I386_BUILD)/configure.args | setup-i386
	cmake -S . -B $(I386_BUILD) $(I386_ARGS)

build-i386: setup-i386 $(I386_BUILD)/build.ninja
	cmake --build $(I386_BUILD) -j $(JOBS)

test-i386: build-i386
	scripts/pg-test-server run -- ctest --test-dir $(I386_BUILD) --output-on-failure -j $(JOBS)

bench-i386: setup-i386
	$(MAKE) --no-print-directory bench BENCH_BUILD=$(I386_BENCH_BUILD) CMAKE_ARGS="-DCMAKE_TOOLCHAIN_FILE=$(I386_TOOLCHAIN) $(CMAKE_ARGS)"

clean-i386:
	rm -rf $(I386_BUILD) $(I386_BENCH_BUILD)

clean: clean-i386
