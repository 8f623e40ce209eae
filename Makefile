# The two commands a new machine needs: `make run` and `make test`.
JOBS ?= $(shell nproc)
RUN_ARGS ?=
FUZZ_SECONDS ?= 60

.PHONY: all deps build debug run test bench soak asan-test tsan-test fuzz format check-content clean

all: build

deps:
	@bash scripts/deps.sh

build/release/build.ninja: CMakeLists.txt CMakePresets.json | deps
	@cmake --preset release >/dev/null

build: deps build/release/build.ninja
	@cmake --build --preset release -j $(JOBS)

debug: deps
	@cmake --preset debug >/dev/null
	@cmake --build --preset debug -j $(JOBS)

run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  build/release/wreckyard $(RUN_ARGS); \
	else \
	  echo "No display found: the built-in player plays a level offscreen and keeps a picture of every screen."; \
	  rm -rf build/release/snapshots; \
	  build/release/wreckyard --offscreen --autoplay --levels 1 --data-dir build/release/run-data \
	    --snapshots build/release/snapshots --trace build/release/run-trace.jsonl $(RUN_ARGS) && \
	  echo "Pictures of the screens: build/release/snapshots/ (NNN-<state>.png); trace: build/release/run-trace.jsonl"; \
	fi

test: build
	@cd build/release && ctest --output-on-failure -j $(JOBS)

bench: build
	@build/release/wreckyard_bench

# The bot plays 100 levels in one process; memory, live objects and bodies must stay flat.
soak: build
	@build/release/wreckyard_soak $(SOAK_SEED)

# The suites under AddressSanitizer and UndefinedBehaviorSanitizer, built with clang: the same build
# holds the fuzz targets (make fuzz).
asan-test: deps
	@bash scripts/deps.sh fuzz
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@cd build/asan && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# The suites whose code runs on worker threads (mesh deformation, the request layer, slicing),
# under ThreadSanitizer: one test program of just those (tsan_tests).
tsan-test: deps
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan -j $(JOBS)
	@cd build/tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp" ctest --output-on-failure -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS (make fuzz FUZZ_SECONDS=300), in the sanitizer build.
fuzz: deps
	@bash scripts/deps.sh fuzz
	@cmake --preset asan >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@bash scripts/fuzz.sh $(FUZZ_SECONDS)

# The screenshot set under docs/screens/ (the bot's screens, every car, every scenery).
screens: build
	@bash scripts/screens.sh build/release docs/screens

# The one formatting of the C++ sources (.clang-format); the test suites check it.
format: deps
	@bash scripts/format.sh

clean:
	rm -rf build
