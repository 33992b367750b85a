#!/usr/bin/env bash
# The patch's download on the real clock (60 frames a second), from prelude-devserver on the
# loopback, for two sets: 100 bundles of about 2 MB and 2,000 of about 20 KB. The client's time
# from the confirmed size to the patched road is set beside `curl --parallel --parallel-max 4`
# fetching the same files into a folder, and beside the bound of four workers that look at their
# request every 0.1 s (n x 0.1 s / 4). Prints the times and the ratios.
#   bench/patch_download.sh            (after ./run build; PRELUDE_BUILD=DIR measures another build)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${PRELUDE_BUILD:-build}
client=$build/apps/prelude/prelude
for tool in "$client" "$build/apps/prelude-bundle/prelude-bundle" "$build/apps/prelude-devserver/prelude-devserver"; do
  [ -x "$tool" ] || { echo "build first: ./run build" >&2; exit 2; }
done
work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

now() { date +%s.%N; }

# Builds version 1 (the demo's) and version 2 (the demo's and COUNT bundles of about BYTES each,
# of random text that does not compress away) into $work/<name>.
make_content() {
  local name=$1 count=$2 bytes=$3 dir=$work/$1
  mkdir -p "$dir"
  cp -r content/demo "$dir/src"
  printf 'version 1\nfiles package\ninclude common.bundles\n' > "$dir/src/b1.bundles"
  { printf 'version 2\nfiles package\ninclude common.bundles\n'
    for i in $(seq -w 1 "$count"); do printf 'bundle bench.b%s\n  text t extra/%s.txt\n' "$i" "$i"; done; } > "$dir/src/b2.bundles"
  mkdir -p "$dir/src/extra"
  # Base64 grows by 4/3; the bundle's compression takes that back.
  for i in $(seq -w 1 "$count"); do head -c "$bytes" /dev/urandom | base64 -w 0 > "$dir/src/extra/$i.txt"; done
  for v in 1 2; do
    "$build/apps/prelude-bundle/prelude-bundle" build "$dir/src/b$v.bundles" --out "$dir/v$v" --server "$dir/server" --quiet > /dev/null
  done
  rm -rf "$dir/src"
}

start_server() {
  local dir=$1
  printf '{"version": {"error_code": "ok", "server_status": "normal", "resources_version": "2", "adrs_list": {"cdn_android": "127.0.0.1:${port}"}}}\n' > "$dir/server.json"
  "$build/apps/prelude-devserver/prelude-devserver" --port 0 --config "$dir/server.json" --static "$dir/server" > "$dir/port" &
  server_pid=$!
  for _ in $(seq 100); do [ -s "$dir/port" ] && break; sleep 0.05; done
  port=$(head -n1 "$dir/port")
  printf '{"urlList": [{"name": "alpha", "versionServerURL": "127.0.0.1:%s/app/"}]}\n' "$port" > "$dir/network.json"
}

stop_server() { kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; server_pid=""; }

# Game time of the first boot event of a stage; on the real clock it is the wall time of the run.
stage_time() { grep -m1 "\"stage\":\"$2\"" "$1" | sed 's/.*"t":\([0-9.]*\).*/\1/'; }

measure() {
  local name=$1 count=$2 bytes=$3 dir=$work/$1
  make_content "$name" "$count" "$bytes"
  start_server "$dir"
  # The road stays at the gate once patched: the client is stopped then.
  "$client" --package "$dir/v1/package" --data "$dir/data" --headless --online --quiet --max-seconds 900 \
    --network-setting "$dir/network.json" --answer UI_UPDATE_FILE=1 --events "$dir/events.jsonl" > "$dir/client.txt" 2>&1 &
  local client_pid=$!
  while kill -0 "$client_pid" 2>/dev/null && ! grep -q '"stage":"patched"' "$dir/events.jsonl" 2>/dev/null; do sleep 0.2; done
  kill "$client_pid" 2>/dev/null || true
  wait "$client_pid" 2>/dev/null || true
  local began ended
  began=$(stage_time "$dir/events.jsonl" download)
  ended=$(stage_time "$dir/events.jsonl" patched)
  if [ -z "$began" ] || [ -z "$ended" ]; then
    echo "$name: the patch did not finish; see the client's output:" >&2
    tail -20 "$dir/client.txt" >&2
    exit 1
  fi
  local names=() size
  mapfile -t names < <(ls "$dir/server/android/2/bundle_1" | grep -v '^assetHashSnapshot$')
  size=$(du -sm "$dir/server/android/2/bundle_1" | cut -f1)
  mkdir -p "$dir/curl"
  for n in "${names[@]}"; do printf 'url = "http://127.0.0.1:%s/android/2/bundle_1/%s"\noutput = "%s/curl/%s"\n' "$port" "$n" "$dir" "$n"; done > "$dir/curl.cfg"
  local t0 t1
  t0=$(now)
  curl --no-progress-meter --show-error --fail --parallel --parallel-max 4 -K "$dir/curl.cfg"
  t1=$(now)
  stop_server
  awk -v name="$name" -v n="$count" -v mb="$size" -v c="$(awk -v a="$began" -v b="$ended" 'BEGIN { print b - a }')" \
      -v k="$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" 'BEGIN {
    bound = n * 0.1 / 4
    printf "%-16s %5d bundles %5d MB   prelude %7.2f s   curl x4 %6.2f s   bound %6.2f s   prelude/curl %6.1f   prelude/bound %5.2f\n",
           name, n, mb, c, k, bound, c / k, c / bound }'
  rm -rf "$dir"
}

echo "Patch download from prelude-devserver on the loopback, real clock at 60 fps:"
measure 100x2MB 100 $((2 * 1024 * 1024))
measure 2000x20KB 2000 $((20 * 1024))
