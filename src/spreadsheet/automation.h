#pragma once
// The automation interface: what the conversion core needs from a spreadsheet engine.
// An application opens workbooks; a workbook has worksheets in tab order and an active
// sheet; a worksheet has a used range and cells with a displayed text and a value.
// Every engine (the built-in OOXML and CSV engines, LibreOffice, Excel on Windows)
// sits behind these classes. Failures are thrown as AutomationError with a message
// that names the file and the cause, ready to show to the user.

#include "cell_reference.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace brindlemark::spreadsheet {

class AutomationError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class CellKind { Empty, Number, Text, Boolean, Error };

// What a cell holds, as opposed to what it displays.
struct CellValue {
    CellKind kind = CellKind::Empty;
    double number = 0.0; // Number; Boolean as 0 or 1
    std::string text;    // Text; Error as its code ("#DIV/0!")
};

class Worksheet {
  public:
    virtual ~Worksheet() = default;

    virtual std::string name() const = 0;
    virtual bool hidden() const = 0;

    // The rectangle from the first to the last stored cell; A1:A1 for an empty sheet,
    // as a spreadsheet application reports it.
    virtual CellRange usedRange() const = 0;

    // The text the cell shows, empty for an empty cell. Never depends on column width.
    virtual std::string text(CellAddress cell) const = 0;
    virtual CellValue value(CellAddress cell) const = 0;

    // Whether the cell's number format shows a date or a time. Such a cell holds a date
    // serial, never a measurement, whatever its text looks like ("2023" under "yyyy").
    virtual bool showsDateOrTime(CellAddress cell) const { return false; }

    // Why the cell's text cannot be known, when it cannot: a formula saved without its
    // result that could not be computed. Empty when the text is known.
    virtual std::string unknownTextReason(CellAddress cell) const { return {}; }

    // Replaces the cell's content by a number; the cell keeps its formatting.
    // Throws AutomationError when the spreadsheet refuses (a locked cell of a
    // protected sheet, part of an array formula).
    virtual void setValue(CellAddress cell, double number) = 0;

    // Calls visit for every cell of the range that may hold something, rows outer and
    // columns inner. Cells never stored are skipped: visiting only these gives the same
    // outcome as visiting every cell of the range. visit may call setValue on the
    // cell it was given.
    virtual void forEachStoredCell(const CellRange& range,
                                   const std::function<void(CellAddress)>& visit) = 0;
};

class Workbook {
  public:
    virtual ~Workbook() = default;

    virtual std::filesystem::path path() const = 0;
    virtual std::size_t worksheetCount() const = 0;
    // 0-based, in the workbook's tab order; hidden sheets included.
    virtual Worksheet& worksheet(std::size_t index) = 0;
    virtual Worksheet& activeSheet() = 0;
    virtual std::size_t activeSheetIndex() const = 0;

    // True once a cell was written since the workbook was opened or last saved.
    virtual bool modified() const = 0;

    // What the user should know about the work on this file that did not stop it (formula
    // results that could not be refreshed), one sentence each.
    virtual std::vector<std::string> warnings() const { return {}; }

    // Saves in place, in the same format. Atomic: on failure the file on disk is
    // unchanged and AutomationError is thrown.
    virtual void save() = 0;
};

class Application {
  public:
    virtual ~Application() = default;

    // A short name for messages ("built-in OOXML engine", "LibreOffice Calc").
    virtual std::string name() const = 0;

    // Opens the workbook; it becomes the last of the open workbooks.
    virtual Workbook& open(const std::filesystem::path& path) = 0;
    virtual std::size_t workbookCount() const = 0;
    virtual Workbook& workbook(std::size_t index) = 0; // 0-based

    // Closes every workbook without saving and ends the application.
    virtual void quit() = 0;
};

} // namespace brindlemark::spreadsheet
