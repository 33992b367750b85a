#!/usr/bin/env bash
# The patch at 500, 2,000 and 20,000 bundles of about 20 KB from nginx on the loopback, on the real
# clock: what one bundle costs the main thread must not grow with the bundles already done, and
# the frames stay within their budget. The 20,000-bundle run alone takes about ten minutes.
#   bench/patch_scaling.sh [COUNT...]   (after ./run build; default 500 2000 20000)
set -euo pipefail
cd "$(dirname "$0")/.."
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(500 2000 20000)
sets=()
for n in "${counts[@]}"; do sets+=("${n}x20KB:nginx"); done
exec bench/patch_download.sh "${sets[@]}"
