#!/usr/bin/env bash
# Times `orvenda-cli read` on a 65,000-line .xls book against python3-xlrd
# loading every cell of the same file: medians of RUNS runs, taken in one go, and their ratio.
# usage: bench/xls_read.sh [RUNS] [BOOK.xls]   (default book: bench/data/book-65000.xls,
#        made by bench/make_books.py when missing)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
book=${2:-$root/bench/data/book-65000.xls}

build=${ORVENDA_BENCH_BUILD:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORVENDA_TESTS=OFF -DORVENDA_GUI=OFF >/dev/null
cmake --build "$build" -j2 --target orvenda-cli >/dev/null
cli="$build/src/app/orvenda-cli"

if [ ! -f "$book" ]; then
  mkdir -p "$(dirname "$book")"
  /usr/bin/python3 "$root/bench/make_books.py" "$(dirname "$book")" 65000 --xls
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

ref=$(median_seconds /usr/bin/python3 "$root/bench/read_xlrd.py" "$book")
ours=$(median_seconds "$cli" read "$book")
printf '%-28s %10s\n' "book" "$(basename "$book")"
printf '%-28s %10.3f s\n' "xlrd (median)" "$ref"
printf '%-28s %10.3f s\n' "orvenda-cli read (median)" "$ours"
printf '%-28s %10.1f x\n' "speed-up" "$(echo "$ref / $ours" | bc -l)"
