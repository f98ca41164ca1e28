// Cells per second for the common formats, against plain std::to_chars of the same
// values measured in the same run. Prints ratios; asserts nothing.

#include "spreadsheet/numfmt/number_format.h"
#include "spreadsheet/numfmt/numeric_text.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace brindlemark::numfmt;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kCells = 200000;
constexpr int kRounds = 5;

// Best of several rounds: the least disturbed by other work on the machine.
double secondsPerRound(const std::function<std::size_t()>& round) {
    double best = 1e9;
    std::size_t sink = 0;
    for (int i = 0; i < kRounds; ++i) {
        auto start = Clock::now();
        sink += round();
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        best = seconds < best ? seconds : best;
    }
    if (sink == 42) std::puts(""); // keeps the work observable
    return best;
}

std::vector<double> amounts() {
    std::mt19937_64 random(20240601);
    std::uniform_real_distribution<double> magnitude(-6, 9);
    std::vector<double> values(kCells);
    for (double& value : values) {
        value = std::pow(10.0, magnitude(random));
        if (random() % 4 == 0) value = -value;
    }
    return values;
}

std::vector<double> serials() {
    std::mt19937_64 random(20240602);
    std::uniform_real_distribution<double> days(1, 60000);
    std::vector<double> values(kCells);
    for (double& value : values)
        value = days(random);
    return values;
}

std::size_t toCharsRound(const std::vector<double>& values) {
    std::size_t total = 0;
    char buffer[64];
    for (double value : values) {
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        total += static_cast<std::size_t>(result.ptr - buffer);
    }
    return total;
}

std::size_t formatRound(const NumberFormat& format, const std::vector<double>& values) {
    std::size_t total = 0;
    NumberLocale locale = NumberLocale::usEnglish();
    for (double value : values)
        total += format.format(value, locale).size();
    return total;
}

void report(const char* name, double seconds, double baselineSeconds) {
    std::printf("%-28s %12.0f cells/s %8.1f ns/cell   %5.2fx the to_chars baseline\n", name,
                kCells / seconds, seconds * 1e9 / kCells, seconds / baselineSeconds);
}

} // namespace

int main() {
    std::vector<double> numbers = amounts();
    std::vector<double> dates = serials();

    double baseline = secondsPerRound([&] { return toCharsRound(numbers); });
    std::printf("%-28s %12.0f cells/s %8.1f ns/cell   (baseline)\n", "std::to_chars shortest",
                kCells / baseline, baseline * 1e9 / kCells);

    NumberFormat general = NumberFormat::compile("General");
    NumberFormat grouped = NumberFormat::compile("#,##0.00");
    NumberFormat currency = NumberFormat::compile(builtinFormatCode(7));
    NumberFormat date = NumberFormat::compile("m/d/yyyy");
    NumberFormat dateTime = NumberFormat::compile("yyyy-mm-dd hh:mm:ss");

    report("General", secondsPerRound([&] { return formatRound(general, numbers); }), baseline);
    report("#,##0.00", secondsPerRound([&] { return formatRound(grouped, numbers); }), baseline);
    report("$#,##0.00_);($#,##0.00)",
           secondsPerRound([&] { return formatRound(currency, numbers); }), baseline);
    report("m/d/yyyy", secondsPerRound([&] { return formatRound(date, dates); }), baseline);
    report("yyyy-mm-dd hh:mm:ss", secondsPerRound([&] { return formatRound(dateTime, dates); }),
           baseline);

    std::vector<std::string> shown;
    shown.reserve(kCells);
    for (double value : numbers)
        shown.push_back(grouped.format(value, NumberLocale::usEnglish()));
    report("numeric-text test of those", secondsPerRound([&] {
               std::size_t accepted = 0;
               NumberLocale locale = NumberLocale::usEnglish();
               for (const std::string& text : shown)
                   accepted += isNumericText(text, locale);
               return accepted;
           }),
           baseline);

    double compileSeconds = secondsPerRound([&] {
        std::size_t total = 0;
        for (std::size_t i = 0; i < kCells / 100; ++i)
            total += NumberFormat::compile("#,##0.00;[Red](#,##0.00)").kind() == FormatKind::Number;
        return total;
    });
    std::printf("%-28s %12.0f codes/s\n", "compile a two-section code",
                (kCells / 100) / compileSeconds);
    return 0;
}
