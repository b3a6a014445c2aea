# The two commands of the README: `make run` and `make test`.
# Both install what is missing (tools/install-deps.sh), configure and build first.

BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps test-deps configure build asan run test test-fast test-x11 bench bench-compare clean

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

# Our drawing beside its floors, cairo and pixman; writes docs/performance.dat and .png.
bench-compare: build
	@$(BUILD)/bench/compare/morvelant-bench-compare --data docs/performance.dat $(COMPARE_ARGS)
	@gnuplot -e "data='docs/performance.dat'; out='docs/performance.png'" bench/compare/plot.gp

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
