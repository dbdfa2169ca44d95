# cylgen — the two set-up commands are `make run` and `make test`; every target installs what it needs first.
# `make run` installs and builds only the programs; `make test` adds what the tests need and builds everything.
# The benchmarks, the fuzzers, the ARM builds and the lint install their own packages on top (tools/packages-*.txt).
BUILD      ?= build
JOBS       ?= $(shell nproc)
FUZZ_SECS  ?= 30
CMAKE_ARGS ?=
CONFIGURE   = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)
# The Windows build folders and the zip `make windows` packs.
WINDOWS_BUILD ?= build-windows
WINDOWS_ZIP   ?= cylgen-windows-x64.zip
# Settings files whose programs the software-arithmetic and ARM builds must write byte for byte as x86 does.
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
	@test -f $(BUILD)/CMakeCache.txt || $(CONFIGURE) -DCYLGEN_TESTS=OFF -DCYLGEN_BENCH=OFF
	cmake --build $(BUILD) -j $(JOBS) --target programs

# Everything: the programs, the tests and the benchmarks (turned on in a build folder that `make run` made).
build: deps
	@grep -qx 'CYLGEN_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt 2>/dev/null \
	  || $(CONFIGURE) -DCYLGEN_TESTS=ON -DCYLGEN_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)

# The window when there is a display; otherwise the program of the current settings, headless. A build folder
# without Data.ini starts from the example job in examples/example-Data.ini.
run: programs
	@tools/run.sh $(BUILD)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Core libraries and their tests under AddressSanitizer + UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCYLGEN_CORE_ONLY=ON -DCYLGEN_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The core, cylgen-cli and their tests with the software extended type on x86, and its programs compared byte
# for byte with those of the x87 build.
test-soft: build
	cmake -S . -B build-soft -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCYLGEN_CORE_ONLY=ON -DCYLGEN_BENCH=OFF \
	  -DCYLGEN_SOFT_EXTENDED=ON
	cmake --build build-soft -j $(JOBS)
	cd build-soft && ctest --output-on-failure -j $(JOBS)
	tools/compare-programs.sh $(BUILD) $(SPREAD) 20261216 build-soft/cylgen-cli

# The software extended type against the x87 on 100 million operand pairs (`make test` runs a few million).
test-extended-long: build
	CYLGEN_DIFF_CASES=100000000 $(BUILD)/test-extended-diff

# Cross-built for ARM, tested under qemu-user, programs compared byte for byte with the x86 build's.
test-arm64: build deps-arm64
	tools/cross-test.sh aarch64-linux-gnu qemu-aarch64 build-arm64 $(BUILD) $(JOBS) $(SPREAD)

test-armhf: build deps-armhf
	tools/cross-test.sh arm-linux-gnueabihf qemu-arm build-armhf $(BUILD) $(JOBS) $(SPREAD)

# 64-bit Windows, cross-built with MinGW-w64: the two programs and the Qt they load, packed into one zip.
# Qt for Windows is built once from Debian's source (35-70 minutes) and cached under ~/.cache/cylgen.
windows: deps-windows
	tools/windows-build.sh $(WINDOWS_BUILD) $(JOBS) $(WINDOWS_ZIP)

# The Windows build's tests under Wine, and its programs compared byte for byte with the Linux build's. The
# window's build and tests join in when Qt for Windows is cached; without it they are skipped, and said so.
test-windows: build deps-windows
	tools/windows-test.sh $(WINDOWS_BUILD)-test $(BUILD) $(JOBS) $(SPREAD)

bench: deps-bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release
	cmake --build build-bench -j $(JOBS)
	@tools/run-benchmarks.sh build-bench

# Each libFuzzer target runs for FUZZ_SECS seconds.
fuzz: deps-fuzz
	CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCYLGEN_CORE_ONLY=ON -DCYLGEN_BENCH=OFF \
	  -DCYLGEN_FUZZ=ON -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined"
	cmake --build build-fuzz -j $(JOBS)
	@tools/run-fuzzers.sh build-fuzz $(FUZZ_SECS)

# The same libFuzzer targets with the software extended type.
fuzz-soft: deps-fuzz
	CXX=clang++ cmake -S . -B build-fuzz-soft -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCYLGEN_CORE_ONLY=ON -DCYLGEN_BENCH=OFF \
	  -DCYLGEN_FUZZ=ON -DCYLGEN_SOFT_EXTENDED=ON -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined"
	cmake --build build-fuzz-soft -j $(JOBS)
	@tools/run-fuzzers.sh build-fuzz-soft $(FUZZ_SECS)

# The differential proof of the check against rs274 at length (tests/cli/DifferentialRun.cpp): DIFF_PROGRAMS
# programs of every controller with forms combined, seeded by the time (the seed is printed first; DIFF_SEED
# repeats it), two at a time. Every program rs274 cuts wrongly that cylgen-cli calls clean is saved with both
# verdicts in differential-misses/. CYLGEN_CLI=/path/to/cylgen-cli checks another build's.
fuzz-differential: deps
	@grep -qx 'CYLGEN_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt 2>/dev/null \
	  || $(CONFIGURE) -DCYLGEN_TESTS=ON -DCYLGEN_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS) --target cylgen-differential
	$(BUILD)/cylgen-differential --programs $(DIFF_PROGRAMS) --save differential-misses $(if $(DIFF_SEED),--seed $(DIFF_SEED))

# The checks a change must pass besides the tests: the layout (.clang-format), clang-tidy's findings
# (.clang-tidy) on every source of ours in the build folder's compile_commands.json, and shellcheck on every
# shell script. Configuring is enough: nothing is built.
lint: deps-lint
	@grep -qx 'CYLGEN_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt 2>/dev/null \
	  || $(CONFIGURE) -DCYLGEN_TESTS=ON -DCYLGEN_BENCH=ON
	tools/lint.sh shell
	tools/lint.sh tidy $(BUILD) $(JOBS)
	@$(MAKE) --no-print-directory format-check

# Lays every C++ source and header out as .clang-format says; format-check only reports the files it would change.
format: deps-lint
	tools/lint.sh format

format-check: deps-lint
	tools/lint.sh format-check

clean:
	rm -rf $(BUILD) build-sanitize build-bench build-fuzz build-soft build-fuzz-soft build-arm64 build-armhf \
	  $(WINDOWS_BUILD) $(WINDOWS_BUILD)-test $(WINDOWS_ZIP) differential-misses
