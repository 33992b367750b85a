#!/usr/bin/env bash
# Every benchmark: the Google Benchmark programs of BUILD/bench, then the scripts that time the
# client and its servers (the still screens' CPU, the patch, the first-run installation, the boot
# road). Each figure is kept in BUILD/bench-results/figures.tsv; bench/table.sh then prints the
# goals and the table from them and writes that table into README's "Benchmarks" section.
#   bench/all.sh BUILD [--quick] [--programs-only]
#     --quick          leaves out the patch of 20,000 bundles (about ten minutes of its own)
#     --programs-only  only the programs, and no table (an emulated build, where only each
#                      program's ratios to its own baselines mean something)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh

build=${1:?bench/all.sh BUILD [--quick] [--programs-only]}
shift
quick=0 programs_only=0
for option in "$@"; do
  case $option in
    --quick) quick=1 ;;
    --programs-only) programs_only=1 ;;
    *) echo "bench/all.sh: unknown option $option" >&2; exit 2 ;;
  esac
done
command -v jq > /dev/null || { echo "jq is missing: ./run setup installs it" >&2; exit 2; }

results=$build/bench-results
rm -rf "$results"
mkdir -p "$results"
export PRELUDE_BENCH_FIGURES=$PWD/$results/figures.tsv PRELUDE_BUILD=$build PRELUDE_BINARY_DIR=$build
: > "$PRELUDE_BENCH_FIGURES"
started=$(date +%s)
figure run/date "$(date -u '+%Y-%m-%d %H:%M UTC')"
figure run/cores "$(nproc)"
figure run/cpu "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1)"
figure run/avx2 "$(grep -qw avx2 /proc/cpuinfo && echo yes || echo no)"
figure run/load_before "$(cut -d' ' -f1 /proc/loadavg)"
figure run/quick "$quick"

failed=()
# Each result as KEY<TAB>VALUE: the program and the benchmark's name without the suffixes of its
# timing options, its wall time per iteration in seconds, and each counter and label as KEY#NAME.
flatten() {
  jq -r --arg program "$1" '
    .benchmarks[] | select(.run_type == "iteration") |
    ($program + "/" + (.name | gsub("/(manual_time|real_time|iterations:[0-9]+)"; ""))) as $key |
    ([$key, .real_time * {ns: 1e-9, us: 1e-6, ms: 1e-3, s: 1}[.time_unit]] | @tsv),
    (to_entries[] | select(.key | IN("name", "family_index", "per_family_instance_index", "run_name", "run_type",
       "repetitions", "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit") | not) |
     [$key + "#" + .key, (.value | tostring)] | @tsv)' "$2"
}
for program in "$build"/bench/bench_*; do
  [ -x "$program" ] || continue
  name=$(basename "$program")
  echo "== $name"
  if "$program" --benchmark_min_time=0.2 --benchmark_out="$results/$name.json" --benchmark_out_format=json; then
    flatten "$name" "$results/$name.json" >> "$PRELUDE_BENCH_FIGURES"
  else
    failed+=("$name")
  fi
done
[ "$programs_only" = 1 ] && { [ ${#failed[@]} -eq 0 ] || { echo "failed: ${failed[*]}" >&2; exit 1; }; exit 0; }

# The still-frame goal is a count, not a time: its tests count the allocations of 100 still
# frames of the loading screen and of the login scene.
for still in LoadingStillFrames LoginStillFrames; do
  if ctest --test-dir "$build" -R "^$still\." --output-on-failure > "$results/$still.txt" 2>&1 &&
     ! grep -q "No tests were found" "$results/$still.txt"; then
    figure "test/$still" passed
  else
    figure "test/$still" failed
    failed+=("$still")
  fi
done

# A script that fails leaves its rows unmeasured in the table and is named at the end.
script() {
  echo "== $*"
  "$@" || failed+=("$*")
}
script bench/idle_cpu.sh --screen 1280x720
script bench/idle_cpu.sh --screen 2400x1080
sets=(100x2MB:devserver 100x2MB:nginx 500x20KB:nginx 2000x20KB:devserver 2000x20KB:nginx 4000x20KB:nginx)
[ "$quick" = 1 ] || sets+=(20000x20KB:nginx)
sets+=(4x6MB:nginx-slow)
script bench/patch_download.sh "${sets[@]}"
script bench/first_run_install.sh
script bench/boot_road.sh

figure run/load_after "$(cut -d' ' -f1 /proc/loadavg)"
figure run/minutes "$(( ($(date +%s) - started + 30) / 60 ))"
echo "== table"
bench/table.sh "$PRELUDE_BENCH_FIGURES" README.md
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed (their rows say \"not measured\"): ${failed[*]}" >&2
  exit 1
fi
