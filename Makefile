# The two commands of the README: `make run` and `make test`.
# Both install what is missing (tools/install-deps.sh), configure and build first.

BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
# WERROR=ON (as CI runs it) makes every warning an error.
WERROR     ?= OFF

# Python run from the source tree (the tests' scripts) writes no bytecode beside them.
export PYTHONDONTWRITEBYTECODE := 1

# Each build folder keeps the CMake options it was configured with in .make-options;
# when they differ from this run's, the folder is configured again (WERROR=ON takes
# effect on a folder built without it, and back).
#   $(call configure,FOLDER,OPTIONS): the recipe of FOLDER/.make-options
define configure
	@mkdir -p $(1)
	@if [ ! -f $(1)/build.ninja ] || [ "$$(cat $(1)/.make-options 2>/dev/null)" != '$(strip $(2))' ]; then \
	  cmake -S . -B $(1) -G Ninja $(2) >$(1)/configure.log 2>&1 || { cat $(1)/configure.log; exit 1; }; \
	  echo '$(strip $(2))' >$(1)/.make-options; \
	fi
endef

.PHONY: all deps run-deps test-deps package-deps fuzz-deps build asan run test test-fast test-x11 bench \
        bench-compare bench-display bench-display-deps clean package package-test fuzz soak \
        configure-build configure-asan configure-run configure-pkg configure-fuzz

all: build

deps:
	@./tools/install-deps.sh

test-deps:
	@./tools/install-deps.sh --test

run-deps:
	@./tools/install-deps.sh --run

package-deps:
	@./tools/install-deps.sh --package

configure-build: deps
	$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVELANT_WERROR=$(WERROR))

configure-asan: deps
	$(call configure,$(ASAN_BUILD),-DCMAKE_BUILD_TYPE=Debug -DMORVELANT_SANITIZE=ON -DMORVELANT_WERROR=$(WERROR))

build: configure-build
	@cmake --build $(BUILD) -j $(JOBS)

asan: configure-asan
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

# Runs the saver: full screen when there is a display, otherwise on the headless host.
# A build folder of its own without the tests and benchmarks, so it needs neither
# GoogleTest nor Google Benchmark, and builds only the saver and the recorder.
RUN_BUILD ?= build-run
configure-run: run-deps
	$(call configure,$(RUN_BUILD),-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVELANT_TESTS=OFF -DMORVELANT_BENCH=OFF \
	  -DMORVELANT_WERROR=$(WERROR))

run: configure-run
	@cmake --build $(RUN_BUILD) -j $(JOBS) --target morvelant morvelant-record
	@./tools/run-saver.sh $(RUN_BUILD)

# The Debian package, from a build folder of its own with Debian's hardening flags;
# prints the package's path. `make package-test` checks it as the package test does.
PKG_BUILD ?= build-pkg
# Debian's flags are given as the cache's own (CMAKE_*_FLAGS), so that they are
# among the options a later run compares.
deb_flags = $(shell DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get $(1) 2>/dev/null)
configure-pkg: package-deps
	$(call configure,$(PKG_BUILD),-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVELANT_TESTS=OFF -DMORVELANT_BENCH=OFF \
	  -DMORVELANT_WERROR=$(WERROR) "-DCMAKE_C_FLAGS=$(call deb_flags,CFLAGS) $(call deb_flags,CPPFLAGS)" \
	  "-DCMAKE_CXX_FLAGS=$(call deb_flags,CXXFLAGS) $(call deb_flags,CPPFLAGS)" \
	  "-DCMAKE_EXE_LINKER_FLAGS=$(call deb_flags,LDFLAGS)" "-DCMAKE_SHARED_LINKER_FLAGS=$(call deb_flags,LDFLAGS)")

package: configure-pkg
	@cmake --build $(PKG_BUILD) -j $(JOBS)
	@cd $(PKG_BUILD) && cpack -G DEB >cpack.log || { cat cpack.log; exit 1; }
	@ls -1 $(CURDIR)/$(PKG_BUILD)/morvelant_*.deb

package-test: package
	@python3 tests/package/check_package.py --deb $(CURDIR)/$(PKG_BUILD)/morvelant_*.deb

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

# The saver on Xvfb beside stock XScreenSaver hacks (CPU, X server CPU, rate, RSS,
# time to the first figure); writes docs/display.dat. About 15 minutes.
bench-display-deps:
	@./tools/install-deps.sh --bench-display

bench-display: bench-display-deps build
	@python3 bench/display.py --build $(BUILD) --data docs/display.dat $(DISPLAY_ARGS)

# libFuzzer targets (clang, ASan + UBSan) in their own build: each replays its seeds
# from tests/fuzz/seeds, then fuzzes for FUZZ_SECONDS.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz-deps:
	@./tools/install-deps.sh --fuzz

configure-fuzz: fuzz-deps
	$(call configure,$(FUZZ_BUILD),-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DMORVELANT_SANITIZE=ON -DMORVELANT_FUZZ=ON -DMORVELANT_TESTS=OFF \
	  -DMORVELANT_BENCH=OFF)

fuzz: configure-fuzz
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz-targets
	@./tests/fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The saver for SOAK_HOURS of virtual time at delay 0; CI runs one hour at delay 50.
SOAK_HOURS ?= 24
SOAK_SIZE  ?= 160x120
soak: build
	@$(BUILD)/tests/reliability/morvelant-soak --hours $(SOAK_HOURS) --delay 0 --size $(SOAK_SIZE)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(RUN_BUILD) $(PKG_BUILD)
