// How a program is written for a controller: the few words, number texts and limits in which the dialects
// cylgen writes differ. The passes, their order and their coordinates are the same in every dialect.
#pragma once

#include <cstdint>
#include <string_view>

namespace cylgen {

struct TProgramDialect {
    // "%" as the first and the last line.
    bool PercentLines = false;

    // The modal line and the comment before it. The line is its words in this order, each followed by a
    // blank; without TrailingBlank the last blank is left off.
    std::string_view ModalComment = "Set Absolute Units, Set Units, Set Diameter/Radius Mode, Set Feedrate Mode";
    std::string_view LeadWord = "G90";                        // before the units word
    std::string_view DiameterWord = "G7", RadiusWord = "G8";  // empty: the line states no such mode
    std::string_view PerMinuteWord = "G94", PerRevolutionWord = "G95";
    bool TrailingBlank = true;

    // Jobs the dialect cannot write: each non-empty text refuses them, saying what to change.
    std::string_view RadiusRefusal;         // a radius-mode job
    std::string_view DiameterRefusal;       // a diameter-mode job
    std::string_view PerRevolutionRefusal;  // a feed-per-revolution job

    // Decimals of the numbers in millimetres: 4 (as in inches), or 3, each rounded once from the exact value.
    int MillimetreDecimals = 4;
    // A feed is written with at least two decimals (a feed word without a point means something else).
    bool FeedWithPoint = false;

    // The largest block number the controller takes, and no N0; 0: the block numbers run on in 32 bits.
    std::int32_t MaxBlockNumber = 0;
};

}  // namespace cylgen
