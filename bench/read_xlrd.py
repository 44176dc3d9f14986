#!/usr/bin/python3
"""Reads every cell of the first sheet of an .xls with xlrd (the reference a user could pick)."""
import sys

import xlrd

book = xlrd.open_workbook(sys.argv[1], on_demand=True)
sheet = book.sheet_by_index(0)
count = 0
for r in range(sheet.nrows):
    for v in sheet.row_values(r):
        if v != "":
            count += 1
print(count)
