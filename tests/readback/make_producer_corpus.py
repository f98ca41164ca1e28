#!/usr/bin/python3
"""Writes workbooks as other programs write them, for the read-back suite to convert and read
back: openpyxl, xlsxwriter, Gnumeric (ssconvert) and packages put together by hand with
zipfile the way small tools and libraries write them (absolute relationship targets, sheets
outside xl/worksheets, no styles, inline strings only, part names in mixed case).

    /usr/bin/python3 tests/readback/make_producer_corpus.py OUTPUT_FOLDER

run-readback writes them afresh into its scratch folder on every run; nothing is committed.
Each holds several sheets of numbers in a few formats, text, text that looks like a number
and formulas. The formulas that stay formulas after a conversion (text results, results the
converter does not read as numbers) read only cells no conversion changes, so that their
stored results stay right whether or not the converter recalculates. After writing each file
it looks inside the zip and fails when something it asked for is not there.
"""

import os
import subprocess
import sys
import tempfile
import zipfile
from xml.sax.saxutils import escape

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from package_features import package_features  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
PACKAGE_RELATIONSHIPS = "http://schemas.openxmlformats.org/package/2006/relationships"
OFFICE_RELATIONSHIPS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
CONTENT_TYPES = "http://schemas.openxmlformats.org/package/2006/content-types"
SPREADSHEETML = "application/vnd.openxmlformats-officedocument.spreadsheetml."

# Rows of a measurement sheet: a label, a length, a mass, a share, a text number.
ROWS = [("Bolt %d" % seed, seed * 1.25 - 3, seed * 1234.5 + 0.125, (seed % 7) / 16.0,
         "%g" % (seed * 0.75 + 1)) for seed in range(1, 13)]


# --- openpyxl -----------------------------------------------------------------------------

def openpyxl_book(path):
    """openpyxl stores formulas without results; the ones here read only text and constants."""
    import openpyxl
    from openpyxl.comments import Comment
    from openpyxl.workbook.defined_name import DefinedName

    book = openpyxl.Workbook()
    lengths = book.active
    lengths.title = "Lengths"
    lengths.append(["Part", "Inches", "Pounds", "Share", "Label", "Upper", "Constant"])
    for row, (label, length, mass, share, text) in enumerate(ROWS, start=2):
        lengths.append([label, length, mass, share, text, "=UPPER(A%d)" % row, "=2.54*%d" % row])
        lengths["B%d" % row].number_format = "0.000"
        lengths["C%d" % row].number_format = "#,##0.00"
        lengths["D%d" % row].number_format = "0.0%"
        lengths["E%d" % row].number_format = "@"
    lengths["A15"] = True
    lengths["B15"] = "=LEN(A2)"
    lengths["A2"].comment = Comment("measured twice", "tests")
    lengths.merge_cells("A17:C17")
    lengths["A17"] = 42.5
    lengths.freeze_panes = "B2"

    masses = book.create_sheet("Masses")
    masses.append(["Item", "Kilograms", "Price", "Tiny", "When"])
    for row, (label, length, mass, share, _) in enumerate(ROWS, start=2):
        masses.append([label, mass / 1000, length * 19.99, share * 1e-6, 44000 + row])
        masses["C%d" % row].number_format = '"$"#,##0.00'
        masses["D%d" % row].number_format = "0.00E+00"
        masses["E%d" % row].number_format = "yyyy-mm-dd"

    notes = book.create_sheet("Notes")
    notes["A1"] = "Only text here"
    notes["A2"] = "=A1&\" and more\""
    notes.sheet_state = "hidden"
    book.defined_names.append(DefinedName("Lengths", attr_text="Lengths!$B$2:$B$13"))
    book.save(path)
    return {"formulas", "hidden sheet", "merged cells", "comments", "defined names",
            "inline strings", "frozen panes"}


# --- xlsxwriter ---------------------------------------------------------------------------

def xlsxwriter_book(path, inline_strings=False):
    """With constant_memory, xlsxwriter writes every string inline and each row at once."""
    import xlsxwriter

    book = xlsxwriter.Workbook(path, {"constant_memory": inline_strings})
    three = book.add_format({"num_format": "0.000"})
    grouped = book.add_format({"num_format": "#,##0.00"})
    percent = book.add_format({"num_format": "0.0%"})
    text = book.add_format({"num_format": "@"})
    date = book.add_format({"num_format": "d mmm yyyy"})
    euro = book.add_format({"num_format": "[$\u20ac-2] #,##0.00"})

    lengths = book.add_worksheet("Lengths")
    lengths.write_row(0, 0, ["Part", "Inches", "Pounds", "Share", "Label", "Upper", "Constant",
                             "Array", "Dynamic"])
    for row, (label, length, mass, share, number_text) in enumerate(ROWS, start=1):
        lengths.write_string(row, 0, label)
        lengths.write_number(row, 1, length, three)
        lengths.write_number(row, 2, mass, grouped)
        lengths.write_number(row, 3, share, percent)
        lengths.write_string(row, 4, number_text, text)
        lengths.write_formula(row, 5, "=UPPER(A%d)" % (row + 1), None, label.upper())
        lengths.write_formula(row, 6, "=2.54*%d" % (row + 1), None, 2.54 * (row + 1))
        # One-cell arrays, as recent spreadsheet versions store ordinary formulas.
        lengths.write_array_formula(row, 7, row, 7, "{=LEN(A%d)*2}" % (row + 1), None,
                                    len(label) * 2)
        lengths.write_dynamic_array_formula(row, 8, row, 8, "=LEN(A%d)" % (row + 1), None,
                                            len(label))
    lengths.write_boolean(14, 0, True)
    lengths.merge_range("A17:C17", 42.5, three)
    lengths.write_comment("A2", "measured twice")
    lengths.freeze_panes(1, 1)

    masses = book.add_worksheet("Masses")
    masses.write_row(0, 0, ["Item", "Kilograms", "Price", "When", "Note"])
    for row, (label, length, mass, _, _) in enumerate(ROWS, start=1):
        masses.write_string(row, 0, label)
        masses.write_number(row, 1, mass / 1000)
        masses.write_number(row, 2, length * 19.99, euro)
        masses.write_number(row, 3, 44000 + row, date)
        masses.write_formula(row, 4, '=A%d&" (kg)"' % (row + 1), None, label + " (kg)")
    masses.autofilter("A1:E13")

    hidden = book.add_worksheet("Hidden")
    hidden.write_string(0, 0, "kept out of sight")
    hidden.write_number(1, 0, 3.5)
    hidden.hide()
    book.define_name("Masses", "=Masses!$B$2:$B$13")
    book.close()
    expected = {"formulas", "array formula", "hidden sheet", "merged cells", "defined names",
                "autofilter", "string formula result", "boolean"}
    # Rows go out as they are written, so the comment does not make it into the file.
    return expected | ({"inline strings"} if inline_strings else {"shared strings", "comments"})


# --- Gnumeric -----------------------------------------------------------------------------

def gnumeric_cell(row, column, value):
    if isinstance(value, bool):
        return '<gnm:Cell Row="%d" Col="%d" ValueType="20">%s</gnm:Cell>' % (
            row, column, "TRUE" if value else "FALSE")
    if isinstance(value, (int, float)):
        return '<gnm:Cell Row="%d" Col="%d" ValueType="40">%r</gnm:Cell>' % (row, column, value)
    if value.startswith("="):
        return '<gnm:Cell Row="%d" Col="%d">%s</gnm:Cell>' % (row, column, escape(value))
    return '<gnm:Cell Row="%d" Col="%d" ValueType="60">%s</gnm:Cell>' % (
        row, column, escape(value))


def gnumeric_sheet(name, cells, formats):
    """cells: (row, column) -> value from 0; formats: column -> number format code."""
    styles = "".join(
        '<gnm:StyleRegion startCol="%d" startRow="0" endCol="%d" endRow="99">'
        '<gnm:Style Format="%s"/></gnm:StyleRegion>' % (
            column, column, escape(code, {'"': "&quot;"}))
        for column, code in formats.items())
    return ("<gnm:Sheet><gnm:Name>%s</gnm:Name><gnm:MaxCol>%d</gnm:MaxCol>"
            "<gnm:MaxRow>%d</gnm:MaxRow><gnm:Styles>%s</gnm:Styles><gnm:Cells>%s</gnm:Cells>"
            "</gnm:Sheet>" % (escape(name), max(c for _, c in cells), max(r for r, _ in cells),
                              styles, "".join(gnumeric_cell(r, c, v)
                                              for (r, c), v in sorted(cells.items()))))


def ssconvert(source, target, exporter):
    environment = dict(os.environ, LC_ALL="C.UTF-8", GSETTINGS_BACKEND="memory")
    done = subprocess.run(["ssconvert", "--export-type=" + exporter, source, target],
                          capture_output=True, text=True, env=environment, timeout=120)
    if done.returncode != 0 or not os.path.exists(target):
        raise RuntimeError("ssconvert %s failed: %s" % (os.path.basename(source),
                                                        done.stderr.strip()))


def gnumeric_book(path):
    """A Gnumeric document (its own XML format) saved as .xlsx by Gnumeric."""
    lengths = {(0, c): title for c, title in enumerate(["Part", "Inches", "Pounds", "Share",
                                                         "Label", "Upper", "Constant"])}
    for row, (label, length, mass, share, text) in enumerate(ROWS, start=1):
        lengths.update({(row, 0): label, (row, 1): length, (row, 2): mass, (row, 3): share,
                        (row, 4): text,
                        (row, 5): "=UPPER(A%d)" % (row + 1),
                        (row, 6): "=2.54*%d" % (row + 1)})
    lengths[(14, 0)] = True
    notes = {(0, 0): "Only text here", (1, 0): '=A1&" and more"', (2, 0): 12.5}
    document = (
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd"><gnm:SheetNameIndex>'
        "<gnm:SheetName>Lengths</gnm:SheetName><gnm:SheetName>Notes</gnm:SheetName>"
        "</gnm:SheetNameIndex><gnm:Sheets>" +
        gnumeric_sheet("Lengths", lengths, {1: "0.000", 2: "#,##0.00", 3: "0.0%", 4: "@"}) +
        gnumeric_sheet("Notes", notes, {}) + "</gnm:Sheets></gnm:Workbook>")
    with tempfile.TemporaryDirectory() as scratch:
        source = os.path.join(scratch, "book.gnumeric")
        with open(source, "w", encoding="utf-8") as out:
            out.write(document)
        ssconvert(source, path, "Gnumeric_Excel:xlsx2")
    return {"formulas", "string formula result", "boolean", "inline strings"}


def gnumeric_from_libreoffice(path):
    """A LibreOffice workbook (numbers in many formats, merged cells, a sheet name in three
    scripts) read and saved again by Gnumeric, in the first edition's flavour of the format.
    Gnumeric drops the hidden state of its sheet."""
    ssconvert(os.path.join(HERE, "corpus", "hidden-merged.xlsx"), path, "Gnumeric_Excel:xlsx")
    return {"formulas", "merged cells", "boolean"}


# --- packages put together by hand --------------------------------------------------------

def declared(xml):
    return '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n' + xml


def relationships_xml(relationships):
    """relationships: (id, type's last segment, target)."""
    return declared('<Relationships xmlns="%s">%s</Relationships>' % (
        PACKAGE_RELATIONSHIPS, "".join(
            '<Relationship Id="%s" Type="%s/%s" Target="%s"/>' % (rid, OFFICE_RELATIONSHIPS,
                                                                  kind, target)
            for rid, kind, target in relationships)))


def content_types_xml(overrides):
    """overrides: part name -> content type (without the SpreadsheetML prefix when short)."""
    return declared(
        '<Types xmlns="%s"><Default Extension="rels" ContentType="application/'
        'vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" '
        'ContentType="application/xml"/>%s</Types>' % (CONTENT_TYPES, "".join(
            '<Override PartName="/%s" ContentType="%s"/>' % (
                name, kind if "/" in kind else SPREADSHEETML + kind + "+xml")
            for name, kind in overrides.items())))


def workbook_xml(sheet_names):
    return declared('<workbook xmlns="%s" xmlns:r="%s"><bookViews><workbookView/></bookViews>'
                    "<sheets>%s</sheets></workbook>" % (MAIN, OFFICE_RELATIONSHIPS, "".join(
                        '<sheet name="%s" sheetId="%d" r:id="rIdSheet%d"/>' % (name, i, i)
                        for i, name in enumerate(sheet_names, start=1))))


def worksheet_xml(rows):
    """rows: row number -> cell elements as XML text."""
    return declared('<worksheet xmlns="%s"><sheetData>%s</sheetData></worksheet>' % (
        MAIN, "".join('<row r="%d">%s</row>' % (number, cells)
                      for number, cells in sorted(rows.items()))))


STYLES = declared(
    '<styleSheet xmlns="%s"><numFmts count="2"><numFmt numFmtId="164" formatCode="0.000"/>'
    '<numFmt numFmtId="165" formatCode="#,##0.00"/></numFmts>'
    '<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
    '<fills count="2"><fill><patternFill patternType="none"/></fill>'
    '<fill><patternFill patternType="gray125"/></fill></fills>'
    '<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>'
    '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/>'
    '</cellStyleXfs><cellXfs count="4"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" '
    'xfId="0"/><xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" '
    'applyNumberFormat="1"/><xf numFmtId="165" fontId="0" fillId="0" borderId="0" xfId="0" '
    'applyNumberFormat="1"/><xf numFmtId="10" fontId="0" fillId="0" borderId="0" xfId="0" '
    'applyNumberFormat="1"/></cellXfs><cellStyles count="1"><cellStyle name="Normal" '
    'xfId="0" builtinId="0"/></cellStyles></styleSheet>' % MAIN)

APP_PROPERTIES = declared(
    '<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/'
    'extended-properties"><Application>Microsoft Excel</Application></Properties>')


def inline(reference, text):
    return '<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (reference, escape(text))


def number(reference, value, style=None):
    return '<c r="%s"%s><v>%r</v></c>' % (reference, ' s="%d"' % style if style else "", value)


def measurement_rows(string_cell, styled=True):
    """A measurement sheet; string_cell(reference, text) writes a text cell."""
    rows = {1: string_cell("A1", "Part") + string_cell("B1", "Inches") +
            string_cell("C1", "Pounds") + string_cell("D1", "Label") +
            string_cell("E1", "Twice") + string_cell("F1", "Tag")}
    for row, (label, length, mass, _, text) in enumerate(ROWS, start=2):
        rows[row] = (string_cell("A%d" % row, label) +
                     number("B%d" % row, length, 1 if styled else None) +
                     number("C%d" % row, mass, 2 if styled else None) +
                     string_cell("D%d" % row, text) +
                     '<c r="E%d"><f>B%d*2</f><v>%r</v></c>' % (row, row, length * 2) +
                     '<c r="F%d" t="str"><f>A%d&amp;" tag"</f><v>%s tag</v></c>' % (
                         row, row, escape(label)))
    return rows


class SharedStrings:
    """Collects the strings of a hand-made workbook into one table."""

    def __init__(self):
        self.items = []

    def cell(self, reference, text):
        if text not in self.items:
            self.items.append(text)
        return '<c r="%s" t="s"><v>%d</v></c>' % (reference, self.items.index(text))

    def xml(self):
        return declared('<sst xmlns="%s" count="%d" uniqueCount="%d">%s</sst>' % (
            MAIN, len(self.items), len(self.items),
            "".join("<si><t>%s</t></si>" % escape(item) for item in self.items)))


def write_package(path, parts):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as package:
        for name, text in parts:
            package.writestr(name, text)


def package_parts(sheets, strings, workbook="xl/workbook.xml", targets=None, styles=True,
                  app=True, entry_names=None, extra=()):
    """The parts of a workbook package. sheets: (name, part, rows); targets: part -> the
    relationship target naming it (default: relative to the workbook's folder); entry_names:
    part -> the name its zip entry is stored under."""
    targets = targets or {}
    entry_names = entry_names or {}
    folder = workbook.rpartition("/")[0] + "/"

    def target(part):
        return targets.get(part, part[len(folder):] if part.startswith(folder) else part)

    overrides = {workbook: "sheet.main"}
    relations = []
    parts = []
    for i, (_, part, rows) in enumerate(sheets, start=1):
        overrides[part] = "worksheet"
        relations.append(("rIdSheet%d" % i, "worksheet", target(part)))
        parts.append((part, worksheet_xml(rows)))
    if strings is not None:
        part = folder + "sharedStrings.xml"
        overrides[entry_names.get(part, part)] = "sharedStrings"
        relations.append(("rIdStrings", "sharedStrings", target(part)))
        parts.append((part, strings.xml()))
    if styles:
        part = folder + "styles.xml"
        overrides[part] = "styles"
        relations.append(("rIdStyles", "styles", target(part)))
        parts.append((part, STYLES))
    for part, kind, xml in extra:
        overrides[entry_names.get(part, part)] = kind
        relations.append(("rId" + kind, kind, target(part)))
        parts.append((part, xml))
    package_relations = [("rId1", "officeDocument", targets.get(workbook, workbook))]
    if app:
        overrides["docProps/app.xml"] = ("application/vnd.openxmlformats-officedocument."
                                         "extended-properties+xml")
        package_relations.append(("rId2", "extended-properties",
                                  targets.get("docProps/app.xml", "docProps/app.xml")))
    head = [("[Content_Types].xml", content_types_xml(overrides)),
            ("_rels/.rels", relationships_xml(package_relations)),
            (workbook, workbook_xml([name for name, _, _ in sheets])),
            (folder + "_rels/" + workbook.rpartition("/")[2] + ".rels",
             relationships_xml(relations))]
    if app:
        head.append(("docProps/app.xml", APP_PROPERTIES))
    return [(entry_names.get(name, name), xml) for name, xml in head + parts]


def notes_rows(string_cell):
    return {1: string_cell("A1", "Only text here") +
            '<c r="B1" t="str"><f>A1&amp;" and more"</f><v>Only text here and more</v></c>',
            3: number("A3", 12.5) + string_cell("B3", "12.5")}


def handmade_absolute_targets(path):
    """Every relationship target absolute ("/xl/worksheets/sheet1.xml")."""
    strings = SharedStrings()
    sheets = [("Lengths", "xl/worksheets/sheet1.xml", measurement_rows(strings.cell)),
              ("Notes", "xl/worksheets/sheet2.xml", notes_rows(strings.cell))]
    parts = ["xl/workbook.xml", "docProps/app.xml", "xl/sharedStrings.xml", "xl/styles.xml"]
    targets = {part: "/" + part for part in parts + [part for _, part, _ in sheets]}
    write_package(path, package_parts(sheets, strings, targets=targets))
    return set()


def handmade_sheets_elsewhere(path):
    """The sheets in xl/sheets/ under names of their own, one reached through "../"."""
    strings = SharedStrings()
    sheets = [("Lengths", "xl/sheets/data.xml", measurement_rows(strings.cell)),
              ("Notes", "xl/sheets/notes.xml", notes_rows(strings.cell))]
    write_package(path, package_parts(sheets, strings,
                                      targets={"xl/sheets/notes.xml": "../xl/sheets/notes.xml"}))
    return set()


def handmade_bare(path):
    """No styles, no document properties, no shared strings: text only inline."""
    sheets = [("Lengths", "xl/worksheets/sheet1.xml", measurement_rows(inline, styled=False)),
              ("Notes", "xl/worksheets/sheet2.xml", notes_rows(inline))]
    write_package(path, package_parts(sheets, None, styles=False, app=False))
    return {"inline strings", "formulas"}


def handmade_mixed_case(path):
    """Entries spelled otherwise than the relationships name them (xl/SharedStrings.xml for
    "sharedStrings.xml"), a shared-string cell without an index, one-cell array formulas and
    a calculation chain, stored as xl/CalcChain.xml, that goes when a formula is overwritten."""
    strings = SharedStrings()
    lengths = measurement_rows(strings.cell)
    lengths[15] = ('<c r="A15" t="s"><v/></c><c r="B15" t="s"><v></v></c>' +
                   '<c r="C15"><f t="array" ref="C15">SUM(B2:B4*2)</f><v>%r</v></c>' % (
                       sum(length * 2 for _, length, _, _, _ in ROWS[:3])) +
                   '<c r="D15" t="str"><f t="array" ref="D15">UPPER(A2)</f><v>BOLT 1</v></c>')
    sheets = [("Lengths", "xl/worksheets/sheet1.xml", lengths),
              ("Notes", "xl/worksheets/sheet2.xml", notes_rows(strings.cell))]
    chain = declared('<calcChain xmlns="%s">%s</calcChain>' % (MAIN, "".join(
        '<c r="E%d" i="1"/>' % row for row in range(2, 14))))
    entry_names = {"xl/sharedStrings.xml": "xl/SharedStrings.xml",
                   "xl/calcChain.xml": "xl/CalcChain.xml"}
    write_package(path, package_parts(sheets, strings, entry_names=entry_names,
                                      extra=[("xl/calcChain.xml", "calcChain", chain)]))
    return set()


# File name, and the function that writes it and returns what package_features must find.
PRODUCERS = [
    ("openpyxl-book.xlsx", openpyxl_book),
    ("xlsxwriter-book.xlsx", xlsxwriter_book),
    ("xlsxwriter-inline-strings.xlsx", lambda path: xlsxwriter_book(path, inline_strings=True)),
    ("gnumeric-book.xlsx", gnumeric_book),
    ("gnumeric-from-libreoffice.xlsx", gnumeric_from_libreoffice),
    ("handmade-absolute-targets.xlsx", handmade_absolute_targets),
    ("handmade-sheets-elsewhere.xlsx", handmade_sheets_elsewhere),
    ("handmade-bare.xlsx", handmade_bare),
    ("handmade-mixed-case.xlsx", handmade_mixed_case),
]


def main(argv):
    if len(argv) != 2:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    output = os.path.abspath(argv[1])
    os.makedirs(output, exist_ok=True)
    problems = []
    for name, write in PRODUCERS:
        path = os.path.join(output, name)
        try:
            expected = write(path)
        except (ImportError, FileNotFoundError) as error:
            problems.append("%s: the program that writes it is missing (%s); "
                            "tools/install-deps installs it" % (name, error))
            continue
        features = package_features(path)
        lost = expected - features
        if lost:
            problems.append("%s: not in the file: %s" % (name, ", ".join(sorted(lost))))
    for line in problems:
        print("make_producer_corpus: " + line, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
