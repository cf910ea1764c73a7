# The two commands a new machine needs: `make run` and `make test`.
.PHONY: run test check format-check setup build asan bench bench-compare bench-startup bench-network soak fuzz fuzz-build format clean screenshot package package-check cross

JOBS ?= $(shell nproc)

# Which of scripts/setup.sh's sets the goals need: building and running alone install the first.
SETUP = $(if $(filter cross,$(MAKECMDGOALS)),cross $(ARCH),$(SETUP_SET))
SETUP_SET := $(if $(filter-out run build package setup clean,$(MAKECMDGOALS)),test,$(if $(filter package,$(MAKECMDGOALS)),package,run))

setup:
	@bash scripts/setup.sh $(SETUP)

build/release/build.ninja: CMakeLists.txt CMakePresets.json | setup
	cmake --preset release

build/asan/build.ninja: CMakeLists.txt CMakePresets.json | setup
	cmake --preset asan

build/fuzz/build.ninja: CMakeLists.txt CMakePresets.json | setup
	cmake --preset fuzz

build: setup build/release/build.ninja
	cmake --build --preset release -j $(JOBS)

asan: setup build/asan/build.ninja
	cmake --build --preset asan -j $(JOBS)

run: build
	./build/release/src/app/rowmark

test: build asan
	ctest --preset release
	ctest --preset asan

# The loop to use while working: the unit and app tests alone, one process, in a few seconds. The
# bridge's memory under attack takes seconds of its own: make test runs it (CHECK_FILTER= here too).
CHECK_FILTER ?= -BridgeUnderAttack.*
check: setup build/release/build.ninja
	cmake --build --preset release --target rowmark_tests -j $(JOBS)
	./build/release/tests/rowmark_tests --gtest_brief=1 --gtest_filter='$(CHECK_FILTER)'

bench: build
	./build/release/bench/rowmark_bench

# The benchmarks of BASE (default the previous commit) built in build/compare/ and run in turn with
# this tree's for ROUNDS rounds; prints each one's change. FILTER picks benchmarks by regex.
bench-compare: build
	BASE='$(BASE)' ROUNDS='$(ROUNDS)' MIN_TIME='$(MIN_TIME)' FILTER='$(FILTER)' bash scripts/bench_compare.sh

# A million random events through the real main form, checked after each; events/s and memory.
soak: build
	./build/release/bench/soak/rowmark_soak

screenshot: build
	ROWS="3 5 6" bash scripts/screenshot.sh docs/screenshot.png

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

format-check: setup
	clang-format --dry-run -Werror $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build

# Start-up to first frame and memory, against a bare Xlib+Xft program drawing the same frame.
bench-startup: build
	./build/release/bench/startup/startup_bench

# Over TCP through a proxy that delays each round trip by 0, 20 and 50 ms and counts the bytes: round
# trips, time and bytes to the first frame and per click, against the same bare Xlib+Xft program.
bench-network: build
	./build/release/bench/network/network_bench

# Each fuzz target for FUZZ_SECONDS seconds, one after another (libFuzzer, clang); prints where new
# crash files were written. `make test` only replays the kept inputs.
FUZZ_SECONDS ?= 180
fuzz-build: setup build/fuzz/build.ninja
	cmake --build --preset fuzz -j $(JOBS)

fuzz: fuzz-build
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash scripts/fuzz.sh

# The Debian package of the release build: build/release/rowmark_<version>_<arch>.deb.
package: build
	@bash scripts/package.sh build/release

# That package installed on a fresh Debian 12 root and used there; needs the archive and a few
# minutes, so not part of `make test`.
package-check: package
	bash scripts/package_check.sh build/release

# rowmark for another Debian architecture (ARCH=arm64, armhf, i386, ppc64el or s390x): Debian's cross
# compiler, the target's libraries in build/cross/ARCH/root, the unit tests under qemu-user, the
# end-to-end tests driving that program, and build/cross/ARCH/build/rowmark_<version>_ARCH.deb.
cross: build
	@[ -n "$(ARCH)" ] || { echo "make cross ARCH=arm64|armhf|i386|ppc64el|s390x" >&2; exit 2; }
	JOBS=$(JOBS) bash scripts/cross.sh $(ARCH)
