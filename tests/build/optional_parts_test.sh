#!/usr/bin/env bash
# optional_parts_test.sh CXX: the tree configures on a machine that has only some of the optional
# parts' packages, leaving out each part that lacks one with a line naming it, and keeping the rest.
# A package is hidden from pkg-config by a search path without its .pc file, or from find_package
# by CMAKE_DISABLE_FIND_PACKAGE_<name>.
set -euo pipefail
compiler=$1
tree=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# configure NAME HIDDEN_PC_FILES CMAKE_OPTIONS EXPECTED_LINES KEPT_TARGETS GONE_TARGETS
configure() {
  local name=$1 hidden=$2 options=$3 expected=$4 kept=$5 gone=$6
  local pc="$work/$name.pc" build="$work/$name.build" log="$work/$name.log"
  mkdir -p "$pc"
  local IFS=:
  for dir in $(pkg-config --variable pc_path pkg-config); do
    [ -d "$dir" ] || continue
    for file in "$dir"/*.pc; do
      local base=${file##*/}
      [[ " $hidden " == *" ${base%.pc} "* ]] && continue
      [ -e "$pc/$base" ] || ln -s "$file" "$pc/$base"
    done
  done
  unset IFS
  # shellcheck disable=SC2086 # the options are words
  if ! PKG_CONFIG_LIBDIR=$pc cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" \
    -DCMAKE_BUILD_TYPE=Release $options >"$log" 2>&1; then
    echo "FAILED ($name): configure stopped:" >&2
    cat "$log" >&2
    failures=$((failures + 1))
    return
  fi
  local said
  said=$(grep '^-- Left out' "$log" || true)
  if [ "$said" != "$expected" ]; then
    printf 'FAILED (%s): said\n%s\ninstead of\n%s\n' "$name" "$said" "$expected" >&2
    failures=$((failures + 1))
  fi
  local targets
  targets=$(ninja -C "$build" -t targets all)
  for target in $kept; do
    grep -q "^$target: " <<<"$targets" || {
      echo "FAILED ($name): no target $target" >&2
      failures=$((failures + 1))
    }
  done
  for target in $gone; do
    ! grep -q "^$target: " <<<"$targets" || {
      echo "FAILED ($name): target $target is there" >&2
      failures=$((failures + 1))
    }
  done
}

configure testlibs-without-libdbus "dbus-1" "" \
  "-- Left out, the benchmarks: dbus-1 not found (scripts/setup.sh test installs it all)" \
  "src/app/rowmark tests/rowmark_tests tests/e2e/rowmark_e2e" "bench/rowmark_bench bench/startup/startup_bench"

configure without-xft "xft" "" \
  "-- Left out, the benchmarks: xft not found (scripts/setup.sh test installs it all)" \
  "src/app/rowmark tests/rowmark_tests" "bench/startup/startup_bench"

configure run-set-only "dbus-1 xft xrender" "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON" \
  "$(printf '%s\n' "-- Left out, the tests: GTest not found (scripts/setup.sh test installs it all)" \
    "-- Left out, the benchmarks: benchmark, dbus-1, xft, xrender not found (scripts/setup.sh test installs it all)")" \
  "src/app/rowmark" "tests/rowmark_tests bench/rowmark_bench fuzz/layout_reader_replay"

# Which of scripts/setup.sh's sets make installs for its goals: building and running need only the
# first, which is what leaves the optional parts to whatever else the machine has.
for case in "run:run" "build:run" "package:package" "test:test" "check:test" "bench:test" "run test:test" \
  "cross ARCH=s390x:cross"; do
  goals=${case%:*}
  # shellcheck disable=SC2086 # the goals are words
  set=$(make -n -C "$tree" $goals 2>/dev/null | grep -o 'setup\.sh [a-z]*' | head -1 || true)
  [ "$set" = "setup.sh ${case#*:}" ] || {
    echo "FAILED: make $goals installs '$set', not the ${case#*:} set" >&2
    failures=$((failures + 1))
  }
done

[ "$failures" -eq 0 ] || exit 1
echo "each part short of a package was left out, with a line naming it"
