# Two commands set everything up on a fresh Debian 12 machine:
#   make run   installs what is missing, builds in release mode and runs the main job
#   make test  installs what is missing, builds with AddressSanitizer and UBSan, runs ctest
#   make fuzz  builds every libFuzzer target with clang 19 and runs each FUZZ_SECONDS
# A job per core, but no more than one per 2 GB of the memory free now: one unity batch of
# the sanitized test build takes up to 2 GB to compile, and a machine with more cores than
# that memory holds kills compilers instead of building faster.
ifeq ($(origin JOBS),undefined)
JOBS := $(shell awk -v cores="$$(nproc)" '/^MemAvailable:/ { j = int($$2 / 1048576 / 2); \
  if (j > cores) j = cores; if (j < 1) j = 1; print j }' /proc/meminfo)
endif
RELEASE := build/release
TEST := build/test
FUZZ := build/fuzz
FUZZ_SECONDS ?= 60
# CI sets WERROR=ON: a warning then fails the build like an error.
WERROR ?= OFF
GEN := -G Ninja -DTOVEL_WERROR=$(WERROR)

.PHONY: run test ctest fuzz deps release bench build-times clean

deps:
	@bash scripts/install-deps

release: deps
	cmake -S . -B $(RELEASE) $(GEN) -DCMAKE_BUILD_TYPE=Release -DTOVEL_TESTS=OFF -DTOVEL_BENCH=ON
	cmake --build $(RELEASE) -j $(JOBS)

# The demonstration needs the program and its image tool only: the benchmark programs,
# which `make bench` builds, would more than double a cold build.
run: deps
	cmake -S . -B $(RELEASE) $(GEN) -DCMAKE_BUILD_TYPE=Release -DTOVEL_TESTS=OFF -DTOVEL_BENCH=ON
	cmake --build $(RELEASE) -j $(JOBS) --target tovel-quodle tovel-demo-disc
	@bash scripts/main-job $(RELEASE)/app/tovel-quodle $(RELEASE)/tovel-game/tovel-demo-disc build/demo

# Line tables are enough for the sanitizers' stack traces and compile much faster than
# full debug information; -Og keeps the code quick enough for the tests while the
# sanitized build compiles about a quarter faster than at -O1. The compiler cache is
# shared between clones of the tree. LeakSanitizer does not follow the calls that hand out
# the dynamic thread-local blocks of the GPU driver's libraries: its record of them can
# hold a bogus range, depending on how the process is laid out, and its scan then crashed
# after a passing test. It still scans each thread's own thread-local storage, and takes
# what the dynamic loader allocated (those blocks among them) as reachable. Leaving
# thread-local storage out of its roots instead made it report the loader's records at
# every exit and look each up in the program's debug information to find it suppressed: a
# fifth of a short drawing process. A failed test runs once more; one that fails twice
# fails the run, and a retried one is still shown with its output. The compiler cache
# keeps the libraries' objects made with their precompiled header (standard library and
# fmt, included first) only when it may overlook a #define or __TIME__ the header hides
# from its hash; no source reads the build's time.
TEST_FLAGS := -Og -g1
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export CCACHE_SLOPPINESS := pch_defines,time_macros

# The tests draw their pictures with the software renderer, which by default starts a
# drawing thread per core and hands each frame across to them: with two test jobs on two
# cores that costs about three times the CPU of drawing in the test's own thread (GameRoad:
# 154 to 46 CPU-seconds), for the same pictures.
test: deps
	cmake -S . -B $(TEST) $(GEN) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$(TEST_FLAGS)" \
	  -DCMAKE_C_FLAGS_DEBUG="$(TEST_FLAGS)" -DTOVEL_SANITIZE=ON -DTOVEL_BENCH=ON
	cmake --build $(TEST) -j $(JOBS)
	@$(MAKE) --no-print-directory ctest

# The test build's ctest alone, on what is built; CTEST_ARGS adds to its line (-R NAME).
# scripts/test-under-load runs it with CTEST_REPEAT empty under a CPU hog, where a test
# that passes only on its second try fails.
CTEST_REPEAT ?= --repeat until-pass:2
ctest:
	cd $(TEST) && LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0:intercept_tls_get_addr=0 \
	  UBSAN_OPTIONS=print_stacktrace=1 LP_NUM_THREADS=0 ctest --output-on-failure -j $(JOBS) --timeout 600 $(CTEST_REPEAT) \
	  $(CTEST_ARGS)

# Every library is built with the fuzzer's coverage and the sanitizers, so the targets see
# the parsers' branches; the targets run from their seeds in fuzz/corpus/ (scripts/fuzz).
fuzz: deps
	cmake -S . -B $(FUZZ) $(GEN) -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 \
	  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" \
	  -DTOVEL_FUZZ=ON -DTOVEL_TESTS=OFF -DTOVEL_BENCH=OFF
	cmake --build $(FUZZ) -j $(JOBS) --target tovel-fuzzers
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_JOBS=$(JOBS) bash scripts/fuzz $(FUZZ)

# A cold two-job test build with the compiler cache off, timed: wall and CPU time, the
# slowest steps and each library's share; then the libraries once more without unity
# batches, which shows a source that compiles only beside its batch neighbours.
build-times: deps
	TOVEL_TEST_FLAGS="$(TEST_FLAGS)" TOVEL_CHECK_PLAIN=1 bash scripts/build-times build/times

# Every benchmark program run whole, its figures kept as JSON in build/bench, then one table
# of where each goal of bench/goals.toml stands (build/bench/report.md). A program that
# stops with an error fails the target once all have run.
bench: release
	@mkdir -p build/bench; status=0; \
	for b in $(RELEASE)/tovel-*/tovel-*-bench; do echo "== $$b"; \
	  $$b --benchmark_out=build/bench/$$(basename $$b).json --benchmark_out_format=json || status=1; done; \
	python3 scripts/bench-report build/bench || status=1; exit $$status

clean:
	rm -rf build
