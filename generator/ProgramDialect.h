// How a program is written for a controller: the few words, number texts and limits in which the dialects
// cylgen writes differ. The passes, their order and their coordinates are the same in every dialect.
#pragma once

#include <cstdint>
#include <string_view>

namespace cylgen {

// How a tool is called.
enum class TToolCall : std::uint8_t {
    ToolChange,  // "T1 M6 G43": the changer puts the tool in, G43 takes its offsets ("G43 H2" for another offset)
    Turret,      // "T0101": the turret turns to the tool, with the offset number after it
    Pause,       // a comment that names the tool, then "M0": the machinist changes it and resumes
};

// How a constant surface speed is written.
enum class TSurfaceSpeedWords : std::uint8_t {
    LimitInBlock,  // "G96 D2500 S180 M3"
    LimitBefore,   // "G50 S2500", then "G96 S180 M3"
    AsRpm,         // no constant surface speed: the rpm at the largest diameter cut, capped at the limit, said in a
                   // comment
};

// The controller's own roughing and finishing cycles, in whose words the roughing may be written.
enum class TCycleWords : std::uint8_t {
    None,      // the controller has none: the roughing is written as moves
    OSub,      // "G71 Q100 X Z D I R" and "G70 Q100 X Z", the profile in "O100 SUB" ... "O100 ENDSUB"
    PQBlocks,  // "G71 U R", "G71 P Q U W" and "G70 P Q", the profile in the blocks P to Q
};

// How the machine set-up (MachineSetup.h) is written.
struct TSetupDialect {
    // "O" and four digits on the line after the opening "%", unnumbered; numbers 1 to 9999.
    bool ProgramNumber = false;
    TToolCall ToolCall = TToolCall::ToolChange;
    // The largest tool and offset number; 0: any.
    std::int32_t MaxToolNumber = 0;
    TSurfaceSpeedWords SurfaceSpeed = TSurfaceSpeedWords::LimitInBlock;
    // The word before the S of a fixed speed; empty: none.
    std::string_view FixedSpeedWord = "G97";
    // The line before the tool call and the spindle start that cancels what a program left behind.
    std::string_view SafeStart = "G40 G80";
    // A return one axis at a time: with U and W ("G28 U0.", then "G28 W0."), else in incremental mode
    // ("G91 G28 X0", "G28 Z0", "G90").
    bool IncrementalAxisWords = false;
    // Mist coolant refused, saying what to choose; empty: written as M7.
    std::string_view MistRefusal;
};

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

    TSetupDialect Setup{};

    // The controller's roughing cycle, and whether the roughing is written as that cycle rather than as moves
    // (the user's choice; a dialect without a cycle refuses it). The cycle wants the XZ plane: its modal line
    // starts with CycleLeadWord instead of LeadWord.
    TCycleWords CycleWords = TCycleWords::None;
    bool RoughingCycle = false;
    std::string_view CycleLeadWord = "G90 G18";
};

}  // namespace cylgen
