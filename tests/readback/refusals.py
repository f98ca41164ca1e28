"""Whether a converter's refusal is borne out by the workbook, as openpyxl reads it.

The converter stops at a cell it must not write: a part of an array formula (only the
whole array can change) or a locked cell on a protected sheet. The message names the cell
and the sheet; openpyxl says independently whether that is so.
"""

import re

from openpyxl.utils.cell import range_boundaries

from openpyxl_check import load

CELL_REFUSAL = re.compile(r'Cannot change cell (?P<cell>[A-Z]+[0-9]+) on sheet "(?P<sheet>.*?)" '
                          r"of .*?: (?P<reason>.*)")


def _inside(cell, reference):
    low_column, low_row, high_column, high_row = range_boundaries(reference)
    column, row = range_boundaries(cell)[:2]
    return low_column <= column <= high_column and low_row <= row <= high_row


def justified(original_path, message):
    """(True, why) when the workbook shows the reason the converter gave."""
    match = CELL_REFUSAL.search(message)
    if match is None:
        return False, "not a refusal of one cell"
    cell, sheet_name, reason = match.group("cell"), match.group("sheet"), match.group("reason")
    try:
        sheet = load(original_path, data_only=False)[sheet_name]
    except Exception as error:
        return False, "openpyxl cannot check it (%s)" % error
    if "array formula" in reason:
        for anchor, attributes in sheet.formula_attributes.items():
            if attributes.get("t") == "array" and _inside(cell, attributes.get("ref", anchor)):
                return True, "%s is inside the array formula %s" % (cell, attributes["ref"])
        return False, "openpyxl finds no array formula over %s" % cell
    if "protected" in reason:
        if sheet.protection.sheet and sheet[cell].protection.locked:
            return True, "%s is locked on a protected sheet" % cell
        return False, "openpyxl finds %s not locked or the sheet not protected" % cell
    return False, "no reason the suite knows to check"
