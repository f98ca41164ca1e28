#!/usr/bin/python3
"""Writes the read-back corpus: workbooks as LibreOffice saves them, each with several sheets
of numbers in many formats and one or more features a real workbook carries (charts, pivot
tables, pictures, comments, macros ...). Run with Debian's python3 (it needs python3-uno):

    /usr/bin/python3 tests/readback/make_corpus.py [OUTPUT_FOLDER]

The files are committed; running this again regenerates them. After writing each file it
looks inside the zip and fails when a feature it asked for did not land there.

Frozen panes and the active sheet are missing on purpose: a headless LibreOffice 7.4 keeps
them in the view of a document, and a hidden document's view is not written to .xlsx.
"""

import os
import sys
import tempfile

import uno

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from office import Office, file_url, property_values  # noqa: E402
from package_features import package_features  # noqa: E402
from png_image import gradient_png  # noqa: E402

# LibreOffice offers two .xlsx flavours: "Excel 2007-365" and "Office Open XML Spreadsheet".
XLSX_FILTER = "Calc MS Excel 2007 XML"
OOXML_FILTER = "Calc Office Open XML"
XLSM_FILTER = "Calc MS Excel 2007 VBA XML"
XLTX_FILTER = "Calc MS Excel 2007 XML Template"


def enum(type_name, value):
    return uno.Enum(type_name, value)


def cell_address(sheet_index, column, row):
    return uno.createUnoStruct("com.sun.star.table.CellAddress", sheet_index, column, row)


class Workbook:
    """A new Calc document and the helpers to fill it."""

    def __init__(self, office):
        self.office = office
        self.doc = office.new_spreadsheet()
        self.doc.DocumentProperties.Author = "Brindlemark tests"
        self.locale = uno.createUnoStruct("com.sun.star.lang.Locale")
        self.locale.Language = "en"
        self.locale.Country = "US"

    def format_key(self, code):
        formats = self.doc.NumberFormats
        key = formats.queryKey(code, self.locale, False)
        return key if key != -1 else formats.addNew(code, self.locale)

    def sheet(self, index, name):
        """Sheet number index (0-based), created or renamed to name."""
        sheets = self.doc.Sheets
        while sheets.Count <= index:
            sheets.insertNewByName("Sheet%d" % (sheets.Count + 1), sheets.Count)
        sheet = sheets.getByIndex(index)
        sheet.Name = name
        return sheet

    def index_of(self, sheet):
        return sheet.RangeAddress.Sheet

    def save(self, path, filter_name):
        self.doc.storeToURL(file_url(path), property_values(FilterName=filter_name))
        self.doc.close(True)


# Columns of a number sheet: header, number format (None: General), and how a row's seed
# becomes the cell's content.
NUMBER_COLUMNS = [
    ("Plain", None, lambda s: s % 97 - 20),
    ("Decimals", "0.000", lambda s: (s * 7919 % 100000) / 1000.0 - 15),
    ("Thousands", "#,##0.00", lambda s: s * 1234.567 + 0.125),
    ("Currency", "[$$-409]#,##0.00;[RED]-[$$-409]#,##0.00", lambda s: (s % 40 - 10) * 19.99),
    ("Percent", "0.0%", lambda s: (s % 13) / 16.0),
    ("Date", "YYYY-MM-DD", lambda s: 43000 + s * 17),
    ("Text number", "@", lambda s: "%g" % (s * 0.75 + 1)),
    ("Scientific", "0.00E+00", lambda s: (s + 1) * 1.5e-7),
    ("Parentheses", "#,##0.0_);(#,##0.0)", lambda s: (s % 11 - 5) * 101.5),
    ("Fraction", "# ?/?", lambda s: s / 4.0),
    ("Time", "HH:MM:SS", lambda s: (s % 24) / 24.0 + 0.01),
    ("Tiny", "0.000000000", lambda s: 0.1 + s * 1e-9),
]


def fill_number_sheet(book, sheet, seed, rows=10, columns=NUMBER_COLUMNS):
    """A header row and rows of numbers in every format of NUMBER_COLUMNS."""
    for column, (title, code, _) in enumerate(columns):
        sheet.getCellByPosition(column, 0).setString(title)
    for column, (_, code, make) in enumerate(columns):
        key = book.format_key(code) if code else None
        for row in range(1, rows + 1):
            cell = sheet.getCellByPosition(column, row)
            value = make(seed * 31 + row * 7 + column)
            if key is not None:
                cell.NumberFormat = key
            if isinstance(value, str):
                cell.setString(value)
            else:
                cell.setValue(value)
    # A few cells a unit conversion must leave alone, and some it must convert.
    last = rows + 1
    sheet.getCellByPosition(0, last).setString("Total")
    sheet.getCellByPosition(1, last).setFormula("=SUM(B2:B%d)" % (rows + 1))
    sheet.getCellByPosition(2, last).setString("1,234.5")
    sheet.getCellByPosition(3, last).setString("n/a")
    sheet.getCellByPosition(4, last).setFormula("=TRUE()")
    sheet.getCellByPosition(5, last).setString("(12.5)")
    return rows + 2


def number_sheets(book, count, seed, first_index=0):
    sheets = []
    for i in range(count):
        sheet = book.sheet(first_index + i, "Numbers %d" % (i + 1) if i else "Numbers")
        fill_number_sheet(book, sheet, seed + i)
        sheets.append(sheet)
    return sheets


def range_address(sheet, reference):
    return sheet.getCellRangeByName(reference).RangeAddress


# Features, each added to an existing workbook.

def add_chart(book, sheet):
    rectangle = uno.createUnoStruct("com.sun.star.awt.Rectangle", 1000, 8000, 12000, 7000)
    sheet.Charts.addNewByName("Measurements", rectangle,
                              (range_address(sheet, "B1:D11"),), True, False)


def add_pivot_table(book, sheet):
    """A pivot table of a category column against a value column, on the same sheet."""
    sheet.getCellByPosition(25, 0).setString("Kind")
    sheet.getCellByPosition(26, 0).setString("Length")
    kinds = ["bolt", "nut", "beam", "pipe"]
    for row in range(1, 13):
        sheet.getCellByPosition(25, row).setString(kinds[row % len(kinds)])
        sheet.getCellByPosition(26, row).setValue(row * 2.5 + 0.25)
    tables = sheet.DataPilotTables
    descriptor = tables.createDataPilotDescriptor()
    descriptor.setSourceRange(range_address(sheet, "Z1:AA13"))
    fields = descriptor.DataPilotFields
    kind = fields.getByIndex(0)
    kind.Orientation = enum("com.sun.star.sheet.DataPilotFieldOrientation", "ROW")
    length = fields.getByIndex(1)
    length.Orientation = enum("com.sun.star.sheet.DataPilotFieldOrientation", "DATA")
    length.Function = enum("com.sun.star.sheet.GeneralFunction", "SUM")
    tables.insertNewByName("Totals", cell_address(book.index_of(sheet), 28, 0), descriptor)


def add_image(book, sheet):
    folder = tempfile.mkdtemp(prefix="bm-corpus-")
    png = os.path.join(folder, "gradient.png")
    with open(png, "wb") as out:
        out.write(gradient_png())
    provider = book.office.context.ServiceManager.createInstanceWithContext(
        "com.sun.star.graphic.GraphicProvider", book.office.context)
    graphic = provider.queryGraphic(property_values(URL=file_url(png)))
    shape = book.doc.createInstance("com.sun.star.drawing.GraphicObjectShape")
    shape.Graphic = graphic
    sheet.DrawPage.add(shape)
    shape.setSize(uno.createUnoStruct("com.sun.star.awt.Size", 3000, 2000))
    shape.setPosition(uno.createUnoStruct("com.sun.star.awt.Point", 14000, 1000))
    os.remove(png)
    os.rmdir(folder)


def add_comments(book, sheet):
    index = book.index_of(sheet)
    # On a number that gets converted, on a text and on an empty cell.
    sheet.Annotations.insertNew(cell_address(index, 1, 2), "Measured twice")
    sheet.Annotations.insertNew(cell_address(index, 0, 0), "Header note")
    sheet.Annotations.insertNew(cell_address(index, 24, 4), "Nothing here yet")


def add_hyperlinks(book, sheet):
    for row, (label, url) in enumerate([("Catalogue", "https://example.com/catalogue"),
                                        ("42.5", "https://example.com/item/42"),
                                        ("Sheet link", "#'Numbers'.A1")], start=1):
        cell = sheet.getCellByPosition(20, row)
        field = book.doc.createInstance("com.sun.star.text.TextField.URL")
        field.URL = url
        field.Representation = label
        cell.insertTextContent(cell.createTextCursor(), field, False)
    sheet.getCellByPosition(20, 5).setFormula('=HYPERLINK("https://example.com";"Site")')


def add_table_with_autofilter(book, sheet):
    ranges = book.doc.DatabaseRanges
    ranges.addNewByName("Measurements", range_address(sheet, "A1:L11"))
    ranges.getByName("Measurements").AutoFilter = True


def add_sheet_autofilter(book, sheet):
    """An unnamed database range with an autofilter, as the Data > AutoFilter menu makes."""
    book.doc.CurrentController.select(sheet.getCellRangeByName("A1:L11"))
    dispatcher = book.office.context.ServiceManager.createInstanceWithContext(
        "com.sun.star.frame.DispatchHelper", book.office.context)
    book.doc.CurrentController.setActiveSheet(sheet)
    dispatcher.executeDispatch(book.doc.CurrentController.Frame, ".uno:DataFilterAutoFilter",
                               "", 0, ())


def add_conditional_formats(book, sheet):
    target = sheet.getCellRangeByName("B2:C11")
    formats = target.ConditionalFormat
    formats.addNew(property_values(
        Operator=enum("com.sun.star.sheet.ConditionOperator", "GREATER"),
        Formula1="10", StyleName="Good"))
    formats.addNew(property_values(
        Operator=enum("com.sun.star.sheet.ConditionOperator", "LESS"),
        Formula1="0", StyleName="Bad"))
    target.ConditionalFormat = formats


def add_data_validation(book, sheet):
    decimals = sheet.getCellRangeByName("B2:B11")
    rule = decimals.Validation
    rule.Type = enum("com.sun.star.sheet.ValidationType", "DECIMAL")
    rule.setOperator(enum("com.sun.star.sheet.ConditionOperator", "BETWEEN"))
    rule.setFormula1("-1000")
    rule.setFormula2("100000")
    rule.ShowErrorMessage = True
    rule.ErrorMessage = "A length between -1000 and 100000"
    decimals.Validation = rule
    choice = sheet.getCellRangeByName("W2:W4")
    rule = choice.Validation
    rule.Type = enum("com.sun.star.sheet.ValidationType", "LIST")
    rule.setFormula1('"in";"cm";"mm"')
    choice.Validation = rule
    sheet.getCellByPosition(22, 1).setString("in")


def add_defined_names(book, sheet):
    names = book.doc.NamedRanges
    origin = cell_address(book.index_of(sheet), 0, 0)
    names.addNewByName("Lengths", "$'%s'.$B$2:$B$11" % sheet.Name, origin, 0)
    names.addNewByName("Factor", "2.54", origin, 0)
    sheet.getCellByPosition(23, 1).setFormula("=SUM(Lengths)*Factor")
    sheet.getCellByPosition(23, 2).setFormula("=MAX(Lengths)")


def add_basic_module(book, sheet):
    """A macro module in VBA mode: only then does LibreOffice write xl/vbaProject.bin."""
    libraries = book.doc.BasicLibraries
    libraries.VBACompatibilityMode = True
    standard = libraries.getByName("Standard")
    standard.insertByName("Conversions", "Option VBASupport 1\n"
                          "Function InchToCm(x)\n    InchToCm = x * 2.54\nEnd Function\n"
                          "Sub Hello()\n    Range(\"A1\").Value = \"Hello\"\nEnd Sub\n")


def add_rich_text(book, sheet):
    for row, (text, bold) in enumerate([("Bold and plain", 4), ("12.5", 2),
                                        ("Red -7", 3)], start=1):
        cell = sheet.getCellByPosition(21, row)
        cell.setString(text)
        cursor = cell.createTextCursor()
        cursor.gotoStart(False)
        cursor.goRight(bold, True)
        cursor.CharWeight = 150.0
        cursor.CharColor = 0xC00000


def use_1904_dates(book):
    date = uno.createUnoStruct("com.sun.star.util.Date")
    date.Day, date.Month, date.Year = 1, 1, 1904
    book.doc.NullDate = date


def add_formulas(book, sheet):
    cells = {
        "N2": "=B2*2.54", "N3": "=SUM(B2:D11)", "N4": "=ROUND(AVERAGE(C2:C11);3)",
        "N5": '="Length "&B2', "N6": "=B2>0", "N7": "=1/0", "N8": "=IF(B3>5;B3;\"small\")",
        "N9": "=$'Numbers'.B2+1",
    }
    for reference, formula in cells.items():
        sheet.getCellRangeByName(reference).setFormula(formula)
    # An array whose cells show text: the converter leaves it alone (see build_array).
    sheet.getCellRangeByName("O2:O5").setArrayFormula('=B2:B5&" in"')
    # A column of alike formulas, the kind a spreadsheet could store as one shared formula.
    for row in range(2, 12):
        sheet.getCellRangeByName("P%d" % row).setFormula("=A%d+B%d" % (row, row))


def hide_sheet(book, sheet):
    sheet.IsVisible = False


def merge_cells(book, sheet):
    # The covered cells keep numbers of their own, as a file from elsewhere may have them.
    sheet.getCellRangeByName("AE1").setValue(7.5)
    sheet.getCellRangeByName("AF1").setValue(8.5)
    sheet.getCellRangeByName("AE1:AF2").merge(True)
    sheet.getCellRangeByName("A13:C13").merge(True)


# The corpus: file name, filter, number of number sheets, and the features as
# (function, sheet number) pairs; the features the zip must show.

def build_chart(book):
    sheets = number_sheets(book, 3, 1)
    add_chart(book, sheets[0])


def build_pivot(book):
    sheets = number_sheets(book, 2, 2)
    add_pivot_table(book, sheets[0])


def build_image(book):
    sheets = number_sheets(book, 2, 3)
    add_image(book, sheets[1])


def build_comments(book):
    sheets = number_sheets(book, 2, 4)
    add_comments(book, sheets[0])
    add_comments(book, sheets[1])


def build_hyperlinks(book):
    sheets = number_sheets(book, 2, 5)
    add_hyperlinks(book, sheets[0])


def build_table(book):
    sheets = number_sheets(book, 2, 6)
    add_table_with_autofilter(book, sheets[0])
    add_sheet_autofilter(book, sheets[1])


def build_conditional(book):
    sheets = number_sheets(book, 2, 7)
    add_conditional_formats(book, sheets[0])
    add_conditional_formats(book, sheets[1])


def build_validation(book):
    sheets = number_sheets(book, 2, 8)
    add_data_validation(book, sheets[1])


def build_names(book):
    sheets = number_sheets(book, 2, 9)
    add_defined_names(book, sheets[0])


def build_macros(book):
    sheets = number_sheets(book, 2, 10)
    add_basic_module(book, sheets[0])


def build_rich_text(book):
    sheets = number_sheets(book, 2, 11)
    add_rich_text(book, sheets[0])


def build_1904(book):
    use_1904_dates(book)
    number_sheets(book, 2, 12)


def build_formulas(book):
    sheets = number_sheets(book, 2, 13)
    add_formulas(book, sheets[0])


def build_layout(book):
    sheets = number_sheets(book, 4, 14)
    hide_sheet(book, sheets[2])
    merge_cells(book, sheets[0])
    sheets[3].Name = "Bob's Längen – 長さ (cm)"


def build_everything(book):
    use_1904_dates(book)
    sheets = number_sheets(book, 4, 15)
    add_chart(book, sheets[0])
    add_pivot_table(book, sheets[3])
    add_image(book, sheets[1])
    add_comments(book, sheets[1])
    add_hyperlinks(book, sheets[2])
    add_table_with_autofilter(book, sheets[1])
    add_conditional_formats(book, sheets[0])
    add_data_validation(book, sheets[2])
    add_defined_names(book, sheets[0])
    add_basic_module(book, sheets[0])
    add_rich_text(book, sheets[1])
    add_formulas(book, sheets[2])
    hide_sheet(book, sheets[3])
    merge_cells(book, sheets[1])


def build_array(book):
    """An array formula with numbers in it: only the whole array could change, so the
    converter refuses the file and leaves it as it was."""
    sheets = number_sheets(book, 2, 17)
    sheets[1].getCellRangeByName("N2:N5").setArrayFormula("=B2:B5*10")


def build_many_cells(book):
    """Thousands of numbers on one sheet, in every format, for many writes in one part."""
    sheet = book.sheet(0, "Many")
    fill_number_sheet(book, sheet, 18, rows=400)


def build_template(book):
    sheets = number_sheets(book, 2, 16)
    add_formulas(book, sheets[1])


CORPUS = [
    ("chart.xlsx", XLSX_FILTER, build_chart, {"chart"}),
    ("pivot-table.xlsx", OOXML_FILTER, build_pivot, {"pivot table"}),
    ("image.xlsx", XLSX_FILTER, build_image, {"image"}),
    ("comments.xlsx", OOXML_FILTER, build_comments, {"comments"}),
    ("hyperlinks.xlsx", XLSX_FILTER, build_hyperlinks, {"hyperlinks"}),
    ("table-autofilter.xlsx", XLSX_FILTER, build_table, {"autofilter"}),
    ("conditional-formats.xlsx", OOXML_FILTER, build_conditional, {"conditional format"}),
    ("data-validation.xlsx", XLSX_FILTER, build_validation, {"data validation"}),
    ("defined-names.xlsx", OOXML_FILTER, build_names, {"defined names"}),
    ("macros.xlsm", XLSM_FILTER, build_macros, {"vba project", "macro-enabled"}),
    ("rich-text.xlsx", XLSX_FILTER, build_rich_text, {"rich text"}),
    ("date1904.xlsx", OOXML_FILTER, build_1904, {"date1904"}),
    ("formulas.xlsx", XLSX_FILTER, build_formulas,
     {"formulas", "array formula", "string formula result", "error value"}),
    ("hidden-merged.xlsx", XLSX_FILTER, build_layout, {"hidden sheet", "merged cells"}),
    ("everything.xlsm", XLSM_FILTER, build_everything,
     {"chart", "pivot table", "image", "comments", "hyperlinks", "autofilter",
      "conditional format", "data validation", "defined names", "vba project", "rich text",
      "date1904", "formulas", "array formula", "hidden sheet", "merged cells"}),
    ("template.xltx", XLTX_FILTER, build_template, {"formulas"}),
    ("array-formula.xlsx", XLSX_FILTER, build_array, {"array formula"}),
    ("many-cells.xlsx", OOXML_FILTER, build_many_cells, {"shared strings"}),
]


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    output = os.path.abspath(argv[1]) if len(argv) > 1 else os.path.join(here, "corpus")
    os.makedirs(output, exist_ok=True)
    missing = []
    with Office() as office:
        for name, filter_name, build, expected in CORPUS:
            book = Workbook(office)
            build(book)
            path = os.path.join(output, name)
            book.save(path, filter_name)
            features = package_features(path)
            lost = expected - features
            if lost:
                missing.append("%s: %s" % (name, ", ".join(sorted(lost))))
            print("%-28s %6d bytes  %s" % (name, os.path.getsize(path),
                                          ", ".join(sorted(features))))
    for line in missing:
        print("NOT IN THE FILE: " + line, file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
