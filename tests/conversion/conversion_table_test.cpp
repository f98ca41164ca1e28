/*
 * Checks the 38-entry conversion table: name lookup and order, the factor each linear entry uses,
 * exact results of linear and temperature conversions, positions outside the table and overflow.
 */
#include "conversion/conversion_table.h"

#include <cmath>
#include <gtest/gtest.h>

namespace brindlemark::conversion {
namespace {

// A name the table lacks gives -1, which fails the EXPECT_GE; applyConversion then returns no
// value, so value() throws std::bad_optional_access.
double convert(std::string_view name, double x) {
    const int position = conversionPosition(name);
    EXPECT_GE(position, 0) << name;
    return applyConversion(position, x).value();
}

// Lookup is by exact name: other casing or an empty name gives -1, and each of the
// kConversionCount entries maps back to its own position.
TEST(ConversionTable, ListsThirtyEightNamesInChooserOrder) {
    const auto& table = conversionTable();
    ASSERT_EQ(table.size(), 38u);
    EXPECT_EQ(table.front().name, "Inch To Centimeter");
    EXPECT_EQ(table[18].name, "Inch To Meter");
    EXPECT_EQ(table[19].name, "Meter To Inch");
    EXPECT_EQ(table.back().name, "Fahrenheit To Celcius");
    for (int i = 0; i < kConversionCount; ++i)
        EXPECT_EQ(conversionPosition(table[static_cast<std::size_t>(i)].name), i);
    EXPECT_EQ(conversionPosition("inch to centimeter"), -1);
    EXPECT_EQ(conversionPosition(""), -1);
}

// The factor each linear entry multiplies by, exactly as its decimal text reads.
TEST(ConversionTable, FactorsTakePartAsFifteenDigitDecimals) {
    // Positions 0 to 35 are the linear entries; each factor must equal exactly the double nearest
    // the written decimal, so 0.333333333333333 here is not one third.
    const double expected[36] = {2.54,
                                 0.393700787401575,
                                 25.4,
                                 0.0393700787401575,
                                 1.609344,
                                 0.621371192237334,
                                 1.0936,
                                 0.91441111923921,
                                 12,
                                 0.0833333333333333,
                                 3,
                                 0.333333333333333,
                                 5280,
                                 0.000189393939393939,
                                 30.48,
                                 0.0328083989501312,
                                 3.2808,
                                 0.30480370641307,
                                 0.0254000508001016,
                                 39.37,
                                 0.45359237,
                                 2.20462262184878,
                                 29.5735297,
                                 0.0338140225446271,
                                 28.34952,
                                 0.0352739658378696,
                                 16,
                                 0.0625,
                                 2000,
                                 0.0005,
                                 1.016,
                                 0.984251968503937,
                                 0.946352946,
                                 1.05668820943259,
                                 3.785411784,
                                 0.264172052358148};
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(effectiveFactor(*conversionAt(i)), expected[i]) << conversionAt(i)->name;
}

// Results carry the 15-digit factors through: 3 feet times 0.333333333333333 gives
// 0.9999999999999989, not 1, while 16 ounces times 0.0625 is exactly 1.
TEST(ConversionTable, LinearResultsToTheLastBit) {
    EXPECT_EQ(convert("Inch To Centimeter", 10), 25.4);
    EXPECT_EQ(convert("Centimeter To Inch", 2.54), 1.0000000000000004);
    EXPECT_EQ(convert("Feet To Yard", 3), 0.9999999999999989);
    EXPECT_EQ(convert("Feet To Mile", 5280), 0.9999999999999979);
    EXPECT_EQ(convert("Ounce To Pound", 16), 1.0);
    EXPECT_EQ(convert("Meter To Yard", 100), 109.35999999999999);
    EXPECT_EQ(convert("Inch To Meter", 39.37), 0.9999999999999999);
    EXPECT_EQ(convert("Yard To Meter", 1.0936), 1.0);
    EXPECT_EQ(convert("Feet To Inch", 5), 60.0);
}

// Results match F = C * 9 / 5 + 32: 100 gives 212, and -40 maps to itself both ways.
TEST(ConversionTable, TemperatureFormulas) {
    EXPECT_EQ(convert("Celcius To Fahrenheit", 100), 212.0);
    EXPECT_EQ(convert("Celcius To Fahrenheit", -40), -40.0);
    EXPECT_EQ(convert("Fahrenheit To Celcius", 212), 100.0);
    EXPECT_EQ(convert("Fahrenheit To Celcius", 32), 0.0);
    EXPECT_EQ(convert("Fahrenheit To Celcius", -40), -40.0);
}

// -1 and 38 sit just outside 0 to 37; 32767 and -32768 are the limits of a 16-bit signed position.
TEST(ConversionTable, PositionsOutsideTheTableConvertNothing) {
    for (int position : {-1, 38, 39, 32767, -32768})
        EXPECT_FALSE(applyConversion(position, 10).has_value()) << position;
    EXPECT_EQ(conversionAt(-1), nullptr);
}

TEST(ConversionTable, ResultBeyondTheDoubleRangeIsAnOverflowError) {
    // 1e308 * 2.54 and -1e306 * 5280 pass the largest double in either sign; 1.7e308 at position
    // 36 overflows too.
    EXPECT_THROW(applyConversion(0, 1e308), OverflowError);
    EXPECT_THROW(applyConversion(12, -1e306), OverflowError);
    EXPECT_THROW(applyConversion(36, 1.7e308), OverflowError);
    // Tiny results underflow quietly, as they do in the spreadsheet.
    EXPECT_EQ(applyConversion(29, 5e-324).value(), 0.0);
}

} // namespace
} // namespace brindlemark::conversion
