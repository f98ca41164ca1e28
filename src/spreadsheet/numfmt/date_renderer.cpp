// Dates and times from a serial number: whole days since the start of the date system,
// the fraction of a day as the time.

#include "section_renderers.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace brindlemark::numfmt::detail {

namespace {

constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};

// Serial of 9999-12-31 in the 1900 system; the 1904 system ends on the same day.
constexpr std::int64_t kLastSerial1900 = 2958465;
constexpr std::int64_t kSystemOffset1904 = 1462;

struct CivilDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

// Days since 1970-01-01 to a proleptic Gregorian date.
CivilDate civilFromDays(std::int64_t days) {
    days += 719468;
    std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    unsigned day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    unsigned month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    auto year = static_cast<int>(static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2));
    return {year, static_cast<int>(month), static_cast<int>(day)};
}

constexpr std::int64_t kDaysTo18991230 = -25569; // 1899-12-30 counted from 1970-01-01
constexpr std::int64_t kDaysTo19040101 = -24107; // 1904-01-01 counted from 1970-01-01

// The 1900 system counts 1900-02-29, a day that never was: serial 60. Serials before it
// are one day off the real calendar, and day 0 shows as January 0, 1900.
CivilDate dateOfSerial(std::int64_t days, DateSystem dates) {
    if (dates == DateSystem::Date1904) return civilFromDays(kDaysTo19040101 + days);
    if (days == 0) return {1900, 1, 0};
    if (days == 60) return {1900, 2, 29};
    if (days < 60) return civilFromDays(kDaysTo18991230 + 1 + days);
    return civilFromDays(kDaysTo18991230 + days);
}

// 0 = Sunday. Serial 1 of the 1900 system is a Sunday there: the phantom leap day keeps
// every later weekday right and makes the earlier ones one day off, as the spreadsheet does.
int weekdayOfSerial(std::int64_t days, DateSystem dates) {
    std::int64_t serial1900 = dates == DateSystem::Date1904 ? days + kSystemOffset1904 : days;
    return static_cast<int>((serial1900 + 6) % 7);
}

void appendNumber(std::string& out, std::int64_t value, int minimumWidth) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    for (auto width = result.ptr - digits; width < minimumWidth; ++width)
        out += '0';
    out.append(digits, result.ptr);
}

struct Moment {
    CivilDate date;
    int weekday = 0;
    std::int64_t totalSeconds = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    std::int64_t subSecond = 0; // in units of the shown decimals
};

} // namespace

bool appendDateTimeSection(std::string& out, const Section& section, double serial,
                           const NumberLocale& locale, DateSystem dates) {
    if (!(serial >= 0.0)) return false;
    // Rounded once, to the finest unit shown; every field is then cut from that.
    std::int64_t unitsPerSecond = 1;
    for (int i = 0; i < section.subSecondDigits; ++i)
        unitsPerSecond *= 10;
    std::int64_t unitsPerDay = 86400 * unitsPerSecond;
    double scaled = serial * static_cast<double>(unitsPerDay);
    if (scaled > 9.2e18) return false;
    auto units = static_cast<std::int64_t>(std::floor(scaled + 0.5));
    std::int64_t days = units / unitsPerDay;
    std::int64_t lastSerial =
        dates == DateSystem::Date1904 ? kLastSerial1900 - kSystemOffset1904 : kLastSerial1900;
    // Past the calendar's end no date or time shows, not even elapsed hours.
    if (days > lastSerial) return false;

    Moment moment;
    if (section.hasDate) {
        moment.date = dateOfSerial(days, dates);
        moment.weekday = weekdayOfSerial(days, dates);
    }
    moment.totalSeconds = units / unitsPerSecond;
    moment.subSecond = units % unitsPerSecond;
    std::int64_t secondOfDay = moment.totalSeconds % 86400;
    moment.hour = static_cast<int>(secondOfDay / 3600);
    moment.minute = static_cast<int>(secondOfDay / 60 % 60);
    moment.second = static_cast<int>(secondOfDay % 60);

    for (const Token& token : section.tokens) {
        switch (token.kind) {
        case TokenKind::Literal:
            out += section.literal(token);
            break;
        case TokenKind::Year:
            if (token.width == 2)
                appendNumber(out, moment.date.year % 100, 2);
            else
                appendNumber(out, moment.date.year, 4);
            break;
        case TokenKind::Month: {
            std::string_view name = kMonthNames[static_cast<std::size_t>(moment.date.month - 1)];
            if (token.width <= 2)
                appendNumber(out, moment.date.month, token.width);
            else if (token.width == 3)
                out += name.substr(0, 3);
            else if (token.width == 4)
                out += name;
            else
                out += name.substr(0, 1);
            break;
        }
        case TokenKind::Day: {
            std::string_view name = kDayNames[static_cast<std::size_t>(moment.weekday)];
            if (token.width <= 2)
                appendNumber(out, moment.date.day, token.width);
            else if (token.width == 3)
                out += name.substr(0, 3);
            else
                out += name;
            break;
        }
        case TokenKind::Hour: {
            int hour = moment.hour;
            if (section.twelveHour) hour = hour % 12 == 0 ? 12 : hour % 12;
            appendNumber(out, hour, token.width);
            break;
        }
        case TokenKind::Minute:
            appendNumber(out, moment.minute, token.width);
            break;
        case TokenKind::Second:
            appendNumber(out, moment.second, token.width);
            break;
        case TokenKind::SubSecond: {
            out += locale.decimalSeparator;
            // Shown decimals beyond the rounding unit cannot occur: the unit is the finest.
            std::int64_t value = moment.subSecond;
            for (int i = token.width; i < section.subSecondDigits; ++i)
                value /= 10;
            appendNumber(out, value, token.width);
            break;
        }
        case TokenKind::AmPm: {
            std::string_view marker = section.literal(token);
            std::size_t slash = marker.find('/');
            out += moment.hour < 12 ? marker.substr(0, slash) : marker.substr(slash + 1);
            break;
        }
        case TokenKind::ElapsedHours:
            appendNumber(out, moment.totalSeconds / 3600, token.width);
            break;
        case TokenKind::ElapsedMinutes:
            appendNumber(out, moment.totalSeconds / 60, token.width);
            break;
        case TokenKind::ElapsedSeconds:
            appendNumber(out, moment.totalSeconds, token.width);
            break;
        default:
            break;
        }
    }
    return true;
}

} // namespace brindlemark::numfmt::detail
