# Sourced by the bench scripts.

# `figure KEY VALUE` keeps one measured value for bench/table.sh, as a line "KEY<TAB>VALUE" of the
# file PRELUDE_BENCH_FIGURES names; a script run by hand, with it unset, only prints its report.
figure() {
  [ -n "${PRELUDE_BENCH_FIGURES:-}" ] || return 0
  printf '%s\t%s\n' "$1" "$2" >> "$PRELUDE_BENCH_FIGURES"
}

# `random_texts DIR COUNT BYTES` writes DIR/<i>.txt for i from 1 to COUNT, numbered as `seq -w`
# numbers them: each the Base64 text of about BYTES random bytes, which does not compress away (a
# bundle's compression takes the 4/3 of Base64 back). One stream is cut into the files, as a
# process per file would take minutes at 20,000; each file encodes whole groups of 3 bytes, so the
# stream cuts into exactly COUNT of them.
random_texts() {
  local dir=$1 count=$2 bytes=$3
  local groups=$(( (bytes + 2) / 3 ))
  mkdir -p "$dir"
  head -c $(( count * 3 * groups )) /dev/urandom | base64 -w 0 |
    split --numeric-suffixes=1 --suffix-length=${#count} --additional-suffix=.txt --bytes=$(( 4 * groups )) - "$dir/"
}
