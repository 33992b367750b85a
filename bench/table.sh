#!/usr/bin/env bash
# README's benchmark table from the figures of one run (bench/all.sh keeps them): the goals, each
# beside its figure and the same run's baseline, then every benchmark beside its baseline. Prints
# both and, given README, writes them between its two marker comments.
#   bench/table.sh FIGURES [README]
set -euo pipefail

figures=${1:?bench/table.sh FIGURES [README]}
readme=${2:-}
declare -A F
while IFS=$'\t' read -r key value; do F[$key]=$value; done < "$figures"

readonly none="not measured"

# The raw figure, or nothing.
v() { echo "${F[$1]:-}"; }

# A time in seconds with three significant digits in the unit that suits it; "–" for none.
seconds() {
  [ -n "$1" ] || { echo "–"; return; }
  awk -v s="$1" 'BEGIN {
    a = s < 0 ? -s : s
    if (a >= 1) printf "%.3g s", s; else if (a >= 1e-3) printf "%.3g ms", s * 1e3
    else if (a >= 1e-6) printf "%.3g µs", s * 1e6; else printf "%.3g ns", s * 1e9 }'
}
# A factor with two decimals, or two significant digits below 0.1; "–" for none.
times() { [ -n "$1" ] && awk -v x="$1" 'BEGIN { printf (x < 0.1 ? "%.2g×" : "%.2f×"), x }' || echo "–"; }
# A count with its thousands grouped: 20,000.
grouped() { echo "$1" | sed -E ':a; s/([0-9])([0-9]{3})($|,)/\1,\2\3/; ta'; }
# A set's name as a reader writes it: 2000x20KB is "2,000 × 20 KB".
set_name() { local n=${1%%x*} size=${1#*x}; echo "$(grouped "$n") × ${size%[KM]B} ${size: -2}"; }
# A over B, or nothing when either is missing.
over() { [ -n "$1" ] && [ -n "$2" ] && awk -v a="$1" -v b="$2" 'BEGIN { if (b != 0) print a / b }' || true; }
# A number with SIGNIFICANT digits (default 3); "–" for none.
num() { [ -n "$1" ] && awk -v x="$1" -v d="${2:-3}" 'BEGIN { printf "%." d "g", x }' || echo "–"; }

# Joins its arguments with " / ".
joined() { local IFS=$'\x1f'; local all="$*"; echo "${all//$'\x1f'/ / }"; }

# The time of each benchmark named, its baseline's (the counter baseline_us of Compare.h) and
# their ratio, or the floor's time (the counter floor_ratio of AgainstFloor.h).
# A benchmark that stopped with an error (a still frame that drew, say) shows the error instead.
times_of() {
  local out=() k
  for k; do
    if [ "$(v "$k#error_occurred")" = true ]; then out+=("failed: $(v "$k#error_message")"); else out+=("$(seconds "$(v "$k")")"); fi
  done
  joined "${out[@]}"
}
baselines_of() { local out=() k b; for k; do b=$(v "$k#baseline_us"); out+=("$(seconds "$([ -n "$b" ] && awk -v b="$b" 'BEGIN { print b / 1e6 }')")"); done; joined "${out[@]}"; }
ratios_of() { local out=() k; for k; do out+=("$(times "$(v "$k#${counter:-ratio}")")"); done; joined "${out[@]}"; }
floors_of() { local out=() k; for k; do out+=("$(seconds "$(over "$(v "$k")" "$(v "$k#floor_ratio")")")"); done; joined "${out[@]}"; }

row() { printf '| %s | %s | %s |\n' "$1" "$2" "$3"; }

# A benchmark timed alternately with its baseline: WHAT, AGAINST, the benchmarks of the series.
compared() {
  local what=$1 against=$2
  shift 2
  row "$what ($(times_of "$@"))" "$against ($(baselines_of "$@"))" "$(ratios_of "$@")"
}
# A frame timed alternately with the floor of any software frame of its size.
floored() {
  local what=$1 against=$2
  shift 2
  row "$what ($(times_of "$@"))" "$against ($(floors_of "$@"))" "$(counter=floor_ratio ratios_of "$@")"
}
# Benchmarks and their baselines run one after the other in one program: WHAT, AGAINST, then
# "WORK BASELINE" pairs.
paired() {
  local what=$1 against=$2 pair a b work=() base=() ratio=()
  shift 2
  for pair; do
    read -r a b <<< "$pair"
    work+=("$(seconds "$(v "$a")")"); base+=("$(seconds "$(v "$b")")"); ratio+=("$(times "$(over "$(v "$a")" "$(v "$b")")")")
  done
  row "$what ($(joined "${work[@]}"))" "$against ($(joined "${base[@]}"))" "$(joined "${ratio[@]}")"
}

# "yes", "no" or not measured: whether VALUE OP LIMIT holds (OP one of <= <).
met() {
  [ -n "$1" ] || { echo "$none"; return; }
  awk -v x="$1" -v op="$2" -v limit="$3" 'BEGIN { ok = op == "<" ? x < limit : x <= limit; print ok ? "yes" : "**no**" }'
}
goal() { printf '| %s | %s | %s | %s |\n' "$1" "$2" "$3" "$4"; }

# The patch figures of one set: patch/COUNTxSIZE/SERVER/NAME.
p() { v "patch/$1/$2"; }
mb() { [ -n "$1" ] && awk -v b="$1" 'BEGIN { printf "%.1f MB", b / 1048576 }' || echo "–"; }

goals() {
  echo "| goal | this run | same-run baseline | met |"
  echo "|---|---|---|---|"
  local s=2000x20KB/nginx
  goal "the patch of 2,000 × 20 KB within 1.05× of the design bound" \
    "$(seconds "$(p $s seconds)"): $(times "$(over "$(p $s seconds)" "$(p $s bound_seconds)")") the bound" \
    "the bound n × (0.1 s + 1 frame) ÷ 4 = $(seconds "$(p $s bound_seconds)"); curl ×4 with SHA-256 and a flush per file $(seconds "$(p $s curl_seconds)")" \
    "$(met "$(over "$(p $s seconds)" "$(p $s bound_seconds)")" "<=" 1.05)"
  local counts=() cpu=() n lo="" hi=""
  for n in 500 2000 4000 20000; do
    local c; c=$(p "${n}x20KB/nginx" main_ms_per_bundle)
    [ -n "$c" ] || continue
    counts+=("$(grouped "$n")"); cpu+=("$(num "$c") ms")
    lo=$(awk -v a="${lo:-$c}" -v b="$c" 'BEGIN { print (a < b ? a : b) }'); hi=$(awk -v a="${hi:-$c}" -v b="$c" 'BEGIN { print (a > b ? a : b) }')
  done
  local spread=""; [ -n "$lo" ] && spread=$(over "$hi" "$lo")
  local flat; flat=$(met "$spread" "<=" 1.5)
  [ -n "$(p 20000x20KB/nginx main_ms_per_bundle)" ] || flat="$none at 20,000"
  goal "main-thread CPU per patched bundle flat within 1.5× from 500 to 20,000 bundles" \
    "$(joined "${cpu[@]:-–}") at $(joined "${counts[@]:-–}") bundles" "itself at the other counts: largest ÷ smallest $(times "$spread")" "$flat"
  for n in 4000 20000; do
    s=${n}x20KB/nginx
    local frames="–" idle="the 16.7 ms frame"
    if [ -n "$(p $s frame_p99_ms)" ]; then
      frames="p99 $(num "$(p $s frame_p99_ms)") ms (p50 $(num "$(p $s frame_p50_ms)"), max $(num "$(p $s frame_max_ms)"))"
      idle+="; the road with nothing to download p99 $(num "$(p $s idle_frame_p99_ms)") ms"
    fi
    goal "p99 main-thread work per frame under 2 ms, patch of $(grouped $n) bundles" "$frames" "$idle" "$(met "$(p $s frame_p99_ms)" "<" 2)"
  done
  s=4000x20KB/nginx
  goal "bytes written at most 2× the bundle bytes, patch of 4,000 bundles" \
    "$(mb "$(p $s written_bytes)"): $(times "$(over "$(p $s written_bytes)" "$(p $s bundle_bytes)")")" "the bundles fetched, $(mb "$(p $s bundle_bytes)")" \
    "$(met "$(over "$(p $s written_bytes)" "$(p $s bundle_bytes)")" "<=" 2)"
  local i=install/2000x20KB
  goal "first-run installation of 2,000 × 20 KB within 1.1× of the design bound" \
    "$(seconds "$(v $i/seconds)"): $(times "$(over "$(v $i/seconds)" "$(v $i/bound_seconds)")") the bound" \
    "the bound n ÷ 10 frames = $(seconds "$(v $i/bound_seconds)"); \`cp -r\` with SHA-256 and a flush per file $(seconds "$(v $i/cp_seconds)")" \
    "$(met "$(over "$(v $i/seconds)" "$(v $i/bound_seconds)")" "<=" 1.1)"
  i=install/100x2MB
  goal "no frame over 4 ms of main-thread work while 2 MB files install" \
    "max $(num "$(v $i/frame_max_ms)") ms (p99 $(num "$(v $i/frame_p99_ms)"))" "the 4 ms of the goal" "$(met "$(v $i/frame_max_ms)" "<=" 4)"
  local k=bench_login_scene/BM_LoginSceneRedraw/w:2400/h:1080/threads k1 kn
  k1=$k:1 kn=$k:4
  goal "the login scene's full redraw at 2400 × 1080 under 6 ms" \
    "one thread $(seconds "$(v $k1)"); the stage on $(v "$kn#draw_threads") threads $(seconds "$(v $kn)")" \
    "filling the framebuffer and copying a picture into it, one thread: $(floors_of $k1 $kn)" "$(met "$(v $kn)" "<" 0.006)"
  k=bench_bloom/BM_BloomBands/w:2400/h:1080/threads:1 kn=bench_bloom/BM_BloomBands/w:2400/h:1080/threads:4
  goal "bloom at 2400 × 1080 (the stage's float picture taken in bands as the camera draws it, each band's clearing included; 5 iterations) under 2.5 ms" \
    "one thread $(seconds "$(v $k)"); $(v "$kn#draw_threads") threads $(seconds "$(v $kn)")" \
    "the same fused passes' memory traffic, on as many threads: $(baselines_of $k $kn)" "$(met "$(v $kn)" "<" 0.0025)"
  local still
  for still in LoadingStillFrames LoginStillFrames; do
    local result; result=$(v "test/$still")
    goal "100 still frames of the ${still%StillFrames} $([ "$still" = LoadingStillFrames ] && echo screen || echo scene) allocate nothing" \
      "the test \`$still\` ${result:-was not run}" "nothing changed, so nothing to do" \
      "$([ "$result" = passed ] && echo yes || { [ -n "$result" ] && echo "**no**" || echo "$none"; })"
  done
}

# The rows of the patch at every set measured, one figure of each set per row.
patch_rows() {
  local sets=() s
  mapfile -t sets < <(printf '%s\n' "${!F[@]}" | sed -n 's|^patch/\([^/]*/[^/]*\)/seconds$|\1|p' |
    sort -t/ -k1,1 -k2,2 | awk -F'[x/]' '{ print ($2 ~ /MB/ ? 0 : 1), $1 + 0, $0 }' | sort -k1,1n -k2,2n | cut -d' ' -f3)
  for s in "${sets[@]}"; do
    local server=${s#*/}
    local what="the patch of $(set_name "${s%%/*}") bundles"
    if [ "$server" = nginx-slow ]; then
      row "$what from nginx at \`limit_rate\` 1.5 MB/s per connection ($(seconds "$(p "$s" seconds)"))" \
        "the bytes over four connections at that rate ($(seconds "$(p "$s" bound_seconds)")); curl ×4 through the same limit, each file then hashed and flushed ($(seconds "$(p "$s" curl_seconds)"))" \
        "$(times "$(over "$(p "$s" seconds)" "$(p "$s" bound_seconds)")") the bound; $(times "$(over "$(p "$s" seconds)" "$(p "$s" curl_seconds)")") curl"
    else
      row "$what from $server on loopback, real clock at 60 fps (\`bench/patch_download.sh\`: $(seconds "$(p "$s" seconds)"))" \
        "the design's bound, four workers each waiting a frame and then polling every 0.1 s, n × (0.1 s + 1 frame) ÷ 4 ($(seconds "$(p "$s" bound_seconds)")); the polls alone, n × 0.1 s ÷ 4 ($(seconds "$(p "$s" polls_seconds)")); \`curl --parallel-max 4\` of the same files, each then hashed and flushed ($(seconds "$(p "$s" curl_seconds)"))" \
        "$(times "$(over "$(p "$s" seconds)" "$(p "$s" bound_seconds)")") the bound; $(times "$(over "$(p "$s" seconds)" "$(p "$s" polls_seconds)")") the polls; $(times "$(over "$(p "$s" seconds)" "$(p "$s" curl_seconds)")") curl"
    fi
    row "its main thread's CPU time per bundle (scheduler statistics) and the bytes the client wrote (\`/proc/<pid>/io\`): $(num "$(p "$s" main_ms_per_bundle)") ms a bundle, $(mb "$(p "$s" written_bytes)")" \
      "the bundles' bytes ($(mb "$(p "$s" bundle_bytes)"))" "$(times "$(over "$(p "$s" written_bytes)" "$(p "$s" bundle_bytes)")") the bytes"
    row "its peak memory ($(num "$(p "$s" peak_mb)") MB) and the main thread's work per frame while the workers download (\`--frame-times\`, wall time: p50 $(num "$(p "$s" frame_p50_ms)") ms, p99 $(num "$(p "$s" frame_p99_ms)") ms, max $(num "$(p "$s" frame_max_ms)") ms)" \
      "the same road with nothing to download ($(num "$(p "$s" idle_peak_mb)") MB, frames p99 $(num "$(p "$s" idle_frame_p99_ms)") ms); the memory bound, that plus the bundles in flight, two a worker ($(num "$(p "$s" bound_peak_mb)") MB); the 16.7 ms frame" \
      "memory $(times "$(over "$(p "$s" peak_mb)" "$(p "$s" bound_peak_mb)")") the bound; p99 $(times "$(over "$(p "$s" frame_p99_ms)" 16.6667)") the frame"
  done
}

table() {
  echo "| benchmark | against | ratio |"
  echo "|---|---|---|"
  local b=bench_frame
  compared "resuming 1,000 / 10,000 waiting frame tasks" "as many \`std::function\` calls" $b/BM_ResumeTasks/{1000,10000}
  compared "one frame: 10,000 objects, 1,000 updating components, 1,000 / 10,000 / 100,000 waiting tasks, one fixed step" \
    "a bare loop making the same calls: FixedUpdate, Update and LateUpdate through the virtual table, then one \`std::function\` call per task" \
    $b/BM_Frame/{1000,10000,100000}
  compared "one frame of a chain of 1,000 / 10,000 / 100,000 nested objects, each with an updating component" "the bare loop over as many components" \
    $b/BM_DeepFrame/{1000,10000,100000}
  b=bench_teardown
  compared "destroying a root with 1,000 / 4,000 / 16,000 children at the end of a frame" \
    "freeing as many plain objects holding a name, a shared life record and a children list" $b/BM_DestroyRoot/{1000,4000,16000}
  b=bench_tweens
  paired "10,000 value tweens advanced one frame" "a plain loop easing the same per-tween values: elapsed time, duration, ease kind" "$b/BM_AdvanceValueTweens $b/BM_PlainEase"
  paired "10,000 move tweens with accessors and a life each" "the same plain loop on positions" "$b/BM_AdvanceMoveTweens $b/BM_PlainEaseVec3"
  b=bench_loading_screen
  floored "the demo's loading screen as a headless run ends (13 widgets), drawn whole, 1280×720 / 2400×1080" "filling and copying the framebuffer, alternated with it" \
    $b/BM_LoadingScreen/{1280/720,2400/1080}
  floored "the same screen at 1280×720 again with nothing changed: it times a cache hit, the draw list kept and nothing drawn" "the floor, measured just before it" \
    $b/BM_LoadingScreenStillCacheHit/1280/720
  b=bench_render
  floored "a 1280×720 screen: 51 widgets, a scaled full-screen texture, 3 mixed Chinese/Latin labels, drawn whole" "the floor" $b/BM_RenderScreen
  floored "the same screen still: it times a cache hit, the draw list kept and nothing drawn" "the floor, measured just before it" $b/BM_RenderStillScreenCacheHit
  floored "the same screen with one label changing every frame (drawn only around the label)" "the floor" $b/BM_RenderOneLabelChanging
  local widgets=($b/BM_FrameWidgets/{50,1000,5000,20000}) k per=()
  for k in "${widgets[@]}"; do per+=("$(num "$(v "$k#ns_per_widget")")"); done
  row "one headless frame of 50 / 1,000 / 5,000 / 20,000 widgets ($(times_of "${widgets[@]}"): $(joined "${per[@]}") ns a widget)" \
    "the same frame of as many plain objects with the same late-update hook, alternated with it" "$(counter=object_ratio ratios_of "${widgets[@]}")"
  local panels=($b/BM_FramePanels/{5000/100,5000/1000,5000/5000})
  row "one frame of 5,000 widgets in 100 / 1,000 / 5,000 panels ($(times_of "${panels[@]}"))" "the same widgets in one panel, alternated with it" \
    "$(counter=one_panel_ratio ratios_of "${panels[@]}")"
  b=bench_bloom
  compared "bloom with the login stage's 5 iterations over a float picture given whole (as to any effect but an HDR camera's bloom), one core, 1280×720 / 2400×1080" \
    "the memory traffic of the same passes, each pass's reads and writes as plain copies" $b/BM_Bloom/{w:1280/h:720/float:1,w:2400/h:1080/float:1}
  compared "the same on 4 threads, 2400×1080" "the same traffic, spread over 4 threads in chunks" $b/BM_BloomThreads/w:2400/h:1080/threads:4
  compared "bloom as an HDR camera runs it: each band of the float picture drawn (here cleared, with a bright patch) and prefiltered while in the cache, an 8-bit copy kept for the last pass, 2400×1080, one thread / 4 threads" \
    "the traffic of the passes so fused: the float picture never read, the 8-bit copy written and read" $b/BM_BloomBands/w:2400/h:1080/threads:{1,4}
  compared "the same over an 8-bit picture" "the same passes' traffic at 8 bits" $b/BM_Bloom/{w:1280/h:720/float:0,w:2400/h:1080/float:0}
  compared "a frame of a camera with bloom over a still stage of 50 sprites: it times a cache hit, nothing drawn" "one plain copy of a 1280×720 8-bit frame" \
    $b/BM_StillStageCameraFrameCacheHit
  compared "a camera drawing a 1280×720 stage again (a stretched sky, 12 sprites, bloom) as its light changes" "the same copy" $b/BM_StageCameraRedraw
  b=bench_login_scene
  floored "the demo's login scene drawn whole again (its stage camera with 5-iteration bloom under the UI), one thread, 2400×1080 / 1280×720; the stage on 4 threads, 2400×1080" \
    "filling the framebuffer and copying a picture into it, one thread (\`AgainstFloor.h\`)" $b/BM_LoginSceneRedraw/w:{2400/h:1080/threads:1,1280/h:720/threads:1,2400/h:1080/threads:4}
  compared "its stage camera alone at 2400×1080, one thread / 4 threads" "one pass over its float picture, on as many threads in bands of rows" \
    $b/BM_LoginStageCamera/w:2400/h:1080/threads:{1,4}
  b=bench_dialog_stack
  paired "opening and closing a common-dialog-shaped dialog with its zoom animation" "instantiating and destroying it over the same frames" \
    "$b/BM_DialogOpenClose $b/BM_TemplateLifetime"
  paired "the same with the game paused, the stack's bookkeeping alone" "instantiating and destroying it" "$b/BM_DialogOpenClosePaused $b/BM_TemplateInstantiateDestroy"
  b=bench_common_dialog
  paired "the shipped common dialog: instantiate, fill, push, zoom in, press, close, zoom out, destroy" "the same template instantiated, stepped the same frames, destroyed" \
    "$b/BM_CommonDialogOpenClose $b/BM_TemplateLifetime"
  b=bench_png
  compared "decoding a 256 × 256 / 1024 × 1024 / 2048 × 2048 PNG with \`DecodePng\` (libspng with the header and budget checks)" \
    "a bare libspng decode of the same bytes into a given buffer" $b/BM_DecodePng/{256,1024,2048}
  compared "the same pictures" "stb_image, the decoder it replaced" $b/BM_DecodePngAgainstStb/{256,1024,2048}
  b=bench_log
  compared "100 / 1,000 log lines into the rotating log file, time-stamped and flushed per line" "the same lines written with \`fprintf\` and \`fflush\` to a plain file" \
    $b/BM_LogLineToFile/{100,1000}
  compared "1,000 debug lines while debug lines are off" "1,000 calls of an empty function through a pointer" $b/BM_DroppedDebugLine/1000
  b=bench_json
  paired "JSON reader: parse and walk 20,000 snapshot entries / the same single-quoted" "plain nlohmann parse and walk" \
    "$b/BM_Reader_ParseAndWalk $b/BM_Nlohmann_ParseAndWalk" "$b/BM_Reader_ParseAndWalkSingleQuoted $b/BM_Nlohmann_ParseAndWalk"
  paired "JSON reader: walking the parsed entries" "walking nlohmann's tree" "$b/BM_Reader_Walk $b/BM_Nlohmann_Walk"
  paired "the single-quote pass over the document" "the nlohmann parse of it" "$b/BM_SingleQuotePass $b/BM_Nlohmann_Parse"
  b=bench_json_helper
  paired "\`TJsonHelper\` parsing and reading 20,000 entries / reading them parsed" "plain nlohmann" \
    "$b/ParseAndReadWithTJsonHelper $b/ParseAndReadWithPlainNlohmann" "$b/ReadParsedWithTJsonHelper $b/ReadParsedWithPlainNlohmann"
  b=bench_json_tables
  compared "a \`JsonContainer\` table of 15 / 30 / 60 MB loaded from its server file, every record read and indexed" "a plain nlohmann parse of the same file" \
    $b/LoadJsonContainer/{15,30,60}
  b=bench_format
  paired "composite format of sizes \`\"{0:0.0} MB / {1:0.0} MB\"\` / of a resolution / of a label's string list" "\`fmt::format\` of the same" \
    "$b/BM_Composite_Sizes $b/BM_Fmt_Sizes" "$b/BM_Composite_Resolution $b/BM_Fmt_Resolution" "$b/BM_Composite_LabelStrings $b/BM_Fmt_LabelStrings"
  b=bench_string_table
  paired "string table \`Find\` in 10,000 records, hit / miss" "one \`unordered_map<string,string>\` lookup" "$b/BM_FindHit $b/BM_PlainMapHit" "$b/BM_FindMiss $b/BM_PlainMapMiss"
  b=bench_bundles
  paired "an asset read from an open bundle, 4 KB / 4 MB stored" "the same bytes from a plain file" \
    "$b/AssetFromBundle/4096 $b/SameBytesFromAFile/4096" "$b/AssetFromBundle/4194304 $b/SameBytesFromAFile/4194304"
  paired "opening a bundle of 10 / 10,000 assets" "libzip opening the same archive" "$b/OpenBundle/10 $b/OpenArchiveWithLibzip/10" "$b/OpenBundle/10000 $b/OpenArchiveWithLibzip/10000"
  paired "\`GetChangeBundleList\`, 1,000 / 10,000 / 100,000 entries" "one pass copying the entries" "$b/GetChangeBundleList/1000 $b/CopyEveryEntry/1000" \
    "$b/GetChangeBundleList/10000 $b/CopyEveryEntry/10000" "$b/GetChangeBundleList/100000 $b/CopyEveryEntry/100000"
  compared "checking a manifest as it is read (safe names, listed needs, the cycle search), 500 / 2,000 / 20,000 bundles each needing the next two" \
    "copying its entries and indexing their names in a hash map" $b/CheckManifest/{500,2000,20000}
  compared "\`GetAllDependencies\` of the first of those bundles, every other one reached, as deep as the manifest" "copying every bundle name" \
    $b/WalkAllDependencies/{500,2000,20000}
  b=bench_installed_check
  compared "the change list of a settled installation of 500 / 2,000 / 20,000 bundles, each installed file's size checked against the local snapshot" \
    "asking the file system for the same files' sizes" $b/ChangeListOfASettledInstallation/{500,2000,20000}
  b=bench_download_record
  compared "one more bundle in the download record with 500 / 2,000 / 20,000 already in it: look-up, append, hand-over to the writer thread" \
    "a vector append and a hash-map insert and look-up" $b/BM_RecordOneMoreBundle/{500,2000,20000}
  b=bench_bundle_build
  paired "\`prelude-bundle build\` of 2,000 small assets" "\`zip -r\` of the same files" "$b/PreludeBundleBuild $b/ZipRecursive"
  b=bench_http
  paired "1,000 small GETs in flight on loopback through the engine's network thread" "a bare libcurl multi loop doing the same" "$b/BM_EngineSmallGets $b/BM_CurlSmallGets"
  paired "one 200 MB GET into memory" "libcurl alone" "$b/BM_EngineDownload $b/BM_CurlDownload"
  paired "a frame of 100 updating objects with 50 requests in flight" "the same frame with none" "$b/BM_FrameWith50InFlight $b/BM_IdleFrame"
  b=bench_sound
  compared "a frame with 32 effects each repeating a 10 ms clip, restarted by the sound manager and mixed into memory (735 samples)" "an empty frame" \
    $b/BM_FrameWithRepeatingEffects
  compared "\`TSoundManager::Play\` with 31 of the 32 effect sources busy ($(awk -v a="$(v $b/BM_PlayInAFullPool#allocs)" 'BEGIN { printf "%.2f", a }') allocations a call)" \
    "the same six calls made straight on a source" $b/BM_PlayInAFullPool

  local screen loading=() login=() loading_core=() login_core=()
  for screen in 1280x720 2400x1080; do
    loading+=("$(num "$(v "idle/$screen/loading/core_pct")" 2) %"); login+=("$(num "$(v "idle/$screen/login/core_pct")" 2) %")
    loading_core+=("$(times "$(over "$(v "idle/$screen/loading/core_pct")" 100)")"); login_core+=("$(times "$(over "$(v "idle/$screen/login/core_pct")" 100)")")
  done
  row "a windowed run at its real frame rate on a virtual display, 10 s of a still loading screen held by a version server that never answers, from the threads' scheduler statistics (\`bench/idle_cpu.sh\`), 1280×720 / 2400×1080 ($(joined "${loading[@]}") of a core)" \
    "one core" "$(joined "${loading_core[@]}")"
  row "the same for the login scene, standing still but for its rising sparks, drawn again around them every frame ($(joined "${login[@]}") of a core)" "one core" "$(joined "${login_core[@]}")"
  row "the demo's whole boot road with nothing to update, headless on the fast clock (\`bench/boot_road.sh\`, median of 5): process start to the login scene's first frame ($(seconds "$(v boot/road_seconds)"); $(num "$(v boot/login_game_seconds)") s of game time; the boot scene's first frame at $(seconds "$(v boot/boot_scene_seconds)"); peak memory $(num "$(awk -v k="$(v boot/peak_kib)" 'BEGIN { if (k != "") print k / 1024 }')") MiB)" \
    "a process that only starts the engine and quits: the same client and data folder, offline, stopped after its first frame ($(seconds "$(v boot/engine_only_seconds)"))" \
    "$(times "$(over "$(v boot/road_seconds)" "$(v boot/engine_only_seconds)")")"
  patch_rows
  local i
  for i in 100x2MB 2000x20KB; do
    row "first-run installation of $(grouped "$(v "install/$i/files")") bundles ($(set_name $i)) into a fresh data folder (\`bench/first_run_install.sh\`: $(seconds "$(v "install/$i/seconds")"); the main thread's work per frame p99 $(num "$(v "install/$i/frame_p99_ms")") ms, max $(num "$(v "install/$i/frame_max_ms")") ms)" \
      "ten workers that wait a frame after each file, n ÷ 10 frames ($(seconds "$(v "install/$i/bound_seconds")")); \`cp -r\` of the same folder, each file then hashed and flushed ($(seconds "$(v "install/$i/cp_seconds")"))" \
      "$(times "$(over "$(v "install/$i/seconds")" "$(v "install/$i/bound_seconds")")") the bound; $(times "$(over "$(v "install/$i/seconds")" "$(v "install/$i/cp_seconds")")") cp"
  done
}

report() {
  local mode="the whole run"
  [ "$(v run/quick)" = 1 ] && mode="a quick run (\`--quick\`: no patch of 20,000 bundles)"
  echo "Measured by \`./run bench\` on $(v run/date): $mode, $(v run/minutes) minutes, on $(v run/cores) cores ($(v run/cpu); AVX2 $(v run/avx2)),"
  echo "load average $(v run/load_before) at the start and $(v run/load_after) at the end. Each row's baseline ran in the same run;"
  echo "\`Compare.h\` and \`AgainstFloor.h\` time the work and its baseline alternately in every iteration."
  echo
  echo "Goals:"
  echo
  goals
  echo
  echo "Every benchmark:"
  echo
  table
}

output=$(report)
printf '%s\n' "$output"
[ -n "$readme" ] || exit 0
begin="<!-- bench-table:begin (written by ./run bench) -->" end="<!-- bench-table:end -->"
grep -qxF "$begin" "$readme" && grep -qxF "$end" "$readme" ||
  { echo "$readme: no lines \"$begin\" and \"$end\" to write the table between" >&2; exit 1; }
TABLE=$output awk -v begin="$begin" -v end="$end" '
  $0 == begin { print; print ENVIRON["TABLE"]; skip = 1; next }
  $0 == end { skip = 0 }
  !skip' "$readme" > "$readme.new"
mv "$readme.new" "$readme"
echo "wrote the table into $readme"
