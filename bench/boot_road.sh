#!/usr/bin/env bash
# The whole boot road of the demo with nothing to update, headless on the fast clock, against
# prelude-devserver on the loopback: the wall time from the process's start to the first frame of
# the game's login scene, beside the time from the same start to the boot scene's first frame
# (reading the package, the crash client, the preferences, the boot scene), and the peak memory of
# the whole road (/usr/bin/time -v). The road's time is set beside a process that only starts the
# engine and quits: the same client with the same data folder, stopped after its first frame,
# from its start to its exit. A first run installs the shipped bundles and the patch into
# the data folder; the measured runs after it find nothing to download. Each scene's wall time is
# taken as its scene event arrives on the event stream, read through a pipe: the event goes out as
# the scene loads, one frame (tens of microseconds on this clock) before the scene's first frame.
#   bench/boot_road.sh [RUNS]          (after ./run build; PRELUDE_BUILD=DIR measures another build)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh

runs=${1:-5}
build=${PRELUDE_BUILD:-build}
client=$build/apps/prelude/prelude
server=$build/apps/prelude-devserver/prelude-devserver
for tool in "$client" "$server" /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing $tool: ./run build (and ./run setup for /usr/bin/time)" >&2; exit 2; }
done
boot_scene=0_preloading
login_scene=2_login
work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$server" --port 0 --config content/demo/devserver.json --static "$build/server" --log "$work/requests.jsonl" > "$work/port" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
port=$(head -n1 "$work/port")
printf '{"urlList": [{"name": "alpha", "versionServerURL": "127.0.0.1:%s/app/"}]}\n' "$port" > "$work/network.json"
common=(--package "$build/package" --data "$work/data" --headless --fast --online --quiet
        --network-setting "$work/network.json")

# Game time of the first event matching a pattern in an event stream; empty when there is none.
event_time() { grep -m1 -- "$2" "$1" | sed 's/.*"t":\([0-9.e-]*\).*/\1/' || true; }

# The first run installs and patches; the second, which has nothing to download, tells the
# measured runs when to stop: a few frames after the login scene shows.
"$client" "${common[@]}" --max-seconds 60 --answer UI_UPDATE_FILE=1 --events "$work/first.jsonl" > "$work/first.txt" 2>&1 || true
grep -q '"stage":"patched"' "$work/first.jsonl" || { echo "the first run did not patch:" >&2; tail -20 "$work/first.txt" >&2; exit 1; }
"$client" "${common[@]}" --max-seconds 60 --events "$work/second.jsonl" > "$work/second.txt" 2>&1 || true
login_event="\"event\":\"scene\",\"name\":\"$login_scene\""
end=$(event_time "$work/second.jsonl" "$login_event")
[ -n "$end" ] || { echo "the road did not reach the login scene:" >&2; tail -20 "$work/second.txt" >&2; exit 1; }
stop=$(awk -v t="$end" 'BEGIN { print t + 0.05 }')

# One run: prints "<boot s> <login s> <peak KiB>", the times from the process's start.
measure() {
  local fifo=$work/events.fifo stamped=$work/stamped.txt
  rm -f "$fifo"; mkfifo "$fifo"
  # The client opens the stream once to check it and again to write it; this shell holds the pipe
  # open meanwhile, so the reader sees its end only once the client is gone.
  exec 3<>"$fifo"
  (exec 3>&-; while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done < "$fifo" > "$stamped") &
  local reader=$!
  local start=$EPOCHREALTIME
  /usr/bin/time -v -o "$work/time.txt" "$client" "${common[@]}" --max-seconds "$stop" --events "$fifo" > "$work/run.txt" 2>&1 3>&- || true
  exec 3>&-
  wait "$reader"
  grep -q '"stage":"download"' "$stamped" && { echo "a measured run downloaded something" >&2; exit 1; }
  local boot login peak
  boot=$(grep -m1 "\"event\":\"scene\",\"name\":\"$boot_scene\"" "$stamped" | cut -d' ' -f1)
  login=$(grep -m1 -- "$login_event" "$stamped" | cut -d' ' -f1)
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
  [ -n "$boot" ] && [ -n "$login" ] || { echo "a measured run missed its scenes:" >&2; tail -20 "$work/run.txt" >&2; exit 1; }
  awk -v s="$start" -v b="$boot" -v t="$login" -v p="$peak" 'BEGIN { printf "%.6f %.6f %d\n", b - s, t - s, p }'
}

# One run of a client that starts the engine, steps one frame and quits: prints its wall seconds.
engine_only() {
  local start=$EPOCHREALTIME
  "$client" "${common[@]}" --offline --max-seconds 0.000001 > "$work/engine.txt" 2>&1 || true
  awk -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.6f\n", e - s }'
}

for _ in $(seq "$runs"); do measure; done > "$work/results.txt"
for _ in $(seq "$runs"); do engine_only; done | sort -g > "$work/engine-only.txt"
engine=$(sed -n "$(( (runs + 1) / 2 ))p" "$work/engine-only.txt")

echo "Boot road with nothing to update, fast clock, $runs runs (median):"
echo "  the login scene shows at $end s of game time"
# The median of one column of the results.
median() { cut -d' ' -f"$1" "$work/results.txt" | sort -g | sed -n "$(( (runs + 1) / 2 ))p"; }
figure boot/login_game_seconds "$end"
figure boot/boot_scene_seconds "$(median 1)"
figure boot/road_seconds "$(median 2)"
figure boot/peak_kib "$(median 3)"
figure boot/engine_only_seconds "$engine"
awk -v boot="$(median 1)" -v road="$(median 2)" -v peak="$(median 3)" -v engine="$engine" 'BEGIN {
  printf "  process start -> boot scene first frame   %8.1f ms\n", boot * 1000
  printf "  process start -> login scene first frame  %8.1f ms   (%.2fx a process that starts the engine and quits: %.1f ms)\n", road * 1000, road / engine, engine * 1000
  printf "  peak memory of the whole road             %8.1f MiB\n", peak / 1024
}'
