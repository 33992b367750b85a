#!/usr/bin/env bash
# What a windowed client costs while its screen stands still: the demo runs in a real window on a
# virtual display (Xvfb) at its real frame rate, and the CPU time of each of its threads is read
# from the scheduler's statistics (/proc/PID/task/*/schedstat, nanoseconds on a CPU) over 10 s of
# two still screens, each in a run of its own:
#   loading screen  held by a version server that never answers (the version check waits 30 s
#                   before it gives up, so the screen stands still, with no dialog over it);
#   login scene     reached through the demo's patch, standing still (its sparks still rise).
# Reported as % of one core for the whole process and for its busiest thread.
#   bench/idle_cpu.sh [--screen WxH]      (after ./run build; PRELUDE_BUILD=DIR measures another build)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh

if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a -s "-screen 0 2400x1200x24" "$0" "$@"; fi

build=${PRELUDE_BUILD:-build}
client=$build/apps/prelude/prelude
server=$build/apps/prelude-devserver/prelude-devserver
[ -x "$client" ] && [ -x "$server" ] && [ -d "$build/server" ] || { echo "build first: ./run build" >&2; exit 2; }
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

readonly window_s=10

# Starts the dev server with this config; sets port.
start_server() {
  # A fresh port file: the shell may look before the new server's output has replaced the last
  # run's, which names a server that is gone.
  rm -f "$work/port"
  "$server" --port 0 --config "$1" --static "$build/server" > "$work/port" 2> "$work/server.log" &
  local server_pid=$!
  pids+=("$server_pid")
  for _ in $(seq 200); do grep -q '^[0-9]\+$' "$work/port" 2>/dev/null && break; kill -0 "$server_pid" 2>/dev/null || break; sleep 0.05; done
  port=$(grep -m1 '^[0-9]\+$' "$work/port" || true)
  [ -n "$port" ] || { echo "the dev server did not start:" >&2; cat "$work/server.log" >&2; exit 1; }
  printf '{"urlList": [{"name": "alpha", "versionServerURL": "127.0.0.1:%s/app/"}]}\n' "$port" > "$work/network.json"
}

# Waits (up to 120 s) until the event stream holds a line matching the pattern.
wait_for_event() {
  for _ in $(seq 2400); do
    grep -q -- "$1" "$work/events.jsonl" 2>/dev/null && return 0
    kill -0 "$client_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "the client never showed $1; its last events:" >&2
  tail -5 "$work/events.jsonl" >&2 2>/dev/null || true
  exit 1
}

# "TID NS NAME" for every thread of the client.
thread_times() {
  for t in /proc/"$client_pid"/task/*; do
    [ -r "$t/schedstat" ] || continue
    printf '%s %s %s\n' "${t##*/}" "$(cut -d' ' -f1 "$t/schedstat")" "$(tr ' ' '_' < "$t/comm")"
  done 2>/dev/null
}

# Measures window_s seconds from now: prints "<process %> <busiest thread %> <its name>".
measure() {
  local t0 t1
  thread_times > "$work/before"; t0=$(date +%s.%N)
  sleep "$window_s"
  thread_times > "$work/after"; t1=$(date +%s.%N)
  awk -v t0="$t0" -v t1="$t1" '
    NR == FNR { before[$1] = $2; next }
    { d = $2 - ($1 in before ? before[$1] : 0); total += d; if (d > top) { top = d; name = $3 } }
    END { s = (t1 - t0) * 1e9; printf "%.2f %.2f %s\n", 100 * total / s, 100 * top / s, name }' "$work/before" "$work/after"
}

# One run of the client on the dev server: $1 the config, $2 the event to wait for, $3 seconds to
# settle after it, then the extra options.
run_still() {
  local config=$1 event=$2 settle=$3
  shift 3
  # This runs in a command substitution, a subshell the script's own trap does not reach.
  trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
  rm -rf "$work/data" "$work/events.jsonl"
  start_server "$config"
  "$client" --package "$build/package" --data "$work/data" --window --online --network-setting "$work/network.json" \
    --events "$work/events.jsonl" --max-seconds 300 --quiet "$@" > "$work/client.log" 2>&1 &
  client_pid=$!
  pids+=("$client_pid")
  wait_for_event "$event"
  local reached; reached=$(wc -l < "$work/events.jsonl")
  sleep "$settle"
  measure
  # A dialog or another scene would make it a different screen, one that is not standing still.
  if tail -n +"$((reached + 1))" "$work/events.jsonl" | grep -q '"event":"\(dialog\|scene\)"'; then
    echo "the screen did not stand still while it was measured; its events since $event:" >&2
    tail -n +"$((reached + 1))" "$work/events.jsonl" >&2
    exit 1
  fi
  kill "$client_pid" 2>/dev/null || true
  wait "$client_pid" 2>/dev/null || true
  kill "${pids[0]}" 2>/dev/null || true
  wait "${pids[0]}" 2>/dev/null || true
  pids=()
}

sed 's/"faults": \[\]/"faults": [{"route": "\/version", "kind": "never"}]/' content/demo/devserver.json > "$work/never.json"
grep -q '"kind": "never"' "$work/never.json" || { echo "content/demo/devserver.json has no empty \"faults\" list to fill" >&2; exit 1; }

loading=$(run_still "$work/never.json" '"stage":"version-check"' 2 "$@")
login=$(run_still content/demo/devserver.json '"event":"scene","name":"2_login"' 2 --answer UI_UPDATE_FILE=1 "$@")

screen=1280x720
for ((i = 1; i < $#; ++i)); do [ "${!i}" = --screen ] && j=$((i + 1)) && screen=${!j}; done
for still in loading login; do
  read -r core busiest _ <<< "${!still}"
  figure "idle/$screen/$still/core_pct" "$core"
  figure "idle/$screen/$still/busiest_pct" "$busiest"
done

row() { printf '%-46s %8s %8s  %s\n' "$@"; }
row "still screen at $screen (${window_s} s each)" "% core" "busiest" "thread"
# shellcheck disable=SC2086  # the figures are three words
row "loading screen, version server never answers" $loading
# shellcheck disable=SC2086
row "login scene" $login
