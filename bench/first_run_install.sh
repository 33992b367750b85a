#!/usr/bin/env bash
# The first-run installation on the real clock (60 frames a second): a package shipping 100
# bundles of about 2 MB or 2,000 of about 20 KB (and the demo's), copied into a fresh data folder
# by the ten copy workers. The time from the installation's start (its loading status) to the
# installed stage is set beside `cp -r` of the same streaming folder and beside the workers' own
# pacing: each waits a frame after every file, so n files take at least n / 10 frames.
#   bench/first_run_install.sh         (after ./run build; PRELUDE_BUILD=DIR measures another build)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${PRELUDE_BUILD:-build}
client=$build/apps/prelude/prelude
for tool in "$client" "$build/apps/prelude-bundle/prelude-bundle"; do
  [ -x "$tool" ] || { echo "build first: ./run build" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }

# A package of the demo's bundles and COUNT shipped bundles of about BYTES each (random text).
make_package() {
  local dir=$1 count=$2 bytes=$3
  mkdir -p "$dir"
  cp -r content/demo "$dir/src"
  { printf 'version 1\nfiles package\ninclude common.bundles\n'
    for i in $(seq -w 1 "$count"); do printf 'bundle bench.b%s\n  ship\n  text t extra/%s.txt\n' "$i" "$i"; done; } > "$dir/src/shipped.bundles"
  mkdir -p "$dir/src/extra"
  for i in $(seq -w 1 "$count"); do head -c "$bytes" /dev/urandom | base64 -w 0 > "$dir/src/extra/$i.txt"; done
  "$build/apps/prelude-bundle/prelude-bundle" build "$dir/src/shipped.bundles" --out "$dir/out" --quiet > /dev/null
  rm -rf "$dir/src"
}

# Game time of the first event holding the fragment; on the real clock it is the run's wall time.
event_time() { grep -m1 -F "$2" "$1" | sed 's/.*"t":\([0-9.]*\).*/\1/'; }

measure() {
  local name=$1 count=$2 bytes=$3 dir=$work/$1
  make_package "$dir" "$count" "$bytes"
  local streaming=$dir/out/package/streaming/bundle_1 files
  files=$(find "$streaming" -type f ! -name assetHashSnapshot | wc -l)
  # The road goes on to the version check once installed; offline it waits there, and is stopped.
  "$client" --package "$dir/out/package" --data "$dir/data" --headless --offline --quiet --max-seconds 600 \
    --events "$dir/events.jsonl" > "$dir/client.txt" 2>&1 &
  local client_pid=$!
  while kill -0 "$client_pid" 2>/dev/null && ! grep -q '"stage":"installed"' "$dir/events.jsonl" 2>/dev/null; do sleep 0.1; done
  kill "$client_pid" 2>/dev/null || true
  wait "$client_pid" 2>/dev/null || true
  local began ended
  began=$(event_time "$dir/events.jsonl" '"id":"UI_UPDATE_INIT_LOCAL"')
  ended=$(event_time "$dir/events.jsonl" '"stage":"installed"')
  if [ -z "$began" ] || [ -z "$ended" ]; then
    echo "$name: the installation did not finish; the client's output and last events:" >&2
    tail -20 "$dir/client.txt" "$dir/events.jsonl" >&2
    exit 1
  fi
  local t0 t1
  t0=$(now)
  cp -r "$streaming" "$dir/copy"
  t1=$(now)
  awk -v name="$name" -v n="$files" -v mb="$(du -sm "$streaming" | cut -f1)" -v c="$(awk -v a="$began" -v b="$ended" 'BEGIN { print b - a }')" \
      -v k="$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" 'BEGIN {
    bound = n / 10 / 60
    printf "%-10s %5d bundles %5d MB   prelude %6.2f s   cp -r %6.3f s   bound %6.2f s   prelude/cp %6.1f   prelude/bound %5.2f\n",
           name, n, mb, c, k, bound, c / k, c / bound }'
  rm -rf "$dir"
}

echo "First-run installation, real clock at 60 fps (bound: n files / 10 workers, a frame each):"
measure 100x2MB 100 $((2 * 1024 * 1024))
measure 2000x20KB 2000 $((20 * 1024))
