#!/usr/bin/python3
"""Prints every sheet of an .xls workbook as read by xlrd, as JSON on standard output:
[{"name", "cells": rows of (text | number | null), "bold": per cell of the first row (null when empty),
  "widths": column widths in 1/256 of a character}]."""
import json
import sys

import xlrd


def dump(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    sheets = []
    for sheet in book.sheets():
        cells = []
        for r in range(sheet.nrows):
            row = []
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_TEXT:
                    row.append(cell.value)
                elif cell.ctype == xlrd.XL_CELL_NUMBER:
                    row.append(float(cell.value))
                elif cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    row.append(None)
                else:
                    row.append({"ctype": cell.ctype, "value": str(cell.value)})
            cells.append(row)
        bold = []
        if sheet.nrows:
            for c in range(sheet.ncols):
                font = book.font_list[book.xf_list[sheet.cell_xf_index(0, c)].font_index]
                empty = sheet.cell_type(0, c) in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK)
                bold.append(None if empty else font.weight >= 700)
        widths = [sheet.colinfo_map[c].width if c in sheet.colinfo_map else None for c in range(sheet.ncols)]
        sheets.append({"name": sheet.name, "cells": cells, "bold": bold, "widths": widths})
    return sheets


if __name__ == "__main__":
    # Escaped, so that no JSON reader takes a text's leading U+FEFF for a byte order mark.
    json.dump(dump(sys.argv[1]), sys.stdout, ensure_ascii=True)
