/*
 * Pins down how number texts are read and written, mostly through tables of inputs and expected
 * results. StrToFloat accepts a strict syntax and throws EConvertError on the rest; SafeStrToFloat
 * follows with a filtered attempt and then the caller's fallback, and HowSafeStrToFloatReads names
 * which of these happened. The writers are compared with fixed texts, with a reference writer and
 * with the C library's exact expansion. Extended values are mostly built from decimal text through
 * X, so the writer tests also lean on the strict reader. Short tests at the side cover integers,
 * upper case and error box texts.
 */
#include "generator/Errors.h"
#include "generator/NumberText.h"
#ifndef _WIN32
#include "tests/common/CommaLocale.h"
#endif
#include "tests/common/NumberTexts.h"

#include <gtest/gtest.h>

#include <tuple>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using namespace cylgen;
using cylgen::test::FormatFloat;
using cylgen::test::IntToStr;

namespace {

// Writes the double in hexadecimal floating point, which loses no bit and keeps the sign of zero,
// so comparing two such texts is stricter than == on the values and still gives a readable failure
// message.
std::string Bits(double d)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", d);
    return buf;
}

// An extended value written as its decimal text: the nearest value, whatever the compiler's long double is.
Extended X(const char* text)
{
    return StrToFloat(text, U'.');
}

}  // namespace

TEST(SafeStrToFloat, PointSeparator)
{
    struct Case {
        const char* text;
        double fallback;
        double result;
    };
    // Texts the strict syntax refuses get a second chance with characters dropped: "1,5" loses its
    // comma and reads as 15, "0x10" loses its x and reads as 10. The letter e survives the filter,
    // which is why "0.5 feet" ends in the fallback while "2.5mm" gives 2.5. The range that counts
    // is double's: "1e499" is a valid extended value yet gives the fallback, whereas "1e-400"
    // becomes 0. "1e-5000" is too small even for the strict reader and gives the fallback.
    const Case cases[] = {
        {"12.5", 0, 12.5}, {" -3.25 ", 0, -3.25}, {"", 0.5, 0.5},
        {"   ", 0.5, 0.5}, {"2.5mm", 0, 2.5},     {"1,000.5", 0, 1000.5},
        {"1,5", 0, 15},    {"12 5", 0, 125},      {"X-1.5", 0, -1.5},
        {"1.2.3", 1, 1},   {"0.5 feet", 1, 1},    {".", 1, 0},
        {"1e3", 0, 1000},  {"-", 7, 7},           {"1e", 7, 1},
        {"1E+", 7, 1},     {"E5", 7, 7},          {"1e499", 7, 7},
        {"1e400", 7, 7},   {"1e5000", 7, 7},      {"1e-5000", 7, 7},
        {"1e-400", 7, 0},  {"1e0005", 0, 100000}, {"\t5", 7, 5},
        {"+.5", 0, 0.5},   {"- 1", 7, -1},        {"0x10", 7, 10},
        {"INF", 7, 7},     {"NAN", 7, 7},         {"1.7976931348623157e308", 0, 1.7976931348623157e308},
        {"1.8e308", 7, 7}, {"٣", 7, 7},           {"4.9e-324", 0, 4.9e-324},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Bits(SafeStrToFloat(c.text, c.fallback, U'.')), Bits(c.result)) << '"' << c.text << '"';
    // The minus survives on a zero, even one written without digits. == could not show this, since
    // -0.0 equals 0.0.
    EXPECT_TRUE(std::signbit(SafeStrToFloat("-0", 1, U'.')));
    EXPECT_TRUE(std::signbit(SafeStrToFloat("-.", 1, U'.')));
}

TEST(SafeStrToFloat, CommaSeparator)
{
    EXPECT_EQ(SafeStrToFloat("1,5", 0, U','), 1.5);
    EXPECT_EQ(SafeStrToFloat("1.5", 9, U','), 9);  // both attempts stop at the "."
    // The blank and the letters send this text to the filtered attempt, and that one drops the
    // comma even though it is the separator here: 15, not 1.5.
    EXPECT_EQ(SafeStrToFloat("1,5 mm", 0, U','), 15);
    EXPECT_EQ(SafeStrToFloat(" -0,25 ", 0, U','), -0.25);
    EXPECT_EQ(SafeStrToFloat(",", 9, U','), 0);
    // A separator outside ASCII, as some locales have.
    EXPECT_EQ(SafeStrToFloat("2\u066B5", 0, U'\u066B'), 2.5);
}

// Readers and writers are independent of the process locale, which a Qt program sets from the environment:
// a locale whose decimal symbol is "," (built into a private folder) changes nothing.
#ifdef _WIN32
// Windows' C runtime has its locales built in: German's decimal symbol is ",".
TEST(SafeStrToFloat, IgnoresTheProcessLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text that this one
    // returns.
    const std::string oldLocale = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "German_Germany.1252"), nullptr);
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");  // the process really reads commas now
    EXPECT_EQ(SafeStrToFloat("12.5", 0, U'.'), 12.5);
    EXPECT_EQ(StrToFloat("-0.25e1", U'.'), X("-2.5"));
    EXPECT_EQ(FormatFloat(FloatPattern::Fixed4, X("12.5"), U'.'), "12.5000");
    EXPECT_EQ(FormatFloat(FloatPattern::Fixed4, X("1e20"), U'.'), "1E20");
    EXPECT_EQ(FormatFloat(FloatPattern::Fixed4, X("123456789012345.5"), U'.'), "123456789012345.5000");
    std::setlocale(LC_ALL, oldLocale.c_str());
}
#else
TEST(SafeStrToFloat, IgnoresTheProcessLocale)
{
    const test::TCommaLocale comma;
    if (!comma.Available())
        GTEST_SKIP() << test::TCommaLocale::Missing();
    // Both the locale name and the LOCPATH value are copied before anything changes, as the
    // pointers returned by setlocale and getenv need not stay valid after setlocale and setenv.
    const std::string oldLocale = std::setlocale(LC_ALL, nullptr);
    const char* oldPath = std::getenv("LOCPATH");
    const std::string oldPathValue = oldPath ? oldPath : "";
    ::setenv("LOCPATH", comma.Folder().c_str(), 1);
    // The same checks run under a comma locale and under one whose decimal symbol is a point, so a
    // result that followed the locale would differ between the two rounds. LOCPATH has to be set
    // before this loop, because setlocale looks there for the private locale.
    for (const char* name : {test::TCommaLocale::Name, "C.UTF-8"}) {
        ASSERT_NE(std::setlocale(LC_ALL, name), nullptr) << name;
        if (std::string_view(name) == test::TCommaLocale::Name) {
            ASSERT_STREQ(std::localeconv()->decimal_point, ",");  // the process really reads commas now
        }
        EXPECT_EQ(SafeStrToFloat("12.5", 0, U'.'), 12.5) << name;
        EXPECT_EQ(StrToFloat("-0.25e1", U'.'), X("-2.5")) << name;
        EXPECT_EQ(FormatFloat(FloatPattern::Fixed4, X("12.5"), U'.'), "12.5000") << name;
        EXPECT_EQ(FormatFloat(FloatPattern::Fixed4, X("1e20"), U'.'), "1E20") << name;
        EXPECT_EQ(FormatFloat(FloatPattern::Fixed4, X("123456789012345.5"), U'.'), "123456789012345.5000") << name;
    }
    std::setlocale(LC_ALL, oldLocale.c_str());
    // The pointer is only tested for null here, not read. It tells a variable that was unset from
    // one that was empty, so that an unset one is removed again rather than left behind as an
    // empty text.
    if (oldPath)
        ::setenv("LOCPATH", oldPathValue.c_str(), 1);
    else
        ::unsetenv("LOCPATH");
}
#endif

TEST(StrToFloat, StrictSyntax)
{
    struct Case {
        const char* text;
        bool valid;
        Extended value;
    };
    // Blanks are allowed around the number, but tabs, thousands separators and a blank after the
    // sign are not. An exponent without digits counts as zero, so "1e" is 1, and a lone "." is 0
    // although a lone "-" is refused. The ends of the range differ: "1e4999" throws, "1e-4999"
    // quietly becomes 0, and "1e-5000" throws again. The value in the invalid rows is not used.
    const Case cases[] = {
        {"12.5", true, X("12.5")},
        {"  7  ", true, 7},
        {"-.", true, 0},
        {".", true, 0},
        {"1e", true, 1},
        {"1E+", true, 1},
        {"1e499", true, X("1e499")},
        {"1e500", true, X("1e500")},
        {"1e4999", false, 0},
        {"1e5000", false, 0},
        {"1e-5000", false, 0},
        {"1e-4999", true, 0},
        {"", false, 0},
        {"-", false, 0},
        {"+", false, 0},
        {"E5", false, 0},
        {"1,000", false, 0},
        {"1..2", false, 0},
        {"1-", false, 0},
        {"- 1", false, 0},
        {"\t1", false, 0},
        {"INF", false, 0},
        {"0x1A", false, 0},
        {"1e5 x", false, 0},
        {"12", true, 12},
        {"-1.5e-3", true, X("-0.0015")},
    };
    for (const auto& c : cases) {
        if (c.valid) {
            EXPECT_EQ(StrToFloat(c.text, U'.'), c.value) << c.text;
        } else {
            EXPECT_THROW(StrToFloat(c.text, U'.'), EConvertError) << c.text;
        }
    }
    try {
        // The message quotes the whole text as given. FAIL is needed because without it a call
        // that did not throw would pass unnoticed.
        StrToFloat("1.2.3", U'.');
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'1.2.3' is not a valid floating point value");
    }
}

TEST(HowSafeStrToFloatReads, TellsWhatTheLenientReadingDid)
{
    using R = NumberTextReading;
    // SeparatorDropped outranks OtherDropped: an en dash before "1,5" loses both characters, but
    // the lost separator is what gets reported. A "." under a comma separator is not dropped, so
    // "50.5" ends as Fallback. Several literals are split after a hex escape because the escape
    // would otherwise take the following digits as its own: "\xAB5" is one escape, not a byte and
    // a 5.
    const std::tuple<const char*, DecimalSeparator, R> cases[] = {
        {"1.5", U'.', R::AsWritten},
        {" -2e3 ", U'.', R::AsWritten},
        {"1,5", U',', R::AsWritten},
        {"2.5mm", U'.', R::Lenient},
        {"F 0.2", U'.', R::Lenient},
        {"1 000", U'.', R::Lenient},
        {"1,5", U'.', R::SeparatorDropped},
        {"50,5 mm", U',', R::SeparatorDropped},
        {"1\xD9\xAB"
         "5",
         U'.', R::SeparatorDropped},  // the Arabic decimal separator
        {"50.5", U',', R::Fallback},
        {"abc", U'.', R::Fallback},
        {"", U'.', R::Fallback},
        {"1e999", U'.', R::Fallback},
        {"--1", U'.', R::Fallback},
        {"\xE2\x88\x92"
         "30",
         U'.', R::AsWritten},  // U+2212 MINUS SIGN is a minus
        {"\xEF\xBC\x8D"
         "30",
         U'.', R::AsWritten},  // so is U+FF0D FULLWIDTH HYPHEN-MINUS
        {"\xE2\x80\x93"
         "30",
         U'.', R::OtherDropped},  // an en dash is dropped
        {"2.5\xC2\xB5m", U'.', R::OtherDropped},
        {"\xE2\x80\x93"
         "1,5",
         U'.', R::SeparatorDropped},
        {"\xE2\x80\x93", U'.', R::Fallback},
    };
    for (const auto& [text, sep, reading] : cases)
        EXPECT_EQ(HowSafeStrToFloatReads(text, sep), reading) << text;
    // The text uses the separator passed in, and a whole number gets neither separator nor
    // decimals.
    EXPECT_EQ(ShortestNumberText(0.05, U','), "0,05");
    EXPECT_EQ(ShortestNumberText(15, U'.'), "15");
}

TEST(StrToIntDef, DecimalOrHexadecimalToTheEndElseTheDefault)
{
    // The default is 1 throughout, so a result of 1 means the text was refused. Leading blanks
    // pass, trailing ones do not. Decimal texts must fit the signed 32-bit range, while
    // hexadecimal ones may fill all 32 bits and are then taken as two's complement: "$FFFFFFFF" is
    // -1 and "$80000000" the smallest value, but "$100000000" needs a 33rd bit and gives the
    // default. Leading zeros do not count against the length.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"10", 10},
        {" 7", 7},
        {"7 ", 1},
        {"+3", 3},
        {"-2", -2},
        {"$10", 16},
        {"0x1f", 31},
        {"0x10", 16},
        {"x10", 16},
        {"X10", 16},
        {"0X10", 16},
        {"2.5", 1},
        {"", 1},
        {"3000000000", 1},
        {"$FFFFFFFF", -1},
        {"-$A", -10},
        {"$100000000", 1},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483648", 1},
        {"-2147483649", 1},
        {"007", 7},
        {"0", 0},
        {"-", 1},
        {"$", 1},
        {"0x", 1},
        {"$G", 1},
        {"1e3", 1},
        {"- 5", 1},
        {"$80000000", std::numeric_limits<std::int32_t>::min()},
        {"00000000000000000012", 12},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(StrToIntDef(text, 1), value) << '"' << text << '"';
}

TEST(FormatFloat, PatternTable)
{
    struct Case {
        Extended value;
        // Expected texts for exactly four decimals, for two to four, and for none to four.
        const char *p4, *p24, *p04;
    };
    // Values are first rounded to 18 significant digits, and that happens before the notation is
    // chosen: 999999999999999999.6 becomes 1E18 and is written with an exponent like everything
    // from 1e18 up. The exponent form keeps 15 digits. Rows with plain literals carry the error of
    // a double: 1.00005 is stored slightly above the tie and goes up to 1.0001, 2.00005 slightly
    // below and goes down to 2.0000. A value that rounds to zero loses its sign.
    const Case cases[] = {
        {X("0.0"), "0.0000", "0.00", "0"},
        {X("-0.0"), "0.0000", "0.00", "0"},
        {X("-0.00004"), "0.0000", "0.00", "0"},
        {X("0.00004"), "0.0000", "0.00", "0"},
        {X("0.5"), "0.5000", "0.50", "0.5"},
        {X("-0.5"), "-0.5000", "-0.50", "-0.5"},
        {100, "100.0000", "100.00", "100"},
        {X("0.125"), "0.1250", "0.125", "0.125"},
        {X("0.03125"), "0.0313", "0.0313", "0.0313"},
        {X("-0.03125"), "-0.0313", "-0.0313", "-0.0313"},
        {-12.34567, "-12.3457", "-12.3457", "-12.3457"},
        {1234567.891, "1234567.8910", "1234567.891", "1234567.891"},
        {99999.99999, "100000.0000", "100000.00", "100000"},
        {X("1e17"), "100000000000000000.0000", "100000000000000000.00", "100000000000000000"},
        {X("1e18"), "1E18", "1E18", "1E18"},
        {X("1.5e20"), "1.5E20", "1.5E20", "1.5E20"},
        {X("-2.5e22"), "-2.5E22", "-2.5E22", "-2.5E22"},
        {1.00005, "1.0001", "1.0001", "1.0001"},
        {2.00005, "2.0000", "2.00", "2"},
        {X("123456789012345.678"), "123456789012345.6780", "123456789012345.678", "123456789012345.678"},
        {X("999999999999999999.6"), "1E18", "1E18", "1E18"},
        {1.7976931348623157e308, "1.79769313486232E308", "1.79769313486232E308", "1.79769313486232E308"},
        {X("9.999999999999999e20"), "1E21", "1E21", "1E21"},
        {X("0.00005"), "0.0001", "0.0001", "0.0001"},
        {X("0.000049999999999999999999"), "0.0001", "0.0001", "0.0001"},  // 18 digits round it to the tie first
        {X("0.12344999999999999999"), "0.1235", "0.1235", "0.1235"},
        {X("48.05"), "48.0500", "48.05", "48.05"},
        {Extended(std::numeric_limits<double>::infinity()), "INF", "INF", "INF"},
        {-Extended(std::numeric_limits<double>::infinity()), "-INF", "-INF", "-INF"},
        {Extended(std::numeric_limits<double>::quiet_NaN()), "NAN", "NAN", "NAN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFloat("####0.0000", c.value, U'.'), c.p4) << static_cast<double>(c.value);
        EXPECT_EQ(FormatFloat("####0.00##", c.value, U'.'), c.p24) << static_cast<double>(c.value);
        EXPECT_EQ(FormatFloat("####0.####", c.value, U'.'), c.p04) << static_cast<double>(c.value);
    }
}

TEST(FormatFloat, CommaSeparator)
{
    // The separator passed in also appears in the exponent form, and one outside ASCII is written
    // as its full byte sequence. Upto4 leaves the separator out when no decimals follow.
    EXPECT_EQ(FormatFloat(FloatPattern::Fixed4, X("123456.7"), U','), "123456,7000");
    EXPECT_EQ(FormatFloat(FloatPattern::Fixed4, X("1.5e20"), U','), "1,5E20");
    EXPECT_EQ(FormatFloat(FloatPattern::Upto4, 12, U','), "12");
    EXPECT_EQ(FormatFloat(FloatPattern::Fixed4, X("12.5"), U'\u066B'), "12\u066B5000");
}

// The exact integer fast path must agree with the general writer on everything it takes on.
TEST(FormatFloat, FastPathAgreesWithTheGeneralWriter)
{
    // The fixed seed gives the same random sequence on every run, so a failure can be repeated.
    std::mt19937_64 rng(20261215);
    const FloatPattern patterns[] = {FloatPattern::Fixed4, FloatPattern::Fixed2To4, FloatPattern::Upto4};
    auto check = [&](Extended v) {
        for (auto pattern : patterns) {
            // Both writers append to their target, so each comparison needs fresh, empty strings.
            std::string fast, general;
            AppendFloat(fast, pattern, v, U'.');
            detail::AppendFloatReference(general, pattern, v, U'.');
            ASSERT_EQ(fast, general) << std::scientific << static_cast<double>(v);
        }
    };
    // The neighbours of a value: one unit more or less in the last place of its significand.
    auto neighbour = [](Extended v, int step) {
        ExtendedBits bits = BitsOf(v);
        // A step up from all ones would carry out of the significand, and a step down from 1ull <<
        // 63 would clear its leading bit. Both values are returned unchanged.
        if (bits.significand != ~0ull && bits.significand != 1ull << 63)
            bits.significand += step;
        return FromBits(bits);
    };
    std::uniform_int_distribution<int> exponent(-6, 14);
    for (int i = 0; i < 200000; ++i) {
        // Random magnitudes, random significand bits, and values near the rounding ties of both steps.
        const std::string text =
            (rng() & 1 ? "-" : "") + std::to_string(rng() % 1000000000) + "e" + std::to_string(exponent(rng) - 9);
        Extended v = X(text.c_str());
        check(v);
        ExtendedBits bits = BitsOf(v);
        // Keeps the sign and exponent of v but takes a random significand. The top bit is forced
        // on because a normal extended value stores its leading 1 explicitly.
        bits.significand = rng() | (1ull << 63);
        check(FromBits(bits));
        // 1/20000 is half of the last decimal written, so an odd count lies on a rounding tie:
        // 3/20000 is 0.00015, midway between 0.0001 and 0.0002. The random shift of 1 to 60
        // spreads the counts over many magnitudes and keeps them below 2^60, so the cast to a
        // signed 64-bit integer cannot turn negative.
        const std::uint64_t ties = rng() % (std::uint64_t(1) << (1 + rng() % 60));  // whole 1/20000ths
        const Extended tie = Extended(static_cast<std::int64_t>(ties)) / Extended(20000.0);
        check(tie);
        check(neighbour(tie, -1));
        check(neighbour(tie, 1));
        // The sum of two doubles of different size can fill low significand bits that a single
        // double leaves at zero.
        check(Extended(static_cast<double>(tie)) + Extended(static_cast<double>(tie / Extended(7.0))));
    }
    for (const char* text : {"1e-5", "1e14", "99999999999999.99995", "0.99999999999999999995", "9.5e-5", "1.5e-5"})
        check(X(text));
}

TEST(IntToStr, WritesTheSignAndEveryDigit)
{
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(12), "12");
    EXPECT_EQ(IntToStr(-5), "-5");
    // The smallest value has no positive counterpart in 32 bits, so a writer that simply negated
    // its argument would overflow here.
    EXPECT_EQ(IntToStr(std::numeric_limits<std::int32_t>::min()), "-2147483648");
}

TEST(AnsiUpperCase, OneForOne)
{
    // Each character is replaced by at most one other, so ß stays as it is: its usual capital form
    // is the two letters SS. The final sigma and the ordinary one both become Σ.
    const std::pair<const char*, const char*> cases[] = {
        {"m05 (spindle off)", "M05 (SPINDLE OFF)"},
        {"", ""},
        {"g54 x1.5", "G54 X1.5"},
        {"àéîõüñçÿ", "ÀÉÎÕÜÑÇŸ"},    // Latin-1, ÿ to Ÿ in Latin Extended-A
        {"łődźž", "ŁŐDŹŽ"},          // Latin Extended-A
        {"αβγ ωάς", "ΑΒΓ ΩΆΣ"},      // Greek, final sigma included
        {"привет ёж", "ПРИВЕТ ЁЖ"},  // Cyrillic
        {"straße", "STRAßE"},        // no character turns into two
        // A character whose capital is another letter's keeps its letter: micro sign, long s, dotless i,
        // Greek symbol forms, a title-case digraph.
        {"5 µm", "5 µM"},
        {"ſ ı ϐϑϕ ǅ", "ſ ı ϐϑϕ ǅ"},
        {"ıi", "ıI"},
        {"123 +-*/ ☺", "123 +-*/ ☺"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(AnsiUpperCase(in), out) << in;
    // Bytes that are not UTF-8 pass through unchanged.
    EXPECT_EQ(AnsiUpperCase(std::string("a\xff"
                                        "b\xc3",
                                        4)),
              std::string("A\xff"
                          "B\xc3",
                          4));
}

TEST(ErrorBoxText, FinalFullStop)
{
    // The stop is added after a letter, a digit or "/", and left out after the other closing
    // characters tried here, a blank among them. An empty text stays empty.
    EXPECT_EQ(ErrorBoxText("Floating point division by zero"), "Floating point division by zero.");
    EXPECT_EQ(ErrorBoxText("Done."), "Done.");
    EXPECT_EQ(ErrorBoxText("(note)"), "(note)");
    EXPECT_EQ(ErrorBoxText("wait!"), "wait!");
    EXPECT_EQ(ErrorBoxText("a-"), "a-");
    EXPECT_EQ(ErrorBoxText("trailing "), "trailing ");
    EXPECT_EQ(ErrorBoxText("x/"), "x/.");
    EXPECT_EQ(ErrorBoxText("7"), "7.");
    // The last letter takes two bytes in UTF-8, so a check of the final byte as ASCII would miss
    // that it is a letter.
    EXPECT_EQ(ErrorBoxText("Grüße ß"), "Grüße ß.");
    EXPECT_EQ(ErrorBoxText(""), "");
}

TEST(SafeStrToFloat, MinusSignsOutsideAsciiAreMinusOtherCharactersAreDropped)
{
    const std::string minus = "\xE2\x88\x92", fullwidth = "\xEF\xBC\x8D", enDash = "\xE2\x80\x93",
                      emDash = "\xE2\x80\x94";
    // The fallback is 7, a value that none of these texts spells. The two dashes look much like a
    // minus but are dropped, so an en dash before 30 gives plus 30.
    const std::tuple<std::string, double> cases[] = {
        {minus + "30", -30},
        {fullwidth + "30", -30},
        {" " + minus + "2.5 ", -2.5},
        {"1e" + minus + "3", 0.001},
        {minus + "30mm", -30},     // the minus read, then the filter as for "-30mm"
        {minus + minus + "1", 7},  // as "--1": the fallback
        {minus, 7},                // as "-": the fallback
        {enDash + "30", 30},       // dropped by the filter, as before
        {emDash + "30", 30},
        {"\xE2\x88\x92", 7},
        {"\xE2\x88", 7},  // a cut sequence is no minus
        {"\xEF\xBC\x8E"
         "5",
         5},  // the fullwidth full stop is dropped
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(SafeStrToFloat(text, 7, U'.'), value) << text;

    // Every ASCII text reads as it always has; the same text with U+2212 for its "-" reads the same.
    for (const char* ascii : {"-30", " -3.25 ", "X-1.5", "-1e-3", "1e-5000", "-", "--1", "-0", "-.5", "1-2"}) {
        // Copies the ASCII text with each "-" replaced by the three bytes of U+2212, including one
        // inside an exponent.
        std::string spelled;
        for (const char* p = ascii; *p; ++p)
            spelled += *p == '-' ? minus : std::string(1, *p);
        const double a = SafeStrToFloat(ascii, 7, U'.'), u = SafeStrToFloat(spelled, 7, U'.');
        EXPECT_EQ(a, u) << ascii;
        // Needed beside the comparison above because "-0" must keep its sign, and == does not see
        // the sign of a zero.
        EXPECT_EQ(std::signbit(a), std::signbit(u)) << ascii;
        EXPECT_EQ(HowSafeStrToFloatReads(spelled, U'.'), HowSafeStrToFloatReads(ascii, U'.')) << ascii;
    }
}

// The three-decimal patterns round the exact extended value once, a half thousandth away from zero: never the
// four-decimal text, nor the 18 significant digits the four-decimal patterns start from.
TEST(FormatFloat, ThreeDecimalsRoundTheExactValueOnce)
{
    // Three units in the last place below the nearest value to 1.0005: below the tie, though its 18 significant
    // digits are 1.00050000000000000 and its four decimals 1.0005.
    ExtendedBits bits = BitsOf(X("1.0005"));
    // One unit in the last place is 2^-63 here, about 1.1e-19, so three of them disappear when the
    // value is rounded to 18 digits.
    bits.significand -= 3;
    const Extended belowTie = FromBits(bits);
    // Confirms the premise: the four-decimal text shows 1.0005, and rounding that text again would
    // give 1.001. The table expects 1.000 for the same value.
    ASSERT_EQ(FormatFloat(FloatPattern::Fixed4, belowTie, U'.'), "1.0005");

    const struct {
        Extended Value;
        const char* Fixed3;
        const char* Fixed2To3;
    } cases[] = {
        {belowTie, "1.000", "1.00"},
        {-belowTie, "-1.000", "-1.00"},
        {X("0.0625"), "0.063", "0.063"},  // an exact tie goes away from zero
        {X("-0.0625"), "-0.063", "-0.063"},
        {X("2.5625"), "2.563", "2.563"},
        {X("48.05"), "48.050", "48.05"},
        {X("-0.0004"), "0.000", "0.00"},  // what rounds to zero has no sign
        {X("-0.0"), "0.000", "0.00"},
        {X("0.9996"), "1.000", "1.00"},
        {X("999.99951"), "1000.000", "1000.00"},
        {X("123456789012345.678"), "123456789012345.678", "123456789012345.678"},
        {X("1e20"), "1E20", "1E20"},
        {X("1e-30"), "0.000", "0.00"},
    };
    // The expected Fixed3 text labels both checks, so a failure can be traced to its row.
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFloat(FloatPattern::Fixed3, c.Value, U'.'), c.Fixed3) << c.Fixed3;
        EXPECT_EQ(FormatFloat(FloatPattern::Fixed2To3, c.Value, U'.'), c.Fixed2To3) << c.Fixed3;
    }
    EXPECT_EQ(FormatFloat(FloatPattern::Fixed3, X("12.5"), U','), "12,500");
}

#if !defined(CYLGEN_SOFT_EXTENDED) && (defined(__x86_64__) || defined(__i386__))
// Against the C library's exact decimal expansion of the x87 value, rounded by hand on its text.
TEST(FormatFloat, ThreeDecimalsAgreeWithTheExactExpansion)
{
    std::mt19937_64 rng(20261216);
    auto reference = [](long double v) {
        char buf[400];
        // The smallest exponent tried is -40 and a significand has 63 bits after its leading one,
        // so the lowest bit is worth at least 2^-103. That takes at most 103 decimals, and 130
        // leave nothing to round.
        std::snprintf(buf, sizeof buf, "%.130Lf", std::fabs(v));  // exact for every value tried here
        std::string s = buf;
        const std::size_t point = s.find('.');
        // Holds the whole part and three decimals without the point, so that a carry can run
        // through as in one integer: 12.3456 gives "12345".
        std::string kept = s.substr(0, point) + s.substr(point + 1, 3);
        // The fourth decimal alone decides, since a 5 there means at least half a thousandth
        // whatever follows, and an exact half goes away from zero. In the example the 6 turns
        // "12345" into "12346", written as 12.346.
        if (s[point + 4] >= '5') {
            std::size_t k = kept.size();
            // Trailing nines become zeros and the digit before them goes up by one. If there is
            // none, a new 1 is put in front: 9.9996 gives "9999", then "10000", written as 10.000.
            while (k > 0 && kept[k - 1] == '9')
                kept[--k] = '0';
            if (k == 0)
                kept.insert(kept.begin(), '1');
            else
                ++kept[k - 1];
        }
        std::string out = kept.substr(0, kept.size() - 3) + "." + kept.substr(kept.size() - 3);
        // A minus is written only if some digit is not zero, so -0.0004 gives "0.000".
        if (std::signbit(v) && out.find_first_not_of("0.") != std::string::npos)
            out.insert(out.begin(), '-');
        return out;
    };
    // The upper limit keeps the values below 2^49, about 5.6e14, far under the 1e18 at which the
    // writer changes to an exponent form that the reference does not produce.
    std::uniform_int_distribution<int> exponent(-40, 48);
    for (int i = 0; i < 200000; ++i) {
        ExtendedBits bits;
        bits.significand = rng() | (1ull << 63);
        // 16383 is the exponent bias of the x87 format and 0x8000 its sign bit, so a drawn
        // exponent of 0 gives a magnitude from 1 up to 2.
        bits.signExp = static_cast<std::uint16_t>(16383 + exponent(rng) + ((rng() & 1) ? 0x8000 : 0));
        // Near a tie too: a whole number of 1/2000ths, and its neighbours.
        const Extended tie = Extended(static_cast<std::int64_t>(rng() % 4000000000)) / Extended(2000.0);
        for (Extended v : {FromBits(bits), tie}) {
            ExtendedBits near = BitsOf(v);
            for (int step : {0, -1, 1}) {
                ExtendedBits b = near;
                // Steps are skipped at the edges of the significand range, where they could
                // overflow or clear the leading bit. A tie of zero, whose significand is 0, is
                // left alone as well.
                if (b.significand > (1ull << 63) + 1 && b.significand < ~0ull)
                    b.significand += step;
                const Extended w = FromBits(b);
                ASSERT_EQ(FormatFloat(FloatPattern::Fixed3, w, U'.'), reference(w)) << Bits(double(w));
            }
        }
    }
}
#endif
