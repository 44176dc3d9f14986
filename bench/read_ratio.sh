#!/usr/bin/env bash
# Times `orvenda-cli read` on one book against the reader a user would pick instead, loading
# every cell of the same file: python3-xlrd for .xls, openpyxl in read-only mode for .xlsx; an
# .ods against `orvenda-cli read` of its .xlsx twin (the same name, made from it).
# Medians of RUNS runs taken in one go, and their ratio. scripts/bench gives the whole table.
# usage: bench/read_ratio.sh [RUNS] [BOOK]   (default book: bench/data/book-65000.xls, made by
#        bench/make_books.py when missing; bench/data/book-65000.xlsx likewise)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
book=${2:-$root/bench/data/book-65000.xls}

case "$book" in
  *.xlsx) kind=xlsx; reference=read_openpyxl.py; label="openpyxl read-only (median)" ;;
  *.xls) kind=xls; reference=read_xlrd.py; label="xlrd (median)" ;;
  *.ods) kind=ods; label="read of the .xlsx (median)" ;;
  *) echo "read_ratio.sh: BOOK must be .xls, .xlsx or .ods" >&2; exit 2 ;;
esac

build=${ORVENDA_BENCH_BUILD:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORVENDA_TESTS=OFF -DORVENDA_GUI=OFF >/dev/null
cmake --build "$build" -j2 --target orvenda-cli >/dev/null
cli="$build/src/app/orvenda-cli"

if [ ! -f "$book" ]; then
  mkdir -p "$(dirname "$book")"
  /usr/bin/python3 "$root/bench/make_books.py" "$(dirname "$book")" 65000 "--$kind" \
    $([ "$kind" = ods ] && echo --xlsx)
fi

# median_seconds CMD...: wall-clock median of $runs runs (output discarded).
median_seconds() {
  local times=()
  for ((i = 0; i < runs; i++)); do
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    t1=$(date +%s.%N)
    times+=("$(echo "$t1 - $t0" | bc -l)")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}

if [ "$kind" = ods ]; then
  ref=$(median_seconds "$cli" read "${book%.ods}.xlsx")
else
  ref=$(median_seconds /usr/bin/python3 "$root/bench/$reference" "$book")
fi
ours=$(median_seconds "$cli" read "$book")
printf '%-28s %10s\n' "book" "$(basename "$book")"
printf '%-28s %10.3f s\n' "$label" "$ref"
printf '%-28s %10.3f s\n' "orvenda-cli read (median)" "$ours"
printf '%-28s %10.1f x\n' "speed-up" "$(echo "$ref / $ours" | bc -l)"
