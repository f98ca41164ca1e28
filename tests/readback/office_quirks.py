"""Where LibreOffice is known to read a workbook its own way, so that the suite does not
take LibreOffice's behaviour for a fault of the converter. Each case was confirmed with a
workbook whose stored results differ from what its formulas compute, or whose cell
references are spelled oddly, loaded unconverted."""

import zipfile

from openpyxl.utils.cell import range_boundaries

from package_parts import sheet_parts
from sheet_xml_check import recomputed_ranges, unusual_references


def office_reads_otherwise(original):
    """Two tests of (sheet, reference) for cells LibreOffice is known to read its own way:

    - recomputed: every formula cell. LibreOffice computes array and shared formulas, and
      every formula of a workbook that does not name Excel or LibreOffice as the application
      that wrote it, afresh when it loads a workbook, whatever its recalculation setting; and
      the converter stores new results for the formulas whose inputs it changed and has the
      converted workbook recalculated when opened, so a formula's result may differ from the
      original's stale one in every reader;
    - misplaced: cells whose reference is spelled unusually ("$C$2"), which LibreOffice drops
      or moves.
    """
    areas = {"recomputed": [], "misplaced": []}
    with zipfile.ZipFile(original) as package:
        for sheet, (part, kind) in sheet_parts(package).items():
            if kind != "worksheet" or part not in package.namelist():
                continue
            xml = package.read(part)
            for name, references in (("recomputed", recomputed_ranges(xml, True)),
                                     ("misplaced", unusual_references(xml))):
                for reference in references:
                    try:
                        areas[name].append((sheet, range_boundaries(reference)))
                    except ValueError:
                        areas[name].append((sheet, None))  # not even a range: the sheet

    def test(name):
        def inside(key):
            sheet, reference = key
            column, row = range_boundaries(reference)[:2]
            return any(sheet == s and (area is None or (area[0] <= column <= area[2] and
                                                        area[1] <= row <= area[3]))
                       for s, area in areas[name])
        return inside
    return test("recomputed"), test("misplaced")
