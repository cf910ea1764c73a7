#!/usr/bin/env bash
# Fuzzes each target of build/fuzz for FUZZ_SECONDS (default 180) seconds, one after another.
# New inputs grow a working corpus in build/fuzz/corpus/<target>/ (the seeds in fuzz/corpus/ are
# only read); crashes go to build/fuzz/crashes/<target>/. Exits 1 when any target crashed.
# Usage: scripts/fuzz.sh [target...]   (default: every target)
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
seconds=${FUZZ_SECONDS:-180}
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(layout_reader layout_form xsettings xft_dpi atspi_dispatch font_cache)

crashed=0
for t in "${targets[@]}"; do
  fuzzer=$build/fuzz/${t}_fuzzer
  [ -x "$fuzzer" ] || { echo "no $fuzzer: build the fuzz preset first" >&2; exit 2; }
  corpus=$build/corpus/$t
  crashes=$build/crashes/$t
  mkdir -p "$corpus" "$crashes"
  dict=()
  case $t in layout_*) dict=(-dict="$root/fuzz/layout.dict") ;; esac
  before=$(ls "$crashes" | wc -l)
  echo "== $t: fuzzing for ${seconds}s"
  nice -n 10 "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$crashes/" "${dict[@]}" "$corpus" "$root/fuzz/corpus/$t" 2>"$build/$t.log"
  status=$?
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done [0-9]+ runs)' "$build/$t.log" | tail -3
  after=$(ls "$crashes" | wc -l)
  if [ "$status" -ne 0 ] || [ "$after" -gt "$before" ]; then
    crashed=1
    echo "$t: crashed (exit $status); log $build/$t.log; new crash files in $crashes/:"
    ls -t "$crashes" | head -n $((after - before)) | sed "s|^|  $crashes/|"
    echo "  once fixed, keep each as a regression: cp <file> $root/fuzz/regressions/$t/"
  else
    echo "$t: no crash; log $build/$t.log"
  fi
done
exit $crashed
