# The two commands of the README: `make run` and `make test`.
# Both install what is missing (tools/install-deps.sh), configure and build first.

BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps test-deps configure build asan run test test-fast test-x11 bench fuzz-deps fuzz soak clean

all: build

deps:
	@./tools/install-deps.sh

test-deps:
	@./tools/install-deps.sh --test

$(BUILD)/build.ninja: CMakeLists.txt | deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

$(ASAN_BUILD)/build.ninja: CMakeLists.txt | deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMORVELANT_SANITIZE=ON >/dev/null

build: $(BUILD)/build.ninja
	@cmake --build $(BUILD) -j $(JOBS)

asan: $(ASAN_BUILD)/build.ninja
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

# Runs the saver: full screen when there is a display, otherwise on the headless host.
run: build
	@./tools/run-saver.sh $(BUILD)

# Every test, in the normal build and again under AddressSanitizer + UBSan.
test: test-deps build asan
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) -LE x11

test-fast: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE x11

test-x11: test-deps build
	@cd $(BUILD) && ctest --output-on-failure -L x11

bench: build
	@$(BUILD)/bench/morvelant-bench

# libFuzzer targets (clang, ASan + UBSan) in their own build: each replays its seeds
# from tests/fuzz/seeds, then fuzzes for FUZZ_SECONDS.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz-deps:
	@./tools/install-deps.sh --fuzz

$(FUZZ_BUILD)/build.ninja: CMakeLists.txt | fuzz-deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DMORVELANT_SANITIZE=ON -DMORVELANT_FUZZ=ON -DMORVELANT_TESTS=OFF \
	  -DMORVELANT_BENCH=OFF >/dev/null

fuzz: $(FUZZ_BUILD)/build.ninja
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz-targets
	@./tests/fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The saver for SOAK_HOURS of virtual time at delay 0; CI runs one hour at delay 50.
SOAK_HOURS ?= 24
SOAK_SIZE  ?= 160x120
soak: build
	@$(BUILD)/tests/reliability/morvelant-soak --hours $(SOAK_HOURS) --delay 0 --size $(SOAK_SIZE)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
