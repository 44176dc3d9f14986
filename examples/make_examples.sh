#!/usr/bin/env bash
# Remakes the example purchase books (15 lines, fictional companies with valid INN/KPP check
# digits) with the benchmark generator: separate INN/KPP columns as .xls and .xlsx, and the 1C
# layout (INN/KPP in one cell) as .xls; the .ods is LibreOffice's save of the .xlsx. Needs
# python3-openpyxl and LibreOffice.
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
