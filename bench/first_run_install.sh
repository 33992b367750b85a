#!/usr/bin/env bash
# The first-run installation on the real clock (60 frames a second): a package shipping 100
# bundles of about 2 MB or 2,000 of about 20 KB (and the demo's), copied into a fresh data folder
# by the ten copy workers. The time from the installation's start (its loading status) to the
# installed stage is set beside `cp -r` of the same streaming folder followed by what the client
# does with each file (its SHA-256 and a flush to the disk: the client checks nothing here but
# flushes every file, so the baseline does at least as much), and beside the workers' own pacing:
# each waits a frame after every file, so n files take at least n / 10 frames. The frames' own work
# from the splash's end (the loading screen's start-up) to the installed road (--frame-times) is set
# beside the 4 ms a frame may take.
#   bench/first_run_install.sh         (after ./run build; PRELUDE_BUILD=DIR measures another build)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh

build=${PRELUDE_BUILD:-build}
client=$build/apps/prelude/prelude
for tool in "$client" "$build/apps/prelude-bundle/prelude-bundle"; do
  [ -x "$tool" ] || { echo "build first: ./run build" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: > "$work/rows.txt"

now() { date +%s.%N; }

# A package of the demo's bundles and COUNT shipped bundles of about BYTES each (random text).
make_package() {
  local dir=$1 count=$2 bytes=$3
  mkdir -p "$dir"
  cp -r content/demo "$dir/src"
  { printf 'version 1\nfiles package\ninclude common.bundles\n'
    for i in $(seq -w 1 "$count"); do printf 'bundle bench.b%s\n  ship\n  text t extra/%s.txt\n' "$i" "$i"; done; } > "$dir/src/shipped.bundles"
  random_texts "$dir/src/extra" "$count" "$bytes"
  "$build/apps/prelude-bundle/prelude-bundle" build "$dir/src/shipped.bundles" --out "$dir/out" --quiet > /dev/null
  rm -rf "$dir/src"
}

# Game time of the first event holding the fragment; on the real clock it is the run's wall time.
event_time() { grep -m1 -F "$2" "$1" | sed 's/.*"t":\([0-9.]*\).*/\1/'; }
# The number of the frame that event came in (event times are rounded to the millisecond, frames
# are not: a window of times can miss the frame an event came in).
event_frame() { grep -m1 -F "$2" "$1" | sed 's/.*"frame":\([0-9]*\).*/\1/'; }

measure() {
  local name=$1 count=$2 bytes=$3 dir=$work/$1
  make_package "$dir" "$count" "$bytes"
  local streaming=$dir/out/package/streaming/bundle_1 files
  files=$(find "$streaming" -type f ! -name assetHashSnapshot | wc -l)
  # The road goes on to the version check once installed; offline it waits there, and is stopped.
  "$client" --package "$dir/out/package" --data "$dir/data" --headless --offline --quiet --max-seconds 600 \
    --events "$dir/events.jsonl" --frame-times "$dir/frames.txt" > "$dir/client.txt" 2>&1 &
  local client_pid=$!
  while kill -0 "$client_pid" 2>/dev/null && ! grep -q '"stage":"installed"' "$dir/events.jsonl" 2>/dev/null; do sleep 0.1; done
  kill "$client_pid" 2>/dev/null || true
  wait "$client_pid" 2>/dev/null || true
  local began ended
  began=$(event_time "$dir/events.jsonl" '"id":"UI_UPDATE_INIT_LOCAL"')
  ended=$(event_time "$dir/events.jsonl" '"stage":"installed"')
  if [ -z "$began" ] || [ -z "$ended" ]; then
    echo "$name: the installation did not finish; the client's output and last events:" >&2
    tail -20 "$dir/client.txt" "$dir/events.jsonl" >&2 || true
    exit 1
  fi
  local t0 t1
  t0=$(now)
  cp -r "$streaming" "$dir/copy"
  (cd "$dir/copy" && find . -type f -print0 | xargs -0 -n 64 sh -c 'sha256sum "$@" > /dev/null && sync -d "$@"' hash-and-flush)
  t1=$(now)
  # The frames' work from the splash's end, where the loading screen starts up, to the installed road.
  local first_frame last_frame frames
  first_frame=$(event_frame "$dir/events.jsonl" '"stage":"splash-done"')
  last_frame=$(event_frame "$dir/events.jsonl" '"stage":"installed"')
  frames=$(awk -v from="$first_frame" -v to="$last_frame" '$1 >= from && $1 <= to { print $4 }' "$dir/frames.txt" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR == 0) print "0 0 0"; else printf "%d %.2f %.2f\n", NR, v[int((NR - 1) * 0.99) + 1], v[NR] }')
  local seconds cp_seconds
  seconds=$(awk -v a="$began" -v b="$ended" 'BEGIN { print b - a }')
  cp_seconds=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
  local key=install/$name frame_figures=()
  read -r -a frame_figures <<< "$frames"
  figure "$key/files" "$files"; figure "$key/seconds" "$seconds"; figure "$key/cp_seconds" "$cp_seconds"
  figure "$key/bound_seconds" "$(awk -v n="$files" 'BEGIN { print n / 10 / 60 }')"
  figure "$key/frame_p99_ms" "${frame_figures[1]}"; figure "$key/frame_max_ms" "${frame_figures[2]}"
  awk -v name="$name" -v n="$files" -v mb="$(du -sm "$streaming" | cut -f1)" -v c="$seconds" -v k="$cp_seconds" -v frames="$frames" 'BEGIN {
    split(frames, f, " ")
    bound = n / 10 / 60
    printf "%-10s %5d bundles %5d MB   prelude %6.2f s   cp -r + sha256 + flush %6.3f s   bound %6.2f s   prelude/cp %6.1f   prelude/bound %5.3f   frame work p99 %5.2f ms max %5.2f ms\n",
           name, n, mb, c, k, bound, c / k, c / bound, f[2], f[3] }' | tee -a "$work/rows.txt"
  rm -rf "$dir"
}

echo "First-run installation, real clock at 60 fps (bound: n files / 10 workers, a frame each):"
measure 100x2MB 100 $((2 * 1024 * 1024))
measure 2000x20KB 2000 $((20 * 1024))
echo "Goals:"
goal() { printf '  %-58s %s\n' "$1" "$2"; }
r=$(grep -m1 '^2000x20KB ' "$work/rows.txt" || true)
[ -n "$r" ] && goal "2,000 x 20 KB installation within 1.1x of the design bound" "$(echo "$r" | sed -E 's/.*prelude +([0-9.]+ s).*bound +([0-9.]+ s).*prelude\/bound +([0-9.]+).*/\1 against \2: \3x/')"
r=$(grep -m1 '^100x2MB ' "$work/rows.txt" || true)
[ -n "$r" ] && goal "no frame over 4 ms of main-thread work, 2 MB files" "$(echo "$r" | sed -E 's/.*frame work p99 +([0-9.]+ ms) max +([0-9.]+ ms).*/max \2 (p99 \1)/')"
true
