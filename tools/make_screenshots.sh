#!/usr/bin/env bash
# README's screenshots: first headless runs of the demo at 640x360 on the fast clock, against the demo's
# server, each from a fresh data folder: the boot road in English, then the login scene in each language.
# Usage: make_screenshots.sh BUILD_DIR OUT_DIR (./run screenshots writes docs/screenshots; the screenshot
# test writes a folder of its own and compares).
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

# One headless demo run from a fresh data folder: run_demo NAME LOCALE [EXTRA...] leaves its pictures
# in $work/NAME/shots.
run_demo() {
  local name=$1 locale=$2; shift 2
  local code=0
  mkdir -p "$work/$name"
  "$build/apps/prelude/prelude" --package "$build/package" --data "$work/$name/data" --headless --fast --max-seconds 30 \
    --online --network-setting "$work/network.json" --answer UI_UPDATE_FILE=1 --screen 640x360 --language "$locale" \
    --screenshots "$work/$name/shots" "$@" > "$work/$name/client.log" 2>&1 || code=$?
  if [ "$code" -ne 4 ]; then
    echo "make_screenshots: the $name run ended with exit code $code, not at its time limit:" >&2
    tail -n 20 "$work/$name/client.log" >&2
    exit 1
  fi
}

# Copies the pictures of one run under README's names: lines of "README-NAME MOMENT" on stdin.
keep_pictures() {
  local run=$1 name moment picture
  while read -r name moment; do
    picture=$(ls "$work/$run/shots" | grep -- "-$moment.png$" | head -n1 || true)
    if [ -z "$picture" ]; then
      echo "make_screenshots: the $run run took no picture '$moment' (for $name.png)" >&2
      exit 1
    fi
    cp "$work/$run/shots/$picture" "$out/$name.png"
  done
}

mkdir -p "$out"
run_demo road en_US
keep_pictures road <<'LIST'
splash-logo splash-logo
splash-tips splash-tips
first-run-installation status-UI_UPDATE_INIT_LOCAL
update-confirmation dialog-UI_UPDATE_FILE
login game-login
LIST

# The login scene and its login dialog in each language the demo game speaks.
while read -r suffix locale; do
  run_demo "$suffix" "$locale" --press 'UI Root/LoginPanel/LoginButton@12'
  printf 'login-%s game-login\nlogin-dialog-%s dialog-DEMO_LOGIN_ANSWER\n' "$suffix" "$suffix" | keep_pictures "$suffix"
done <<'LANGUAGES'
en en_US
ko ko_KR
ja ja_JP
zh-hans zh_CN
zh-hant zh_TW
LANGUAGES
echo "Screenshots written to $out"
