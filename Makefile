# cylgen — the two set-up commands are `make run` and `make test`; every target installs what it needs first.
# `make run` installs and builds only the programs; `make test` adds what the tests need and builds everything.
BUILD      ?= build
JOBS       ?= $(shell nproc)
FUZZ_SECS  ?= 30
CMAKE_ARGS ?=
CONFIGURE   = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

.PHONY: all deps deps-run programs build run test test-sanitize bench fuzz clean

all: build

deps-run:
	@tools/install-deps.sh run

deps:
	@tools/install-deps.sh run test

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

bench: deps
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release
	cmake --build build-bench -j $(JOBS)
	@tools/run-benchmarks.sh build-bench

# Each libFuzzer target runs for FUZZ_SECS seconds.
fuzz: deps
	CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCYLGEN_CORE_ONLY=ON -DCYLGEN_BENCH=OFF \
	  -DCYLGEN_FUZZ=ON -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined"
	cmake --build build-fuzz -j $(JOBS)
	@tools/run-fuzzers.sh build-fuzz $(FUZZ_SECS)

clean:
	rm -rf $(BUILD) build-sanitize build-bench build-fuzz
