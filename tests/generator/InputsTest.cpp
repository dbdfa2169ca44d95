/*
 * Checks the InputRows table against TGCodeInputs, the record whose members its rows point to. A
 * row's Kind tells which of its pointers to member applies, so both tests walk the table and
 * switch on Kind before touching the record. One fills a record through the rows and reads it
 * back, to show that no two rows share a member; the other takes a fresh record and compares it
 * with the rows' fallbacks.
 */
#include "generator/Inputs.h"
#include "generator/NumberText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace cylgen;

namespace {

// A value for each input that no other input holds and that is no fallback.
TGCodeInputs DistinctInputs()
{
    TGCodeInputs in;
    // Numbers the rows from 1. The first test counts the same way over the same table, so both
    // build the same text for a row: its name followed by its position.
    int n = 0;
    for (const TInputRow& row : InputRows) {
        ++n;
        switch (row.Kind) {
        case TInputKind::Check: in.*row.Check = row.FallbackValue == 0; break;
        // Differs from the fallback in either branch: a fallback of 1 gives -1, any other gives 1.
        case TInputKind::Choice: in.*row.Choice = row.FallbackValue == 1 ? -1 : 1; break;
        case TInputKind::WholeNumber:
        case TInputKind::Number: in.*row.Text = std::string(row.Name) + std::to_string(n); break;
        case TInputKind::Lines: in.*row.Lines = {std::string(row.Name), std::to_string(n)}; break;
        }
    }
    return in;
}

}  // namespace

TEST(InputRows, EachRowHasItsOwnMemberNameAndKeys)
{
    const TGCodeInputs in = DistinctInputs();
    std::set<std::string_view> names, keys;
    int n = 0;
    for (const TInputRow& row : InputRows) {
        ++n;
        EXPECT_TRUE(names.insert(row.Name).second) << row.Name;
        EXPECT_TRUE(keys.insert(row.Key).second) << row.Key;
        if (row.Kind == TInputKind::Lines)
            EXPECT_TRUE(keys.insert(row.LineKey).second) << row.LineKey;
        else
            EXPECT_EQ(row.Key, row.Name);
        // A row sharing its member with a later one would read back that row's value.
        switch (row.Kind) {
        case TInputKind::Check: EXPECT_NE(in.*row.Check, row.FallbackValue != 0) << row.Name; break;
        case TInputKind::Choice: EXPECT_NE(in.*row.Choice, row.FallbackValue) << row.Name; break;
        case TInputKind::WholeNumber:
        case TInputKind::Number: EXPECT_EQ(in.*row.Text, std::string(row.Name) + std::to_string(n)); break;
        case TInputKind::Lines:
            EXPECT_EQ(in.*row.Lines, (std::vector<std::string>{std::string(row.Name), std::to_string(n)}));
            break;
        }
    }
}

TEST(InputRows, ARecordMadeWithoutValuesHoldsTheFallbacksThatTheGeneratorReads)
{
    const TGCodeInputs in;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const TInputRow& row : InputRows) {
        switch (row.Kind) {
        case TInputKind::Check: EXPECT_EQ(in.*row.Check, row.Fallback == "1") << row.Name; break;
        // A fallback text that is no integer would read as 99 here, and so fail unless the member
        // held 99.
        case TInputKind::Choice: EXPECT_EQ(in.*row.Choice, StrToIntDef(row.Fallback, 99)) << row.Name; break;
        case TInputKind::WholeNumber: EXPECT_EQ(in.*row.Text, row.Fallback) << row.Name; break;
        case TInputKind::Number: {
            EXPECT_EQ(in.*row.Text, row.Fallback) << row.Name;
            // The value InputRows works out is the one the generator reads from the text, to the bit.
            const double read = SafeStrToFloat(row.Fallback, nan, U'.');
            // Compared as bits because == calls 0.0 and -0.0 equal and calls a NaN unequal to
            // itself.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(row.FallbackValue), std::bit_cast<std::uint64_t>(read)) << row.Name;
            // A text that is no number gives that value, whatever the separator.
            TGCodeInputs unreadable;
            unreadable.*row.Text = "abc";
            for (const DecimalSeparator sep : {U'.', U','})
                EXPECT_EQ(ReadInputNumber(unreadable, row.Text, sep), read) << row.Name;
            break;
        }
        case TInputKind::Lines: EXPECT_TRUE((in.*row.Lines).empty()) << row.Name; break;
        }
    }
}
