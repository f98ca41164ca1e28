// Dates and times from serial numbers: both date systems, the phantom 1900-02-29,
// month-versus-minute, elapsed time and rounding to the finest unit shown.

#include "format_case.h"

namespace brindlemark::numfmt::testing {
namespace {

constexpr double kSecond = 1.0 / 86400;

TEST(DateTimeFormat, SerialsOfThe1900SystemIncludingItsLeapYearQuirk) {
    expectFormats({
        {"m/d/yyyy", 0, "1/0/1900"},
        {"m/d/yyyy", 1, "1/1/1900"},
        {"m/d/yyyy", 31, "1/31/1900"},
        {"m/d/yyyy", 32, "2/1/1900"},
        {"m/d/yyyy", 59, "2/28/1900"},
        {"m/d/yyyy", 60, "2/29/1900"},
        {"m/d/yyyy", 61, "3/1/1900"},
        {"m/d/yyyy", 366, "12/31/1900"},
        {"m/d/yyyy", 367, "1/1/1901"},
        {"m/d/yyyy", 25569, "1/1/1970"},
        {"m/d/yyyy", 36526, "1/1/2000"},
        {"m/d/yyyy", 36585, "2/29/2000"},
        {"m/d/yyyy", 44927, "1/1/2023"},
        {"m/d/yyyy", 45000, "3/15/2023"},
        {"m/d/yyyy", 2958465, "12/31/9999"},
        {"m/d/yyyy", 45000.99, "3/15/2023"},
    });
}

TEST(DateTimeFormat, WeekdaysBeforeMarch1900AreOneDayOffLikeTheSpreadsheet) {
    expectFormats({
        {"dddd", 0, "Saturday"},
        {"dddd", 1, "Sunday"},
        {"ddd", 59, "Tue"},
        {"ddd", 60, "Wed"},
        {"ddd", 61, "Thu"},
        {"dddd", 45000, "Wednesday"},
        {"dddd", 25569, "Thursday"},
    });
}

TEST(DateTimeFormat, SerialsOfThe1904System) {
    expectFormats(
        {
            {"m/d/yyyy", 0, "1/1/1904"},
            {"m/d/yyyy", 1, "1/2/1904"},
            {"m/d/yyyy", 59, "2/29/1904"},
            {"m/d/yyyy", 43538, "3/15/2023"},
            {"dddd", 0, "Friday"},
            {"dddd", 43538, "Wednesday"},
            {"m/d/yyyy", 2957003, "12/31/9999"},
            {"m/d/yyyy", 2957004, "###########"},
            {"h:mm", 2957003.5, "12:00"},
            {"[h]:mm", 2957004.25, "###########"},
            {"[$-F800]", 2957004, "###########"},
        },
        NumberLocale::usEnglish(), DateSystem::Date1904);
}

TEST(DateTimeFormat, DatesOutsideTheCalendarShowHashes) {
    expectFormats({
        {"m/d/yyyy", -1, "###########"},
        {"m/d/yyyy", 2958466, "###########"},
        {"h:mm", -0.5, "###########"},
        {"[h]:mm:ss", -0.5, "###########"},
        {"[mm]:ss", -1, "###########"},
        {"m/d/yyyy h:mm", 2958466.5, "###########"},
        {"h:mm", 2958466, "###########"},
        {"h:mm:ss AM/PM", 3e6, "###########"},
        {"[h]:mm:ss", 2958466, "###########"},
        {"[mm]:ss", 2958466.5, "###########"},
        {"mm:ss.0", 2958466, "###########"},
        {"[$-F400]", 2958466.75, "###########"},
    });
}

TEST(DateTimeFormat, TheCalendarsLastDayStillShowsUnderEveryCode) {
    expectFormats({
        {"m/d/yyyy h:mm", 2958465.5, "12/31/9999 12:00"},
        {"h:mm", 2958465.75, "18:00"},
        {"[h]:mm:ss", 2958465.5, "71003172:00:00"},
        {"[mm]:ss", 2958465, "4260189600:00"},
    });
}

TEST(DateTimeFormat, YearMonthAndDayWidths) {
    expectFormats({
        {"yyyy-mm-dd", 45000, "2023-03-15"},
        {"yy", 45000, "23"},
        {"y", 36526, "00"},
        {"yyy", 45000, "2023"},
        {"e", 45000, "2023"},
        {"m", 45000, "3"},
        {"mm", 45000, "03"},
        {"mmm", 45000, "Mar"},
        {"mmmm", 45000, "March"},
        {"mmmmm", 45000, "M"},
        {"d", 44927, "1"},
        {"dd", 44927, "01"},
        {"ddd", 44927, "Sun"},
        {"dddd, mmmm d, yyyy", 45000, "Wednesday, March 15, 2023"},
        {"d-mmm-yy", 45000, "15-Mar-23"},
        {"dd.mm.yyyy", 45000, "15.03.2023"},
        {"dd/mm/yyyy", 44927, "01/01/2023"},
        {"[$-F800]", 45000, "Wednesday, March 15, 2023"},
        {R"([$-F800]dddd\,\ mmmm\ dd\,\ yyyy)", 45000, "Wednesday, March 15, 2023"},
        {"[$-x-sysdate]dddd, mmmm dd, yyyy", 45000, "Wednesday, March 15, 2023"},
        {"[$-F800]yyyy-mm-dd", 45000, "Wednesday, March 15, 2023"},
        {"YYYY-MM-DD", 45000, "2023-03-15"},
    });
}

TEST(DateTimeFormat, MAfterHoursOrBeforeSecondsMeansMinutes) {
    expectFormats({
        {"h:m", 0.5 + 5.0 / 1440, "12:5"},
        {"h:mm", 0.5 + 5.0 / 1440, "12:05"},
        {"m:s", 125 * kSecond, "2:5"},
        {"mm:ss", 125 * kSecond, "02:05"},
        {"mm/dd", 45000, "03/15"},
        {"yyyy-mm", 45000, "2023-03"},
        {"hh \"h\" mm", 0.75 + 7.0 / 1440, "18 h 07"},
        {"mm", 0.5 + 5.0 / 1440, "01"},
        {"yyyy-mm-dd hh:mm:ss", 45000 + 0.75 + 7.0 / 1440 + 9 * kSecond, "2023-03-15 18:07:09"},
    });
}

TEST(DateTimeFormat, TwelveHourClockWithMarkers) {
    expectFormats({
        {"h:mm AM/PM", 0, "12:00 AM"},
        {"h:mm AM/PM", 0.5, "12:00 PM"},
        {"h:mm AM/PM", 0.75, "6:00 PM"},
        {"h:mm AM/PM", 0.25, "6:00 AM"},
        {"hh:mm AM/PM", 0.25, "06:00 AM"},
        {"h AM/PM", 0.25, "6 AM"},
        {"h am/pm", 0.75, "6 pm"},
        {"h:mm a/p", 0.75, "6:00 p"},
        {"h:mm A/P", 0.1, "2:24 A"},
        {"[$-F400]", 0.75, "6:00:00 PM"},
        {R"([$-F400]h:mm:ss\ AM/PM)", 0.75, "6:00:00 PM"},
        {"[$-F400]h:mm:ss AM/PM", 45000.25, "6:00:00 AM"},
        {"[$-x-systime]h:mm:ss AM/PM", 0.75, "6:00:00 PM"},
    });
}

TEST(DateTimeFormat, TimesRoundToTheFinestUnitShownThenCut) {
    expectFormats({
        {"h:mm", 0.5, "12:00"},
        {"hh:mm:ss", 0.25, "06:00:00"},
        {"h:mm:ss", 0.999999, "0:00:00"},
        {"h:mm", 0.99999, "23:59"},
        {"h:mm:ss", 0.5 + 0.4 * kSecond, "12:00:00"},
        {"h:mm:ss", 0.5 + 0.6 * kSecond, "12:00:01"},
        {"h:mm:ss.00", 0.5 + 1.5 * kSecond, "12:00:01.50"},
        {"h:mm:ss.000", 0.5 + 1.2346 * kSecond, "12:00:01.235"},
        {"mm:ss.0", 90.26 * kSecond, "01:30.3"},
        {"m/d/yyyy h:mm:ss", 45000 + 0.9999999, "3/16/2023 0:00:00"},
    });
}

TEST(DateTimeFormat, ElapsedTimeCountsPastADay) {
    expectFormats({
        {"[h]:mm:ss", 1.5, "36:00:00"},
        {"[h]:mm:ss", 2.75, "66:00:00"},
        {"[h]:mm", 25.5 / 24, "25:30"},
        {"[hh]:mm", 0.25, "06:00"},
        {"[mm]:ss", 1.0 / 24, "60:00"},
        {"[m]", 1.5, "2160"},
        {"[ss]", 1.0 / 1440, "60"},
        {"[s].00", 1.25 * kSecond, "1.25"},
        {"[h]:mm:ss", 0, "0:00:00"},
        {"[h]", 500, "12000"},
    });
}

TEST(DateTimeFormat, CombinedDateAndTime) {
    expectFormats({
        {"m/d/yyyy h:mm", 45000.75, "3/15/2023 18:00"},
        {"m/d/yyyy h:mm AM/PM", 45000.75, "3/15/2023 6:00 PM"},
        {"dddd h:mm", 45000.5, "Wednesday 12:00"},
    });
}

TEST(DateTimeFormat, SectionsForNegativeTimesShowTheMagnitude) {
    expectFormats({
        {"[h]:mm;-[h]:mm", -1.5, "-36:00"},
        {"h:mm;\"before\"", -0.25, "before"},
    });
}

TEST(DateTimeFormat, FractionsOfASecondUseTheLocaleDecimalSeparator) {
    expectFormats({{"ss.00", 1.5 * kSecond, "01,50"}}, decimalCommaLocale());
}

} // namespace
} // namespace brindlemark::numfmt::testing
