#pragma once
// Spreadsheet number formats: a format code ("#,##0.00", "m/d/yyyy", "0%;[Red]-0%") turns a
// cell's value into the text the cell displays. Compile a code once, format many values.

#include "number_locale.h"

#include <memory>
#include <string>
#include <string_view>

namespace brindlemark::numfmt {

enum class DateSystem { Date1900, Date1904 };

// What a format shows a number as; decides nothing by itself but helps callers and tests.
enum class FormatKind {
    General,
    Number,
    Percent,
    Scientific,
    Fraction,
    Date,
    Time,
    DateTime,
    Text
};

class NumberFormat {
  public:
    // Never throws: a code that cannot be understood displays like General.
    static NumberFormat compile(std::string_view formatCode);
    static const NumberFormat& general();

    FormatKind kind() const;
    // The text a number shows under this format.
    std::string format(double value, const NumberLocale& locale,
                       DateSystem dates = DateSystem::Date1900) const;
    // The text a text cell shows (the text section, "@"); the text itself without one.
    std::string formatText(std::string_view text) const;

    NumberFormat(NumberFormat&&) noexcept;
    NumberFormat& operator=(NumberFormat&&) noexcept;
    ~NumberFormat();

  private:
    struct Compiled;
    explicit NumberFormat(std::shared_ptr<const Compiled> compiled);
    std::shared_ptr<const Compiled> compiled_;
};

// The code of a built-in format id (0-22, 27-81) as a US English spreadsheet shows it,
// the East Asian and Thai ids falling back to the US code of the same kind; empty when the
// id has no built-in code (23-26, 82 and above).
std::string builtinFormatCode(int id);

} // namespace brindlemark::numfmt
