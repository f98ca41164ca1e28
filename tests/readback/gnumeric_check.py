"""The converted workbook as Gnumeric reads it, against the original as Gnumeric reads it.

ssconvert, Gnumeric's command-line converter, exports every sheet as CSV with raw values (not
as shown). Every planned cell must hold the planned number to 15 significant digits, and
every other cell must read as in the original's export but formula cells: Gnumeric shows
the stored results of formulas (it computes only those stored without one), and the
converter stores new results for formulas whose inputs it changed.

Gnumeric writes numbers with up to 20 digits from a wider float than a double
("7.6199999999999999999" for 7.62); those are compared as numbers.
"""

import csv
import dataclasses
import os
import re
import shutil
import subprocess
import tempfile
import zipfile

from office_check import same_to_15_digits
from package_parts import sheet_parts
from sheet_xml_check import attributes_of, cells_of, column_letters, column_number

# Raw values, comma-separated, numbers with a decimal point whatever the locale.
EXPORT_OPTIONS = "format=raw separator=, eol=unix locale=C"
# A workbook whose sheets span more cells in all is not read: CSV holds every cell of the
# area exported, and one cell far away makes that billions.
MOST_CELLS = 2_000_000


@dataclasses.dataclass
class GnumericReading:
    sheet_names: list = dataclasses.field(default_factory=list)
    # Per sheet, the non-empty cells: (row, column) from 0 -> text.
    tables: list = dataclasses.field(default_factory=list)
    error: str = ""


def installed():
    return shutil.which("ssconvert") is not None


def stored_extent(path):
    """(rows, columns) from A1 that hold every cell any sheet of the workbook stores."""
    rows = columns = 0
    with zipfile.ZipFile(path) as package:
        for part, kind in sheet_parts(package).values():
            if kind != "worksheet" or part not in package.namelist():
                continue
            for reference, _, _, _ in cells_of(package.read(part)):
                match = re.fullmatch(r"([A-Z]+)([0-9]+)", reference)
                if match:
                    columns = max(columns, column_number(match.group(1)))
                    rows = max(rows, int(match.group(2)))
    return rows, columns


def cells_without_reference(path):
    """(sheet, reference) of the cells stored without "r" (placed after the cell before
    them): Gnumeric drops those ("Invalid cell"), before a conversion and after alike."""
    unplaced = set()
    with zipfile.ZipFile(path) as package:
        for sheet, (part, kind) in sheet_parts(package).items():
            if kind != "worksheet" or part not in package.namelist():
                continue
            for reference, _, _, match in cells_of(package.read(part)):
                if "r" not in attributes_of(match.group("attributes")):
                    unplaced.add((sheet, reference))
    return unplaced


def read(path, scratch, extent, seconds=120):
    """Every sheet of the workbook as ssconvert exports it, from A1 over extent (rows,
    columns): by itself the export starts at the first cell with content, which is not A1
    and not even the same cell before and after a conversion."""
    folder = tempfile.mkdtemp(dir=scratch)
    # A home of its own keeps the user's Gnumeric settings out; settings stay in memory.
    environment = dict(os.environ, LC_ALL="C.UTF-8", HOME=folder, GSETTINGS_BACKEND="memory")
    last = column_letters(max(extent[1], 1)) + str(max(extent[0], 1))
    try:
        done = subprocess.run(
            ["ssconvert", "--export-type=Gnumeric_stf:stf_assistant", "-O", EXPORT_OPTIONS,
             "--export-range=A1:" + last, "-S", path, os.path.join(folder, "%n-%s.csv")],
            capture_output=True, text=True, env=environment, timeout=seconds)
    except subprocess.TimeoutExpired:
        return GnumericReading(error="ssconvert took longer than %d s" % seconds)
    if done.returncode != 0:
        last = done.stderr.strip().splitlines()[-1:] or ["exit code %d" % done.returncode]
        return GnumericReading(error="ssconvert failed: " + last[0])
    sheets = []
    for name in os.listdir(folder):
        index, _, rest = name.partition("-")
        if index.isdigit() and rest.endswith(".csv"):
            sheets.append((int(index), rest[:-len(".csv")], os.path.join(folder, name)))
    reading = GnumericReading()
    for _, name, csv_path in sorted(sheets):
        with open(csv_path, newline="", encoding="utf-8", errors="replace") as table:
            reading.sheet_names.append(name)
            reading.tables.append({(row, column): text
                                   for row, fields in enumerate(csv.reader(table))
                                   for column, text in enumerate(fields) if text != ""})
    shutil.rmtree(folder, ignore_errors=True)
    return reading


def compare_readings(before, after, writes, recomputed=lambda key: False,
                     misplaced=lambda key: False):
    """Problems as lines and notes; writes: (sheet, reference) -> planned value;
    recomputed(key): a formula cell, not compared unless written; misplaced(key): a cell
    Gnumeric puts elsewhere or drops, not compared at all."""
    problems, notes = [], []
    if before.error:
        if after.error:
            notes.append("Gnumeric cannot read the original either (%s)" % before.error)
        else:
            notes.append("Gnumeric cannot read the original, only the converted file (%s)" %
                         before.error)
        return problems, notes
    if after.error:
        return ["Gnumeric cannot read the converted file: " + after.error], notes
    if before.sheet_names != after.sheet_names:
        return ["Gnumeric sees the sheets %s, before %s" % (after.sheet_names,
                                                           before.sheet_names)], notes
    compared = set()
    for name, old_cells, new_cells in zip(before.sheet_names, before.tables, after.tables):
        for row, column in sorted(set(old_cells) | set(new_cells)):
            key = (name, column_letters(column + 1) + str(row + 1))
            compared.add(key)
            if misplaced(key):
                continue
            old, new = old_cells.get((row, column), ""), new_cells.get((row, column), "")
            if key in writes:
                if not same_to_15_digits(new, writes[key]):
                    problems.append("Gnumeric: %s!%s holds %r, planned %r" % (
                        key[0], key[1], new, writes[key]))
            elif old != new and not recomputed(key):
                problems.append("Gnumeric: %s!%s was %r, reads %r" % (key[0], key[1], old, new))
    for key in sorted(k for k in set(writes) - compared if not misplaced(k)):
        problems.append("Gnumeric shows nothing at %s!%s, planned %r" % (
            key[0], key[1], writes[key]))
    return problems[:20], notes
