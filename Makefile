# cylgen — the two set-up commands are `make run` and `make test`; every target installs what it needs first.
# `make run` installs and builds only the programs; `make test` adds what the tests need and builds everything.
# The benchmarks, the fuzzers, the ARM builds and the lint install their own packages on top (tools/packages-*.txt).
JOBS       ?= $(shell nproc)
FUZZ_SECS  ?= 30
# Added to every configure, after the preset's own settings (-DCYLGEN_WERROR=ON, say).
CMAKE_ARGS ?=
# Every build folder, what it is configured with, and how it is built and tested, is named once, in
# CMakePresets.json: `cmake --preset NAME` configures build/ (default, programs) or build-NAME/.
PRESET      = cmake --preset
BUILD_WITH  = cmake --build -j $(JOBS) --preset
TEST_WITH   = ctest -j $(JOBS) --preset
# The zip `make windows` packs.
WINDOWS_ZIP ?= cylgen-windows-x64.zip
# Settings files whose programs the software-arithmetic, ARM and Windows builds must write byte for byte as the
# native build does.
SPREAD     ?= 300
# Programs of the differential proof's long run (`make fuzz-differential`); DIFF_SEED repeats a run.
DIFF_PROGRAMS ?= 3000
DIFF_SEED     ?=

.PHONY: all deps deps-run deps-bench deps-fuzz deps-arm64 deps-armhf deps-lint programs build run test test-sanitize \
  test-soft test-extended-long test-arm64 test-armhf deps-windows windows test-windows bench fuzz fuzz-soft \
  fuzz-differential lint \
  format format-check clean

all: build

deps-run:
	@tools/install-deps.sh run

deps:
	@tools/install-deps.sh run test

# On top of `make deps`; each runs after it, so that two installers never run at once under -j.
deps-bench: deps
	@tools/install-deps.sh bench

deps-fuzz: deps
	@tools/install-deps.sh fuzz

deps-arm64: deps
	@tools/install-deps.sh arm64

deps-armhf: deps
	@tools/install-deps.sh armhf

deps-lint: deps
	@tools/install-deps.sh lint

deps-windows: deps
	@tools/install-deps.sh windows

# The programs alone: a build folder made here has no tests or benchmarks configured, so GoogleTest is not needed.
programs: deps-run
	@test -f build/CMakeCache.txt || $(PRESET) programs $(CMAKE_ARGS)
	$(BUILD_WITH) programs

# Everything: the programs, the tests and the benchmarks (turned on in a build folder that `make run` made).
build: deps
	@grep -qx 'CYLGEN_TESTS:BOOL=ON' build/CMakeCache.txt 2>/dev/null || $(PRESET) default $(CMAKE_ARGS)
	$(BUILD_WITH) default

# The window when there is a display; otherwise the program of the current settings, headless. A build folder
# without Data.ini starts from the example job in examples/example-Data.ini.
run: programs
	@tools/run.sh build

test: build
	$(TEST_WITH) default

# Core libraries and their tests under AddressSanitizer + UndefinedBehaviorSanitizer.
test-sanitize: deps
	$(PRESET) sanitize $(CMAKE_ARGS)
	$(BUILD_WITH) sanitize
	$(TEST_WITH) sanitize

# The core, cylgen-cli and their tests with the software extended type on x86, and its programs compared byte
# for byte with those of the x87 build.
test-soft: build
	tools/test-build.sh soft $(JOBS) $(SPREAD) $(CMAKE_ARGS)

# The software extended type against the x87 on 100 million operand pairs (`make test` runs a few million).
test-extended-long: build
	CYLGEN_DIFF_CASES=100000000 build/test-extended-diff

# Cross-built for ARM, tested under qemu-user, programs compared byte for byte with the x86 build's.
test-arm64: build deps-arm64
	tools/test-build.sh arm64 $(JOBS) $(SPREAD) $(CMAKE_ARGS)

test-armhf: build deps-armhf
	tools/test-build.sh armhf $(JOBS) $(SPREAD) $(CMAKE_ARGS)

# 64-bit Windows, cross-built with MinGW-w64: the two programs and the Qt they load, packed into one zip.
# Qt for Windows is built once from Debian's source (35-70 minutes) and cached under ~/.cache/cylgen.
windows: deps-windows
	tools/windows-build.sh $(JOBS) $(WINDOWS_ZIP) $(CMAKE_ARGS)

# The Windows build's tests under Wine, and its programs compared byte for byte with the Linux build's. The
# window's build and tests join in when Qt for Windows is cached; without it they are skipped, and said so.
test-windows: build deps-windows
	tools/test-build.sh windows-test $(JOBS) $(SPREAD) $(CMAKE_ARGS)

bench: deps-bench
	$(PRESET) bench $(CMAKE_ARGS)
	$(BUILD_WITH) bench
	@tools/run-benchmarks.sh build-bench

# Each libFuzzer target runs for FUZZ_SECS seconds.
fuzz: deps-fuzz
	$(PRESET) fuzz $(CMAKE_ARGS)
	$(BUILD_WITH) fuzz
	@tools/run-fuzzers.sh build-fuzz $(FUZZ_SECS)

# The same libFuzzer targets with the software extended type.
fuzz-soft: deps-fuzz
	$(PRESET) fuzz-soft $(CMAKE_ARGS)
	$(BUILD_WITH) fuzz-soft
	@tools/run-fuzzers.sh build-fuzz-soft $(FUZZ_SECS)

# The differential proof of the check against rs274 at length (tests/cli/DifferentialRun.cpp): DIFF_PROGRAMS
# programs of every controller with forms combined, seeded by the time (the seed is printed first; DIFF_SEED
# repeats it), two at a time. Every program rs274 cuts wrongly that cylgen-cli calls clean is saved with both
# verdicts in differential-misses/. CYLGEN_CLI=/path/to/cylgen-cli checks another build's.
fuzz-differential: deps
	@grep -qx 'CYLGEN_TESTS:BOOL=ON' build/CMakeCache.txt 2>/dev/null || $(PRESET) default $(CMAKE_ARGS)
	$(BUILD_WITH) default --target cylgen-differential
	build/cylgen-differential --programs $(DIFF_PROGRAMS) --save differential-misses $(if $(DIFF_SEED),--seed $(DIFF_SEED))

# The checks a change must pass besides the tests: the layout (.clang-format), clang-tidy's findings
# (.clang-tidy) on every source of ours in the build folder's compile_commands.json, and shellcheck on every
# shell script. Of the build only what is generated (the tables and headers the sources include) is made.
lint: deps-lint
	@grep -qx 'CYLGEN_TESTS:BOOL=ON' build/CMakeCache.txt 2>/dev/null || $(PRESET) default $(CMAKE_ARGS)
	$(BUILD_WITH) default --target generated-sources
	tools/lint.sh shell
	tools/lint.sh tidy build $(JOBS)
	@$(MAKE) --no-print-directory format-check

# Lays every C++ source and header out as .clang-format says; format-check only reports the files it would change.
format: deps-lint
	tools/lint.sh format

format-check: deps-lint
	tools/lint.sh format-check

# Every build folder of CMakePresets.json: build/ and build-NAME/.
clean:
	rm -rf build build-* $(WINDOWS_ZIP) differential-misses
