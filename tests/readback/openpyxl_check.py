"""The converted workbook as openpyxl reads it, against the original as openpyxl reads it.

Every planned cell must hold the planned number, every other cell its original content
(value and type, or formula text, and number format), and the sheet list, defined names,
merged ranges, hyperlinks, comments, panes, filters, conditional formats and validations must
read as before. Both the formulas (data_only=False) and the values kept with them
(data_only=True) are compared, but the value kept with a formula the converter left in
place: it stores new results for formulas whose inputs it changed.
"""

import re
import warnings

import openpyxl
from openpyxl.cell.cell import MergedCell
from openpyxl.reader import excel as excel_reader
from openpyxl.utils import column_index_from_string, get_column_letter
from openpyxl.worksheet.worksheet import Worksheet


def _numbers_stay_numbers(apply_stylesheet):
    """openpyxl turns a number under a date or time format into a datetime, rounded to the
    microsecond. The converter writes numbers, so the suite compares the numbers stored."""
    def apply(archive, workbook):
        apply_stylesheet(archive, workbook)
        workbook._date_formats = set()
        workbook._timedelta_formats = set()
    return apply


excel_reader.apply_stylesheet = _numbers_stay_numbers(excel_reader.apply_stylesheet)


def load(path, data_only):
    with warnings.catch_warnings():
        # Unsupported extensions (slicers, sparklines ...) are warned about, not errors.
        warnings.simplefilter("ignore")
        return openpyxl.load_workbook(path, data_only=data_only, keep_links=True)


def _sheet_features(sheet):
    # Only the stored cells: iter_rows() would make every cell of the used rectangle, which
    # for one cell far away is billions.
    stored = sheet._cells.values()
    return {
        "merged ranges": sorted(str(r) for r in sheet.merged_cells.ranges),
        "hyperlinks": sorted((c.coordinate, c.hyperlink.target, c.hyperlink.location)
                             for c in stored if c.hyperlink is not None),
        "comments": sorted((c.coordinate, c.comment.text) for c in stored
                           if c.comment is not None),
        "panes": sheet.freeze_panes,
        "autofilter": sheet.auto_filter.ref,
        "conditional formats": sorted(str(r.sqref) for r in sheet.conditional_formatting),
        "validations": sorted(str(v.sqref) for v in sheet.data_validations.dataValidation),
        "array formulas": sorted((k, sorted(v.items()))
                                 for k, v in sheet.formula_attributes.items()),
    }


def snapshot(workbook):
    """What a consumer sees: sheets, names and, per worksheet, its cells and features."""
    sheets = []
    cells = {}
    features = {}
    for sheet in workbook._sheets:
        sheets.append((sheet.title, sheet.sheet_state, type(sheet).__name__))
        if not isinstance(sheet, Worksheet):
            continue
        cells[sheet.title] = {
            get_column_letter(column) + str(row): (
                isinstance(cell, MergedCell), cell.data_type, cell.value, cell.number_format)
            for (row, column), cell in sheet._cells.items()}
        features[sheet.title] = _sheet_features(sheet)
    names = sorted((n.name, n.attr_text, n.localSheetId)
                   for n in workbook.defined_names.definedName)
    return {"sheets": sheets, "names": names, "cells": cells, "features": features}


# A reference openpyxl's formula translation can make that no sheet has: a row past
# 1048576 or a column past XFD.
_BEYOND_SHEET = re.compile(r"(?<![A-Za-z_.!])\$?([A-Z]{1,3})\$?([0-9]+)(?![0-9(A-Za-z_!])")


def _beyond_sheet_as_error(formula):
    """openpyxl moves a shared formula's references without bounds; the spreadsheet turns
    a reference moved off the sheet into #REF!, as the converter does when it hands the
    formula on. Returns the formula with such references replaced."""
    def replace(match):
        letters, row = match.group(1), int(match.group(2))
        if row > 1048576 or column_index_from_string(letters) > 16384:
            return "#REF!"
        return match.group(0)
    return _BEYOND_SHEET.sub(replace, formula)


def _is_number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def compare_snapshots(before, after, writes, mode, formulas=frozenset()):
    """writes: (sheet, reference) -> planned value. mode names the reading in messages;
    formulas: (sheet, reference) of formula cells, whose values are not compared."""
    problems = []
    for part in ("sheets", "names"):
        if before[part] != after[part]:
            problems.append("%s: %s differ: %s -> %s" % (mode, part, before[part], after[part]))
    for title, features in before["features"].items():
        for name, value in features.items():
            if name == "array formulas":
                # An array of one cell is an ordinary formula; written over, it is gone.
                value = [(anchor, attributes) for anchor, attributes in value
                         if (title, anchor) not in writes]
            if after["features"].get(title, {}).get(name) != value:
                problems.append("%s: %s of sheet %s differ" % (mode, name, title))
    for title, old_cells in before["cells"].items():
        new_cells = after["cells"].get(title, {})
        for reference in sorted(set(old_cells) | set(new_cells)):
            old = old_cells.get(reference, (False, "n", None, "General"))
            new = new_cells.get(reference, (False, "n", None, "General"))
            key = (title, reference)
            if key in writes:
                if new[0]:
                    # openpyxl hides a cell covered by a merged range; the XML and
                    # LibreOffice checks see it.
                    continue
                if new[1] != "n" or not _is_number(new[2]) or float(new[2]) != writes[key]:
                    problems.append("%s: %s!%s reads %r (%s), planned %r" % (
                        mode, title, reference, new[2], new[1], writes[key]))
                elif new[3] != old[3]:
                    problems.append("%s: %s!%s number format %r became %r" % (
                        mode, title, reference, old[3], new[3]))
            elif key in formulas:
                if old[0::3] != new[0::3]:
                    problems.append("%s: %s!%s was %r, reads %r" % (
                        mode, title, reference, old[1:], new[1:]))
            elif old != new and not (old[1] == new[1] == "f" and old[0::3] == new[0::3] and
                                     _beyond_sheet_as_error(old[2]) == new[2]):
                problems.append("%s: %s!%s was %r, reads %r" % (
                    mode, title, reference, old[1:], new[1:]))
    return problems


def compare_workbooks(original_path, converted_path, writes):
    """Problems as lines, and notes on what could not be compared."""
    problems, notes = [], []
    formulas = frozenset()
    for data_only, mode in ((False, "openpyxl formulas"), (True, "openpyxl values")):
        try:
            before = snapshot(load(original_path, data_only))
        except Exception as error:
            notes.append("openpyxl cannot read the original (%s: %s)" % (
                type(error).__name__, error))
            return problems, notes
        try:
            after = snapshot(load(converted_path, data_only))
        except Exception as error:
            problems.append("%s: cannot read the converted file (%s: %s)" % (
                mode, type(error).__name__, error))
            return problems, notes
        problems.extend(compare_snapshots(before, after, writes, mode,
                                          formulas if data_only else frozenset()))
        if not data_only:
            formulas = frozenset((title, reference)
                                 for title, cells in before["cells"].items()
                                 for reference, cell in cells.items() if cell[1] == "f")
    return problems[:20], notes


def _shows_nothing(number_format):
    """A format like ";;;" hides every value; the converter rightly sees no text there."""
    return number_format != "" and set(number_format) <= {";"}


def unlisted_values(original_path, listed):
    """Cells openpyxl reads a value in that the converter's listing does not mention, as
    problem lines; listed: every (sheet, reference) the dry run named."""
    try:
        workbook = load(original_path, data_only=True)
    except Exception:
        return []  # compare_workbooks notes it
    problems = []
    for sheet in workbook.worksheets:
        for cell in sheet._cells.values():
            if cell.value is None or cell.value == "" or isinstance(cell, MergedCell):
                continue
            if _shows_nothing(cell.number_format):
                continue
            if (sheet.title, cell.coordinate) not in listed:
                problems.append("openpyxl reads %r at %s!%s; the converter sees no value there" %
                                (cell.value, sheet.title, cell.coordinate))
    return problems[:20]
