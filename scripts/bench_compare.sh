#!/usr/bin/env bash
# Builds the benchmarks of another revision (BASE, default the previous commit) in a folder of its
# own, runs them and the current tree's build/release ones alternately for ROUNDS rounds, and prints
# the change of each benchmark with Google Benchmark's compare.py: the median over the rounds, and
# the U test over every round.
# Usage: BASE=<rev> ROUNDS=9 MIN_TIME=0.1 FILTER=<regex> scripts/bench_compare.sh
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
rounds=${ROUNDS:-9}
min_time=${MIN_TIME:-0.1}
compare=/usr/share/benchmark/compare.py
[ -f "$compare" ] || { echo "no $compare: run scripts/setup.sh" >&2; exit 2; }

base=${BASE:-HEAD~1}
sha=$(git rev-parse --verify --quiet "$base^{commit}") || { echo "BASE=$base names no commit" >&2; exit 2; }
new_bin=build/release/bench/rowmark_bench
[ -x "$new_bin" ] || { echo "no $new_bin: run make build first" >&2; exit 2; }
dir=build/compare/$sha
base_bin=$dir/src/build/release/bench/rowmark_bench

# The base's sources come from git alone and keep their build, so the next comparison with the same
# commit only runs. Older commits may lack the tree's ccache set-up: it is given from outside.
if [ ! -f "$dir/src/.exported" ]; then
  rm -rf "$dir/src"
  mkdir -p "$dir/src"
  git archive "$sha" | tar -x -C "$dir/src"
  touch "$dir/src/.exported"
fi
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
(
  cd "$dir/src"
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
  [ -f build/release/build.ninja ] || cmake --preset release "${launcher[@]}" >../configure.log 2>&1 ||
    { tail -20 ../configure.log >&2; exit 1; }
  cmake --build --preset release --target rowmark_bench -j 2 >../build.log 2>&1 ||
    { tail -20 ../build.log >&2; exit 1; }
)

runs=build/compare/runs
rm -rf "$runs"
mkdir -p "$runs"
args=(--benchmark_min_time="$min_time" --benchmark_out_format=json)
[ -n "${FILTER:-}" ] && args+=(--benchmark_filter="$FILTER")
echo "Comparing $(git log -1 --format='%h %s' "$sha" | cut -c1-70) (old) with the working tree (new)"
for r in $(seq "$rounds"); do
  # Each round the other side goes first, so a drift of the machine's speed falls on both.
  sides=(old new)
  ((r % 2)) || sides=(new old)
  for side in "${sides[@]}"; do
    bin=$new_bin
    [ "$side" = old ] && bin=$base_bin
    echo "  round $r/$rounds: $side" >&2
    "$bin" "${args[@]}" --benchmark_out="$runs/$side-$r.json" >"$runs/$side-$r.log" 2>&1 ||
      { tail -20 "$runs/$side-$r.log" >&2; exit 1; }
  done
done

# One file per side in the library's own layout for repeated runs: every round as one repetition,
# then the median over the rounds as an aggregate, which `-a` shows. Times go to ns, as compare.py
# prints whole numbers.
merge() {
  /usr/bin/python3 - "$@" <<'EOF'
import json, statistics, sys
out, files = sys.argv[1], sys.argv[2:]
runs = [json.load(open(f)) for f in files]
ns = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
merged = {"context": runs[0]["context"], "benchmarks": []}
for name in dict.fromkeys(b["name"] for b in runs[0]["benchmarks"]):
    rounds = [b for run in runs for b in run["benchmarks"] if b["name"] == name]
    for i, b in enumerate(rounds):
        scale = ns[b["time_unit"]]
        b.update(real_time=b["real_time"] * scale, cpu_time=b["cpu_time"] * scale, time_unit="ns",
                 repetitions=len(rounds), repetition_index=i)
    median = dict(rounds[0], name=name + "_median", run_type="aggregate", aggregate_name="median")
    del median["repetition_index"]
    for field in ("real_time", "cpu_time"):
        median[field] = statistics.median(b[field] for b in rounds)
    merged["benchmarks"] += rounds + [median]
json.dump(merged, open(out, "w"), indent=1)
EOF
}
merge "$runs/old.json" "$runs"/old-*.json
merge "$runs/new.json" "$runs"/new-*.json

color=()
[ -t 1 ] || color=(--no-color)
/usr/bin/python3 "$compare" "${color[@]}" -a benchmarks "$runs/old.json" "$runs/new.json" | tail -n +2
