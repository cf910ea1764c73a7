# The two commands a new machine needs: `make run` and `make test`.
.PHONY: run test setup build asan bench bench-startup format clean screenshot

JOBS ?= $(shell nproc)

setup:
	@bash scripts/setup.sh

build/release/build.ninja: CMakeLists.txt CMakePresets.json | setup
	cmake --preset release

build/asan/build.ninja: CMakeLists.txt CMakePresets.json | setup
	cmake --preset asan

build: setup build/release/build.ninja
	cmake --build --preset release -j $(JOBS)

asan: setup build/asan/build.ninja
	cmake --build --preset asan -j $(JOBS)

run: build
	./build/release/src/app/rowmark

test: build asan
	ctest --preset release
	ctest --preset asan

bench: build
	./build/release/bench/rowmark_bench

screenshot: build
	ROWS="3 5 6" bash scripts/screenshot.sh docs/screenshot.png

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build

# Start-up to first frame and memory, against a bare Xlib+Xft program drawing the same frame.
bench-startup: build
	./build/release/bench/startup/startup_bench
