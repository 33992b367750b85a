#!/usr/bin/env bash
# README's screenshots: a first headless run of the demo at 640x360 in English on the fast clock, against the
# demo's server, from a fresh data folder. Usage: make_screenshots.sh BUILD_DIR OUT_DIR
# (./run screenshots writes docs/screenshots; the screenshot test writes a folder of its own and
# compares).
set -euo pipefail
build=$1 out=$2
work=$(mktemp -d)
server_pid=""
trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT

source_dir=$(cd "$(dirname "$0")/.." && pwd)
"$build/apps/prelude-devserver/prelude-devserver" --port 0 --config "$source_dir/content/demo/devserver.json" \
  --static "$build/server" --log "$work/requests.jsonl" > "$work/port" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
printf '{"urlList": [{"name": "alpha", "versionServerURL": "127.0.0.1:%s/app/"}]}\n' "$(head -n1 "$work/port")" > "$work/network.json"

code=0
"$build/apps/prelude/prelude" --package "$build/package" --data "$work/data" --headless --fast --max-seconds 30 --online \
  --network-setting "$work/network.json" --answer UI_UPDATE_FILE=1 --screen 640x360 --language en_US \
  --screenshots "$work/shots" \
  > "$work/client.log" 2>&1 || code=$?
if [ "$code" -ne 4 ]; then
  echo "make_screenshots: the demo run ended with exit code $code, not at its time limit:" >&2
  tail -n 20 "$work/client.log" >&2
  exit 1
fi

# README's name for each picture, and the moment of the run it shows.
mkdir -p "$out"
while read -r name moment; do
  picture=$(ls "$work/shots" | grep -- "-$moment.png$" | head -n1 || true)
  if [ -z "$picture" ]; then
    echo "make_screenshots: the run took no picture '$moment' (for $name.png)" >&2
    exit 1
  fi
  cp "$work/shots/$picture" "$out/$name.png"
done <<'LIST'
splash-logo splash-logo
splash-tips splash-tips
first-run-installation status-UI_UPDATE_INIT_LOCAL
update-confirmation dialog-UI_UPDATE_FILE
login game-login
LIST
echo "Screenshots written to $out"
