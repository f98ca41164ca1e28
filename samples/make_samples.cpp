// Writes the sample workbooks that ship in the "Samples" folder beside the program:
//   bm_make_samples <output folder>
// Each workbook exercises one kind of conversion; the last one mixes every kind of cell the
// conversion must leave alone or handle (text, dates, formulas) with plain numbers.

#include "xlsx_writer.h"

#include <exception>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;
using namespace brindlemark::samples;

namespace {

WorkbookContent lengths() {
    Sheet inches{"Inches",
                 {{Text{"Part"}, Text{"Length (in)"}, Text{"Width (in)"}},
                  {Text{"Shelf"}, Number{36}, Number{11.25}},
                  {Text{"Door"}, Number{80}, Number{30}},
                  {Text{"Frame"}, Number{24.5}, Number{18.75}},
                  {Text{"Total"}, Formula{"SUM(B2:B4)", 140.5}, Formula{"SUM(C2:C4)", 60}}}};
    Sheet feet{"Feet",
               {{Text{"Room"}, Text{"Length (ft)"}, Text{"Width (ft)"}},
                {Text{"Kitchen"}, Number{14}, Number{12}},
                {Text{"Living room"}, Number{22.5}, Number{16}},
                {Text{"Hall"}, Number{9}, Number{4.5}}}};
    return {{inches, feet}, 0};
}

WorkbookContent masses() {
    Sheet pounds{"Pounds",
                 {{Text{"Item"}, Text{"Weight (lb)"}},
                  {Text{"Flour"}, Number{5}},
                  {Text{"Sugar"}, Number{4}},
                  {Text{"Potatoes"}, Number{10}},
                  {Text{"Suitcase"}, Number{49.6}}}};
    return {{pounds}, 0};
}

WorkbookContent temperatures() {
    Sheet fahrenheit{"Fahrenheit",
                     {{Text{"City"}, Text{"High (F)"}, Text{"Low (F)"}},
                      {Text{"Phoenix"}, Number{106}, Number{83}},
                      {Text{"Chicago"}, Number{84}, Number{66}},
                      {Text{"Anchorage"}, Number{65}, Number{50}},
                      {Text{"Freezing point"}, Number{32}, Number{-40}}}};
    return {{fahrenheit}, 0};
}

WorkbookContent mixedContent() {
    // 45292 is 1 January 2024, 45366 is 15 March 2024.
    Sheet log{"Log",
              {{Text{"Date"}, Text{"Note"}, Text{"Distance (mi)"}, Text{"Doubled"}},
               {Date{45292}, Text{"Morning run"}, Number{3.1}, Formula{"C2*2", 6.2}},
               {Date{45366}, Text{"Ride, 12 miles"}, Number{12}, Formula{"C3*2", 24}},
               {Date{45400}, Text{"Walk"}, Number{1.5}, Formula{"C4*2", 3}},
               {Empty{}, Text{"Total"}, Formula{"SUM(C2:C4)", 16.6}, Empty{}}}};
    Sheet notes{
        "Notes",
        {{Text{"Numbers written as text stay as they are:"}}, {Text{"12 inches"}}, {Number{100}}}};
    return {{log, notes}, 0};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: bm_make_samples <output folder>\n";
        return 2;
    }
    try {
        const fs::path folder = argv[1];
        fs::create_directories(folder);
        writeXlsx(folder / "Lengths.xlsx", lengths());
        writeXlsx(folder / "Masses.xlsx", masses());
        writeXlsx(folder / "Temperatures.xlsx", temperatures());
        writeXlsx(folder / "MixedContent.xlsx", mixedContent());
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
