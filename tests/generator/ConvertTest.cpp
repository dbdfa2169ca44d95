// Converting a job between millimetres and inches, and between diameter and radius mode: exact texts, and the
// same numbers after a conversion there and back.
#include "generator/Convert.h"
#include "generator/GCode.h"
#include "tests/common/SeededJobs.h"
#include "tests/common/WorkedExample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace cylgen {
namespace {

using namespace test;

TEST(ConvertedNumberText, ExactTextsOfTheConvertedValue)
{
    struct Case {
        const char* text;
        std::uint32_t numerator, denominator;
        DecimalSeparator sep;
        const char* converted;
    };
    const Case cases[] = {
        {"50", 5, 127, U'.', "1.968503937007874"},  // 50 / 25.4
        {"1.968503937007874", 127, 5, U'.', "50"},
        {"25.4", 5, 127, U'.', "1"},
        {"1", 127, 5, U'.', "25.4"},
        {"0.001", 127, 5, U'.', "0.0254"},
        {"-30", 5, 127, U'.', "-1.1811023622047244"},  // 17 digits of -1.18110236220472440944...
        {"50,5", 5, 127, U',', "1,9881889763779528"},  // read and written with the user's separator
        {"1e3", 5, 127, U'.', "39.37007874015748"},    // no exponent in what is written
        {"0.00001", 5, 127, U'.', "0.00000039370078740157481"},
        {"180", 1250, 381, U'.', "590.5511811023622"},  // m/min to ft/min: a foot is 0.3048 m
        {"600", 381, 1250, U'.', "182.88"},
        {"48", 1, 2, U'.', "24"},
        {"0.05", 2, 1, U'.', "0.1"},
        {"2.5mm", 5, 127, U'.', "0.0984251968503937"},  // the number the generator reads
        {"0", 5, 127, U'.', "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertedNumberText(c.text, c.numerator, c.denominator, c.sep).value_or("(none)"), c.converted)
            << c.text;
    EXPECT_FALSE(ConvertedNumberText("abc", 5, 127, U'.'));
    EXPECT_FALSE(ConvertedNumberText("1e308", 127, 5, U'.'));  // beyond a double
}

// The significant digits of a number text.
std::size_t SignificantDigits(std::string text)
{
    text = text.substr(0, text.find_first_of("eE"));
    std::string digits;
    for (const char c : text)
        if (c >= '0' && c <= '9')
            digits += c;
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? 0 : digits.find_last_not_of('0') + 1 - first;
}

// Each converted text reads as the double nearest the exact product of the number as typed, and converts
// back to the number it came from, in no more digits than that number needs; over random numbers as typed
// (up to six decimals) and over random doubles in their shortest text.
TEST(ConvertedNumberText, RoundsOnceAndComesBackToTheSameNumber)
{
    std::mt19937_64 rng(20261217);
    const std::pair<std::uint32_t, std::uint32_t> factors[] = {{5, 127}, {127, 5}, {1250, 381}, {381, 1250}};
    int checked = 0;
    for (int i = 0; i < 4000; ++i) {
        const auto [num, den] = factors[i % 4];
        std::string typed;
        if (i % 2 == 0) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(rng() % 7),
                          std::uniform_real_distribution<double>(-3000, 3000)(rng));
            typed = buf;
        } else {
            const double v =
                std::ldexp(std::uniform_real_distribution<double>(0.5, 1)(rng), static_cast<int>(rng() % 80) - 40);
            typed = ShortestNumberText(v, U'.');
        }
        const double value = SafeStrToFloat(typed, 0, U'.');
        if (value == 0)
            continue;
        const std::string there = ConvertedNumberText(typed, num, den, U'.').value();
        const std::string back = ConvertedNumberText(there, den, num, U'.').value();
        SCOPED_TRACE(typed + " -> " + there + " -> " + back);
        EXPECT_EQ(SafeStrToFloat(back, 0, U'.'), value);
        EXPECT_LE(SignificantDigits(back), SignificantDigits(ShortestNumberText(value, U'.')));
        EXPECT_EQ(back.find_first_of("eE"), std::string::npos);
        // The double of the converted text is the exact product rounded once: within half a unit of its last
        // place of the product of the typed decimal in long double (11 bits more, so a hair more than half
        // near a tie).
        // Where long double is no wider than double (32-bit ARM) the product is not exact enough to judge by.
        if constexpr (std::numeric_limits<long double>::digits > std::numeric_limits<double>::digits) {
            const long double exact = std::strtold(typed.c_str(), nullptr) * num / den;
            const double converted = SafeStrToFloat(there, 0, U'.');
            EXPECT_LE(std::fabs(static_cast<long double>(converted) - exact),
                      static_cast<long double>(std::nextafter(std::fabs(converted), INFINITY) - std::fabs(converted)) *
                          0.51L);
        }
        ++checked;
    }
    EXPECT_GT(checked, 3900);
}

TEST(ConvertJob, ToInchesAndBackGivesTheSameNumbers)
{
    SeededJobs jobs(41);
    for (int i = 0; i < 200; ++i) {
        TGCodeInputs in = jobs.Next();
        in.Units = 0;
        TMachineSetup setup;
        setup.SurfaceSpeed = "180";
        setup.MaxSpindleSpeed = "2500";
        setup.FinishFeedrate = in.Feedrate;
        setup.FinishSpeed = "215.5";
        setup.ParkX = "120.5";
        setup.ParkZ = "50";
        const TConvertedJob inches = ConvertJob(in, setup, TConversion::ToInches, U'.');
        EXPECT_EQ(inches.Inputs.Units, 1);
        const TConvertedJob back = ConvertJob(inches.Inputs, inches.Setup, TConversion::ToMillimetres, U'.');
        EXPECT_EQ(back.Inputs.Units, 0);
        SCOPED_TRACE(::testing::PrintToString(i));
        for (const TInputRow& row : InputRows) {
            if (row.Kind == TInputKind::Number) {
                EXPECT_EQ(ReadInputNumber(back.Inputs, row.Text, U'.'), ReadInputNumber(in, row.Text, U'.'))
                    << row.Name << ": " << in.*row.Text << " -> " << inches.Inputs.*row.Text << " -> "
                    << back.Inputs.*row.Text;
            }
        }
        for (const TSetupRow& row : SetupRows) {
            if (row.Kind == TInputKind::Number && !(setup.*row.Text).empty()) {
                EXPECT_EQ(SafeStrToFloat(back.Setup.*row.Text, 0, U'.'), SafeStrToFloat(setup.*row.Text, 0, U'.'))
                    << row.Name;
            }
        }
        // The same program, in the same units, as the job it started from.
        TStringListSink a, b;
        GenerateGCode(in, setup, a, U'.');
        GenerateGCode(back.Inputs, back.Setup, b, U'.');
        EXPECT_EQ(a.Lines, b.Lines);
    }
}

TEST(ConvertJob, WhatEachConversionChanges)
{
    TGCodeInputs in = WorkedExample();
    in.Waypoint = true;
    in.WaypointX = "60";
    in.WaypointZ = "20";
    in.Feedrate = "0.2";
    in.ClearanceZ = "";  // no number: its fallback, 1, is what the program uses
    TMachineSetup setup;
    setup.SpindleSpeed = "800";
    setup.MaxSpindleSpeed = "2500";
    setup.FinishSpeed = "1000";  // rpm: no surface speed is given
    setup.FinishFeedrate = "0.1";
    setup.ParkX = "100";
    setup.ParkZ = "50";

    const TConvertedJob inches = ConvertJob(in, setup, TConversion::ToInches, U'.');
    EXPECT_EQ(inches.Inputs.Units, 1);
    EXPECT_EQ(inches.Inputs.StartpointX, "1.968503937007874");
    EXPECT_EQ(inches.Inputs.StartpointZ, "0");  // zero keeps its text
    EXPECT_EQ(inches.Inputs.EndpointZ, "-1.1811023622047244");
    EXPECT_EQ(inches.Inputs.ClearanceZ, "0.03937007874015748");
    EXPECT_EQ(inches.Inputs.Feedrate, "0.007874015748031496");
    EXPECT_EQ(inches.Inputs.FinishDOC, "0.001968503937007874");
    EXPECT_EQ(inches.Inputs.LineNumberIncrement, "10");
    EXPECT_EQ(inches.Setup.SpindleSpeed, "800");  // rpm stays
    EXPECT_EQ(inches.Setup.MaxSpindleSpeed, "2500");
    EXPECT_EQ(inches.Setup.FinishSpeed, "1000");
    EXPECT_EQ(inches.Setup.FinishFeedrate, "0.003937007874015748");
    EXPECT_EQ(inches.Setup.ParkX, "3.937007874015748");
    EXPECT_EQ(inches.Notes, std::vector<std::string>{
                                "ClearanceZ \"\" is not a number: its fallback 1 is converted to 0.03937007874015748"});
    // Converting to the units the job is in changes nothing.
    const TConvertedJob again = ConvertJob(inches.Inputs, inches.Setup, TConversion::ToInches, U'.');
    EXPECT_EQ(again.Inputs, inches.Inputs);
    EXPECT_EQ(again.Setup, inches.Setup);

    // A surface speed converts with the feet a minute, and the finishing speed with it.
    setup.SurfaceSpeed = "180";
    const TConvertedJob surface = ConvertJob(in, setup, TConversion::ToInches, U'.');
    EXPECT_EQ(surface.Setup.SurfaceSpeed, "590.5511811023622");
    EXPECT_EQ(surface.Setup.FinishSpeed, "3280.8398950131233");

    // Radius mode halves the lengths along X only; the allowance along both axes is kept, with a note.
    const TConvertedJob radius = ConvertJob(in, setup, TConversion::ToRadius, U'.');
    EXPECT_EQ(radius.Inputs.MeasurementMode, 1);
    EXPECT_EQ(radius.Inputs.StartpointX, "25");
    EXPECT_EQ(radius.Inputs.EndpointX, "24");
    EXPECT_EQ(radius.Inputs.WaypointX, "30");
    EXPECT_EQ(radius.Inputs.ClearanceX, "0.5");
    EXPECT_EQ(radius.Inputs.RoughingDOC, "0.25");
    EXPECT_EQ(radius.Inputs.WaypointZ, "20");
    EXPECT_EQ(radius.Inputs.ClearanceZ, "");
    EXPECT_EQ(radius.Inputs.Feedrate, "0.2");
    EXPECT_EQ(radius.Inputs.FinishDOC, "0.05");
    EXPECT_EQ(radius.Setup.ParkX, "50");
    EXPECT_EQ(radius.Setup.ParkZ, "50");
    EXPECT_EQ(radius.Notes, std::vector<std::string>{"FinishDOC \"0.05\" is the allowance along X and along Z: it is "
                                                     "kept, so along X it is now per side"});
    const TConvertedJob diameter = ConvertJob(radius.Inputs, radius.Setup, TConversion::ToDiameter, U'.');
    EXPECT_EQ(diameter.Inputs, in);
    EXPECT_EQ(diameter.Setup, setup);

    // A set-up field that is empty or no number stays as it is.
    setup.FinishFeedrate = "";
    setup.ParkZ = "abc";
    const TConvertedJob kept = ConvertJob(in, setup, TConversion::ToInches, U'.');
    EXPECT_EQ(kept.Setup.FinishFeedrate, "");
    EXPECT_EQ(kept.Setup.ParkZ, "abc");
    EXPECT_EQ(kept.Notes.back(), "ParkZ \"abc\" is not a number: it is not converted");
}

}  // namespace
}  // namespace cylgen
