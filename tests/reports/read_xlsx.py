#!/usr/bin/python3
"""Reads a workbook back with openpyxl, an independent reader, and prints its first sheet as JSON:
{"sheets": n, "rows": [[null | {"v": text, "t": openpyxl data type}, ...], ...]}."""
import json
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
rows = []
for row in sheet.iter_rows(min_row=1, max_row=sheet.max_row, max_col=sheet.max_column):
    rows.append([None if cell.value is None else {"v": str(cell.value), "t": cell.data_type} for cell in row])
print(json.dumps({"sheets": len(book.worksheets), "rows": rows}))
