#!/usr/bin/env bash
# The patch's download on the real clock (60 frames a second), for sets of bundles of random text
# served on the loopback by prelude-devserver or nginx: 100 of about 2 MB, 500 / 2,000 / 4,000 /
# 20,000 of about 20 KB (the scaling series), and a slow link, nginx sending each connection at
# most 1.5 MB/s, with 4 bundles of 6 MB (nginx sends the first second's worth of a response at
# once, so smaller bundles would not feel the limit).
# prelude-devserver answers the version check in every run and names the content server.
#   - Time from the confirmed size to the patched road, beside `curl --parallel --parallel-max 4`
#     (with --parallel-immediate, four connections from the start, as the four workers)
#     fetching the same files (the bundles version 2 changes) from the same server and doing what
#     the client does with each: its SHA-256 and a flush to the disk; and beside the design's
#     bound: four workers, each waiting a frame before its request and then looking at it every
#     0.1 s (n x (0.1 s + 1 frame) / 4; the polls alone are n x 0.1 s / 4); on the slow link, the
#     bytes over four connections at the rate (size / (4 x 1.5 MB/s)).
#   - The client's peak memory (/usr/bin/time -v) during the patch, beside the same road started
#     again with nothing left to download, and the bound: that plus the bundles in flight (each
#     worker holds one bundle it fetches and one it writes, at most the largest bundle fetched).
#   - The client's frame times (--frame-times) while the four workers download: the frames' own
#     work beside that of the frames of the road with nothing to download, and beside the frame
#     budget at 60 fps.
#   - The main thread's CPU time per bundle (its scheduler statistics from the confirmed size to
#     the patched road) and the bytes the client wrote to the disk per byte of bundle.
#   bench/patch_download.sh [SET...]   (after ./run build; PRELUDE_BUILD=DIR measures another build;
#                                      a SET is COUNTxSIZE:SERVER, e.g. 2000x20KB:nginx)
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh

build=${PRELUDE_BUILD:-build}
client=$build/apps/prelude/prelude
for tool in "$client" "$build/apps/prelude-bundle/prelude-bundle" "$build/apps/prelude-devserver/prelude-devserver"; do
  [ -x "$tool" ] || { echo "build first: ./run build" >&2; exit 2; }
done
nginx_binary=$(PATH="$PATH:/usr/sbin" command -v nginx) || { echo "nginx is missing: ./run setup installs it" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian package time)" >&2; exit 2; }
work=$(mktemp -d)
server_pid=""
nginx_pid=""
cleanup() {
  stop_servers
  rm -rf "$work"
}
trap cleanup EXIT

now() { date +%s.%N; }
minus() { awk -v a="$1" -v b="$2" 'BEGIN { print a - b }'; }

# Builds version 1 (the demo's) and version 2 (the demo's and COUNT bundles of about BYTES each,
# of random text that does not compress away) into $work/<name>.
make_content() {
  local name=$1 count=$2 bytes=$3 dir=$work/$1
  mkdir -p "$dir"
  cp -r content/demo "$dir/src"
  printf 'version 1\nfiles package\ninclude common.bundles\n' > "$dir/src/b1.bundles"
  { printf 'version 2\nfiles package\ninclude common.bundles\n'
    for i in $(seq -w 1 "$count"); do printf 'bundle bench.b%s\n  text t extra/%s.txt\n' "$i" "$i"; done; } > "$dir/src/b2.bundles"
  random_texts "$dir/src/extra" "$count" "$bytes"
  for v in 1 2; do
    "$build/apps/prelude-bundle/prelude-bundle" build "$dir/src/b$v.bundles" --out "$dir/v$v" --server "$dir/server" --quiet > /dev/null
  done
  rm -rf "$dir/src"
}

# nginx as this user on a free loopback port serving FOLDER, with LINES in its server block;
# sets nginx_port. A port another process takes first makes it try another.
start_nginx() {
  local folder=$1 lines=$2 run=$work/nginx
  rm -rf "$run"; mkdir -p "$run/temp"
  local user=""
  # A master started by root hands its workers to "nobody", who cannot read a private folder.
  [ "$(id -u)" -eq 0 ] && user="user $(id -un);"
  for _ in $(seq 10); do
    nginx_port=$((20000 + RANDOM % 40000))
    cat > "$run/nginx.conf" <<CONF
daemon off; worker_processes 1; $user
pid "$run/nginx.pid"; error_log "$run/error.log" warn;
events { worker_connections 256; }
http {
  default_type application/octet-stream; sendfile on; access_log off;
  client_body_temp_path "$run/temp/body"; proxy_temp_path "$run/temp/proxy"; fastcgi_temp_path "$run/temp/fastcgi";
  uwsgi_temp_path "$run/temp/uwsgi"; scgi_temp_path "$run/temp/scgi";
  server { listen 127.0.0.1:$nginx_port; root "$folder"; $lines }
}
CONF
    rm -f "$run/nginx.pid"
    "$nginx_binary" -p "$run" -c "$run/nginx.conf" -e "$run/error.log" &
    nginx_pid=$!
    # The pid file is written once the port is held.
    for _ in $(seq 200); do [ -s "$run/nginx.pid" ] || ! kill -0 "$nginx_pid" 2>/dev/null && break; sleep 0.02; done
    if [ -s "$run/nginx.pid" ] && kill -0 "$nginx_pid" 2>/dev/null; then return 0; fi
    wait "$nginx_pid" 2>/dev/null || true
    nginx_pid=""
    grep -q "Address already in use" "$run/error.log" || break
  done
  echo "nginx did not start:" >&2; cat "$run/error.log" >&2; exit 1
}

# The version server, naming CONTENT (host:port) as the content server; sets network.
start_version_server() {
  local dir=$1 content=$2
  printf '{"version": {"error_code": "ok", "server_status": "normal", "resources_version": "2", "adrs_list": {"cdn_android": "%s"}}}\n' \
    "$content" > "$dir/server.json"
  # A fresh port file: the previous run's would name a server that is gone.
  rm -f "$dir/port"
  "$build/apps/prelude-devserver/prelude-devserver" --port 0 --config "$dir/server.json" --static "$dir/server" > "$dir/port" 2> "$dir/server.err" &
  server_pid=$!
  for _ in $(seq 200); do grep -q '^[0-9]\+$' "$dir/port" 2>/dev/null && break; kill -0 "$server_pid" 2>/dev/null || break; sleep 0.05; done
  server_port=$(grep -m1 '^[0-9]\+$' "$dir/port" || true)
  if [ -z "$server_port" ]; then
    echo "the version server did not start:" >&2
    cat "$dir/server.err" >&2 || true
    exit 1
  fi
  printf '{"urlList": [{"name": "alpha", "versionServerURL": "127.0.0.1:%s/app/"}]}\n' "$server_port" > "$dir/network.json"
}

stop_servers() {
  for pid in "$server_pid" "$nginx_pid"; do
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  server_pid=""; nginx_pid=""
}

# Game time of the first boot event of a stage; on the real clock it is the wall time of the run.
stage_time() { grep -m1 "\"stage\":\"$2\"" "$1" | sed 's/.*"t":\([0-9.]*\).*/\1/'; }

# The main thread's time on the CPU (ns, its scheduler statistics) and the bytes the process has
# written to the disk: "<ns> <bytes>".
main_thread_and_writes() {
  local ns bytes
  ns=$(cut -d' ' -f1 "/proc/$1/schedstat" 2>/dev/null || echo 0)
  bytes=$(awk '/^write_bytes:/ { print $2 }' "/proc/$1/io" 2>/dev/null || echo 0)
  echo "$ns ${bytes:-0}"
}

# Runs the client on the real clock until the road is patched, under /usr/bin/time, into RUN
# (events, frame times, memory, and in usage.txt the main thread's CPU time and the bytes written
# when the download starts and when the road is patched); the data folder is DIR/data, kept
# between runs.
run_client() {
  local dir=$1 run=$2
  rm -rf "$run"; mkdir -p "$run"
  /usr/bin/time -v -o "$run/memory.txt" "$client" --package "$dir/v1/package" --data "$dir/data" --headless --online --quiet \
    --max-seconds 1800 --network-setting "$dir/network.json" --answer UI_UPDATE_FILE=1 --events "$run/events.jsonl" \
    --frame-times "$run/frames.txt" > "$run/client.txt" 2>&1 &
  local timer=$! child="" started=""
  while kill -0 "$timer" 2>/dev/null && ! grep -q '"stage":"patched"' "$run/events.jsonl" 2>/dev/null; do
    [ -n "$child" ] || child=$(ps -o pid= --ppid "$timer" | tr -d ' ' || true)
    if [ -z "$started" ] && [ -n "$child" ] && grep -q '"stage":"download"' "$run/events.jsonl" 2>/dev/null; then
      started=$(main_thread_and_writes "$child")
    fi
    sleep 0.05
  done
  # The road stays at the gate once patched: the client (the timer's child) is stopped then.
  [ -n "$child" ] || child=$(ps -o pid= --ppid "$timer" | tr -d ' ' || true)
  if [ -n "$child" ]; then
    echo "${started:-0 0} $(main_thread_and_writes "$child")" > "$run/usage.txt"
    kill "$child" 2>/dev/null || true
  fi
  wait "$timer" 2>/dev/null || true
  if ! grep -q '"stage":"patched"' "$run/events.jsonl" 2>/dev/null; then
    echo "$run: the road did not reach the patched stage; the client's output, last events and end:" >&2
    tail -20 "$run/client.txt" "$run/events.jsonl" >&2 || true
    head -n1 "$run/memory.txt" >&2 || true
    exit 1
  fi
}

peak_mb() { awk -F: '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$1/memory.txt"; }

# p50, p99 and max of the frames' own work (ms) with game time in [FROM, TO].
frame_work() {
  awk -v from="$2" -v to="$3" '$2 >= from && $2 <= to { print $4 }' "$1/frames.txt" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR == 0) { print "0 0 0 0"; exit }
      printf "%d %.2f %.2f %.2f\n", NR, v[int((NR - 1) * 0.5) + 1], v[int((NR - 1) * 0.99) + 1], v[NR] }'
}

# One patch of DIR's content from SERVER (devserver or nginx), nginx with LINES; prints a row of
# each table into $work/<table>.txt.
measure() {
  local label=$1 dir=$2 server=$3 lines=${4:-}
  rm -rf "$dir/data" "$dir/curl"
  local content
  if [ "$server" = nginx ]; then
    start_nginx "$dir/server" "$lines"
    content="127.0.0.1:$nginx_port"
    start_version_server "$dir" "$content"
  else
    start_version_server "$dir" "127.0.0.1:\${port}"
    content="127.0.0.1:$server_port"
  fi
  run_client "$dir" "$dir/patch"
  run_client "$dir" "$dir/again"
  local began ended
  began=$(stage_time "$dir/patch/events.jsonl" download)
  ended=$(stage_time "$dir/patch/events.jsonl" patched)
  [ -n "$began" ] || { echo "$label: nothing was downloaded" >&2; exit 1; }
  # What the patch has to fetch: the bundles of version 2 that version 1 does not have as they are.
  local names=() bytes count
  mapfile -t names < <(cd "$dir/server/android" && comm -13 <(cd 1/bundle_1 && md5sum -- * | sort) <(cd 2/bundle_1 && md5sum -- * | sort) |
                       sed 's/^[0-9a-f]*  //' | grep -vx assetHashSnapshot)
  bytes=$(cd "$dir/server/android/2/bundle_1" && du -cb --apparent-size -- "${names[@]}" | tail -n1 | cut -f1)
  count=$(grep -m1 '"stage":"download"' "$dir/patch/events.jsonl" | sed 's/.*"bundles":\([0-9]*\).*/\1/')
  [ "$count" -eq "${#names[@]}" ] || { echo "$label: the client fetched $count bundles, version 2 changes ${#names[@]}" >&2; exit 1; }
  mkdir -p "$dir/curl"
  for n in "${names[@]}"; do printf 'url = "http://%s/android/2/bundle_1/%s"\noutput = "%s/curl/%s"\n' "$content" "$n" "$dir" "$n"; done > "$dir/curl.cfg"
  local t0 t1
  t0=$(now)
  curl --no-progress-meter --show-error --fail --parallel --parallel-immediate --parallel-max 4 -K "$dir/curl.cfg"
  # What the client does with each bundle it fetches: its SHA-256, and a flush to the disk.
  (cd "$dir/curl" && printf '%s\0' "${names[@]}" | xargs -0 -P 4 -n 64 sh -c 'sha256sum "$@" > /dev/null && sync -d "$@"' hash-and-flush)
  t1=$(now)
  stop_servers
  local key="patch/${label// //}"
  local seconds curl_seconds bound polls
  seconds=$(minus "$ended" "$began")
  curl_seconds=$(minus "$t1" "$t0")
  if [ -n "$lines" ]; then
    bound=$(awk -v b="$bytes" 'BEGIN { print b / (4 * 1.5 * 1048576) }'); polls=$bound
  else
    bound=$(awk -v n="$count" 'BEGIN { print n * (0.1 + 1 / 60) / 4 }')
    polls=$(awk -v n="$count" 'BEGIN { print n * 0.1 / 4 }')
  fi
  figure "$key/bundles" "$count"; figure "$key/bundle_bytes" "$bytes"; figure "$key/seconds" "$seconds"
  figure "$key/curl_seconds" "$curl_seconds"; figure "$key/bound_seconds" "$bound"; figure "$key/polls_seconds" "$polls"
  awk -v label="$label" -v n="$count" -v bytes="$bytes" -v c="$seconds" -v k="$curl_seconds" -v bound="$bound" 'BEGIN {
    printf "%-24s %5d bundles %6.1f MB   prelude %7.2f s   curl x4 + sha256 + flush %6.2f s   bound %6.2f s   prelude/curl %6.2f   prelude/bound %5.3f\n",
           label, n, bytes / 1048576, c, k, bound, c / k, c / bound }' >> "$work/time.txt"
  local usage=() main_ns written
  read -r -a usage < "$dir/patch/usage.txt"
  main_ns=$(( usage[2] - usage[0] )); written=$(( usage[3] - usage[1] ))
  figure "$key/main_ms_per_bundle" "$(awk -v ns="$main_ns" -v n="$count" 'BEGIN { print ns / 1e6 / n }')"
  figure "$key/written_bytes" "$written"
  awk -v label="$label" -v n="$count" -v bytes="$bytes" -v ns="$main_ns" -v written="$written" 'BEGIN {
    printf "%-24s main thread %8.3f ms a bundle   written %8.1f MB for %7.1f MB of bundles: %5.2fx\n",
           label, ns / 1e6 / n, written / 1048576, bytes / 1048576, written / bytes }' >> "$work/usage.txt"
  # The bundles in flight: each worker holds the one it fetches and the one it writes.
  local largest peak idle_peak memory_bound
  largest=$(cd "$dir/server/android/2/bundle_1" && stat -c %s -- "${names[@]}" | sort -n | tail -n1)
  peak=$(peak_mb "$dir/patch"); idle_peak=$(peak_mb "$dir/again")
  memory_bound=$(awk -v a="$idle_peak" -v flight="$largest" 'BEGIN { print a + 2 * 4 * flight / 1048576 }')
  figure "$key/peak_mb" "$peak"; figure "$key/idle_peak_mb" "$idle_peak"; figure "$key/bound_peak_mb" "$memory_bound"
  awk -v label="$label" -v p="$peak" -v a="$idle_peak" -v bound="$memory_bound" 'BEGIN {
    printf "%-24s peak %6.1f MB   nothing to download %6.1f MB   patch/that %5.2f   bound %6.1f MB   peak/bound %5.2f\n",
           label, p, a, p / a, bound, p / bound }' >> "$work/memory.txt"
  local during idle
  read -r -a during <<< "$(frame_work "$dir/patch" "$began" "$ended")"
  read -r -a idle <<< "$(frame_work "$dir/again" 0 1e9)"
  figure "$key/frame_p50_ms" "${during[1]}"; figure "$key/frame_p99_ms" "${during[2]}"; figure "$key/frame_max_ms" "${during[3]}"
  figure "$key/idle_frame_p99_ms" "${idle[2]}"
  awk -v label="$label" -v n="${during[0]}" -v p50="${during[1]}" -v p99="${during[2]}" -v max="${during[3]}" \
      -v i50="${idle[1]}" -v i99="${idle[2]}" 'BEGIN {
    printf "%-24s %6d frames: work p50 %6.2f ms  p99 %6.2f ms  max %6.2f ms   nothing to download p50 %5.2f p99 %5.2f ms   p99/that %5.2f   p99/16.7 ms %5.3f\n",
           label, n, p50, p99, max, i50, i99, (i99 > 0 ? p99 / i99 : 0), p99 / (1000 / 60) }' >> "$work/frames.txt"
}

# A set is COUNTxSIZE (SIZE in KB or MB) on a server: devserver, nginx, or nginx-slow (1.5 MB/s a
# connection); the arguments name the sets to measure, in order.
sets=("$@")
# By default: both servers, the scaling series (500, 2,000, 20,000; the last takes ten minutes), 4,000
# for the bytes written, and the slow link.
[ ${#sets[@]} -gt 0 ] || sets=(100x2MB:devserver 100x2MB:nginx 500x20KB:nginx 2000x20KB:devserver 2000x20KB:nginx 4000x20KB:nginx
  20000x20KB:nginx 4x6MB:nginx-slow)
made=""
for set in "${sets[@]}"; do
  name=${set%%:*} server=${set#*:}
  count=${name%%x*} size=${name#*x}
  case $size in *KB) bytes=$(( ${size%KB} * 1024 )) ;; *MB) bytes=$(( ${size%MB} * 1024 * 1024 )) ;;
    *) echo "$set: a set is COUNTxSIZE[KB|MB]:SERVER" >&2; exit 2 ;; esac
  if [ "$made" != "$name" ]; then
    [ -n "$made" ] && rm -rf "${work:?}/$made"
    make_content "$name" "$count" "$bytes"
    made=$name
  fi
  case $server in
    devserver|nginx) measure "$name $server" "$work/$name" "$server" ;;
    nginx-slow) measure "$name nginx-slow" "$work/$name" nginx "limit_rate 1536k;" ;;
    *) echo "$set: the server is devserver, nginx or nginx-slow" >&2; exit 2 ;;
  esac
done

echo "Patch download on the loopback, real clock at 60 fps (bound: n x (0.1 s + 1 frame) / 4; on the slow link size / (4 x 1.5 MB/s)):"
cat "$work/time.txt"
echo "Main-thread CPU per bundle and bytes written per byte of bundle:"
cat "$work/usage.txt"
echo "Peak memory of the client (bound: the road with nothing to download + the bundles in flight, 2 a worker):"
cat "$work/memory.txt"
echo "Frame times while the four workers download (own work of each frame, 16.7 ms a frame at 60 fps):"
cat "$work/frames.txt"
echo "Goals:"
goal() { printf '  %-58s %s\n' "$1" "$2"; }
row() { grep -m1 -F "$1 " "$2" || true; }
if r=$(row "2000x20KB nginx" "$work/time.txt") && [ -n "$r" ]; then
  goal "2,000 x 20 KB patch within 1.05x of the design bound" "$(echo "$r" | sed -E 's/.*prelude +([0-9.]+ s).*bound +([0-9.]+ s).*prelude\/bound +([0-9.]+)/\1 against \2: \3x/')"
fi
for n in 4000 20000; do
  if r=$(row "${n}x20KB nginx" "$work/frames.txt") && [ -n "$r" ]; then
    goal "p99 main-thread work per frame under 2 ms, $n bundles" "$(echo "$r" | sed -E 's/.*work p50 +[0-9.]+ ms +p99 +([0-9.]+ ms) +max.*nothing to download p50 +[0-9.]+ p99 +([0-9.]+ ms).*/\1 (nothing to download: \2)/')"
  fi
done
if r=$(row "4000x20KB nginx" "$work/usage.txt") && [ -n "$r" ]; then
  goal "bytes written at most 2x the bundle bytes, 4,000 bundles" "$(echo "$r" | sed -E 's/.*written +([0-9.]+ MB) for +([0-9.]+ MB) of bundles: +([0-9.]+x)/\1 for \2: \3/')"
fi
cpu=$(grep -E '^[0-9]+x20KB nginx ' "$work/usage.txt" | awk '{ print $1, $5 }' || true)
if [ "$(echo "$cpu" | grep -c .)" -ge 2 ]; then
  goal "main-thread CPU per bundle flat within 1.5x" "$(echo "$cpu" | awk '{ ms[NR] = $2; printf "%s %.3f ms  ", $1, $2 } END { lo = ms[1]; hi = ms[1]; for (i in ms) { if (ms[i] < lo) lo = ms[i]; if (ms[i] > hi) hi = ms[i] } printf "(largest/smallest %.2fx)", hi / lo }')"
fi
