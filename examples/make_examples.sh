#!/usr/bin/env bash
# Remakes the example purchase books (15 lines, fictional companies with valid INN/KPP check
# digits) with the benchmark generator: separate INN/KPP columns as .xls and .xlsx, and the 1C
# layout (INN/KPP in one cell) as .xls; the .ods is LibreOffice's save of the .xlsx. Then the
# example sales books: the 2021 form as .xls, .xlsx and .ods, the 2026 form (22 %) and an
# additional sheet as .xlsx. Needs python3-openpyxl and LibreOffice.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
gen="$here/../bench/make_books.py"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
/usr/bin/python3 "$gen" "$tmp" 15 --xls --xlsx --seed 7 --prefix purchase-book
/usr/bin/python3 "$gen" "$tmp" 15 --xls --seed 7 --layout 1c --prefix purchase-book-1c
mv "$tmp/purchase-book-15.xls" "$here/purchase-book.xls"
mv "$tmp/purchase-book-15.xlsx" "$here/purchase-book.xlsx"
mv "$tmp/purchase-book-1c-15.xls" "$here/purchase-book-1c.xls"
soffice -env:UserInstallation=file://"$tmp/profile" --headless --convert-to ods:calc8 \
    --outdir "$here" "$here/purchase-book.xlsx" >/dev/null

/usr/bin/python3 "$gen" "$tmp" 15 --xls --xlsx --ods --seed 7 --book sales --prefix sales-book
/usr/bin/python3 "$gen" "$tmp" 15 --xlsx --seed 7 --book sales --form 2026 --prefix sales-book-2026
/usr/bin/python3 "$gen" "$tmp" 6 --xlsx --seed 7 --book sales-additional --prefix sales-additional
for ext in xls xlsx ods; do mv "$tmp/sales-book-15.$ext" "$here/sales-book.$ext"; done
mv "$tmp/sales-book-2026-15.xlsx" "$here/sales-book-2026.xlsx"
mv "$tmp/sales-additional-6.xlsx" "$here/sales-additional.xlsx"
