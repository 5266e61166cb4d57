#!/usr/bin/python3
"""The same sale export written by openpyxl's write-only mode, for comparison with bench_report_export:
    export_openpyxl.py ROWS.tsv OUT.xlsx
reads the header and cells that bench_report_export --tsv wrote and writes them as text cells, a blank for
an empty text; prints the in-process write time and the peak memory."""
import resource
import sys
import time

import openpyxl

rows = [line.rstrip("\n").split("\t") for line in open(sys.argv[1], encoding="utf-8")]
start = time.perf_counter()
book = openpyxl.Workbook(write_only=True)
sheet = book.create_sheet()
for row in rows:
    sheet.append([cell if cell else None for cell in row])
book.save(sys.argv[2])
elapsed = (time.perf_counter() - start) * 1000
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
print(f"rows {len(rows) - 1}, export {elapsed:.0f} ms, peak memory {peak:.0f} MiB")
