#!/usr/bin/python3
"""Reads every cell of the first sheet of an .xlsx with openpyxl in read-only mode."""
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1], read_only=True, data_only=True)
sheet = book.worksheets[0]
count = 0
for row in sheet.iter_rows(values_only=True):
    for v in row:
        if v is not None:
            count += 1
print(count)
