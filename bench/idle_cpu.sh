#!/usr/bin/env bash
# What a windowed client costs while its screen stands still: the demo runs in a real window on a
# virtual display (Xvfb) at its real frame rate, and the process's CPU time is read from /proc over
# two still stretches, the splash logo and the loading screen. Reported as % of one core, beside
# the same run's busiest stretch (its first second: loading the package, drawing the first frames).
#   bench/idle_cpu.sh [--screen WxH]      (after ./run build; PRELUDE_BUILD=DIR measures another build)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ]; then exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"; fi

build=${PRELUDE_BUILD:-build}
client=$build/apps/prelude/prelude
[ -x "$client" ] || { echo "build first: ./run build" >&2; exit 2; }
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

"$client" --package "$build/package" --data "$data" --window --max-seconds 30 --quiet "$@" >/dev/null 2>&1 &
pid=$!

hz=$(getconf CLK_TCK)
# utime + stime of the process, in clock ticks.
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
now() { date +%s.%N; }
start=$(now)
at() { while awk -v n="$(now)" -v s="$start" -v t="$1" 'BEGIN { exit !(n - s < t) }'; do sleep 0.05; done; }
# % of a core between two moments of the run (seconds after its start).
share() {
  at "$1"; local t0 c0; t0=$(now); c0=$(ticks)
  at "$2"; local t1 c1; t1=$(now); c1=$(ticks)
  awk -v c="$((c1 - c0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" 'BEGIN { printf "%.2f", 100 * c / hz / (t1 - t0) }'
}

first=$(share 0 1)
splash=$(share 1.5 3.5)    # the logo shows from about 0.5 s to 3.5 s
loading=$(share 9 19)      # the loading screen from about 7 s on
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true

printf '%-40s %8s\n' "stretch" "% core"
printf '%-40s %8s\n' "first second (busy)" "$first"
printf '%-40s %8s\n' "splash logo, still (1.5-3.5 s)" "$splash"
printf '%-40s %8s\n' "loading screen, still (9-19 s)" "$loading"
