// What a block's codes mean to the controller, and the one modal state: what stays in force from one block to
// the next. The controller check and the move follower both take each block's codes and the state from here,
// so that the two never disagree about a program's modes.
//
// A block changes the state whether or not the controller would take it: a block it refuses stops the
// controller, and the state after it is only what the rest of the program is read and drawn with.
#pragma once

#include "toolpath/ControllerProfile.h"
#include "toolpath/Finding.h"
#include "toolpath/GCodeWords.h"
#include "toolpath/ProgramReader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace cylgen {

enum class TMotion : std::uint8_t { None, Rapid, Feed, Other };

// Why the controller refuses a block's codes: the first fault in the order written.
enum class TCodeFault : std::uint8_t {
    None,
    NegativeG,         // "G-1"
    GOutOfRange,       // G100 and beyond
    GNotOfController,  // a code the controller's own list lacks
    UnknownG,
    SameGroupG,  // two codes of one modal group; Other is the first
    RepeatedG50,
    MNotWhole,
    NegativeM,
    MNotOfController,
    UnknownM,
    SameGroupM,
    RefusedByRule,  // the controller's own rule (Rule)
    NegativeFeed,
    NegativeSpeed,
    ToolNotWhole,
    NegativeTool,
};

struct TBlockCodes {
    std::vector<TGCode> G;  // the G codes the controller reads in the block, in the order written
    std::vector<TMCode> M;
    bool Axis = false;               // an axis word: X, Y, Z, A, B, C, and U and W where they are axes
    bool CodeExpression = false;     // a G or M code given by an expression or a parameter
    std::optional<TGCode> Motion;    // the block's own motion code
    std::optional<TGCode> AxisCode;  // a code that takes the axis words for itself (G10, G28, G30, G52, G92, ...)
    TGCode MotionInForce = codes::G80;

    TCodeFault Fault = TCodeFault::None;
    std::size_t FaultWord = 0;           // the word at fault, in TBlock::Words
    TGCode FaultOther = 0;               // SameGroupG/M: the code of the group the block had already
    const TCodeRule* Rule = nullptr;     // RefusedByRule
    const TCodeRule* Warning = nullptr;  // the controller's first warning rule for a code of the block

    bool HasG(TGCode g) const;
    bool HasM(TMCode m) const;
};

struct TModalState {
    TMotion Motion = TMotion::None;
    TGCode MotionCode = codes::G80;
    TGMeaning FeedMode = TGMeaning::PerMinute;  // PerMinute, PerRevolution or InverseTime
    double Feed = 0;
    bool FeedGiven = false;
    std::int32_t FeedLine = 0;               // the line of the F word in force
    std::int64_t FeedBlock = NoBlockNumber;  // its block number
    double Speed = 0;                        // S: revolutions a minute, or the surface speed under G96
    bool SpindleOn = false;                  // M3 or M4 in force
    bool SurfaceSpeed = false;               // G96 in force
    double SurfaceSpeedLimit = 0;            // the spindle speed limit of the G96 in force; 0: none
    double LatheSpeedLimit = 0;              // the S of the last G50 of a Fanuc-style lathe
    bool SpeedLimited = false;               // a G50 S limit above 0 given
    bool Inches = false;
    bool UnitsStated = false;
    bool Diameter = false;
    bool DiameterStated = false;
    bool Incremental = false;
    bool Compensation = false;  // G41 or G42 in force
    bool PlaneXz = false;       // G18 in force (the state a program starts in is G17's)
};

// The state as the controller starts a program: X a diameter where the control is set so.
TModalState InitialState(const TControllerProfile& profile);

// The block's codes, read in the order written; a fault of the block's reading that comes before a code fault
// is the block's, and no code fault is recorded after it.
void ReadCodes(const TBlock& block, const TModalState& state, const TControllerProfile& profile, TBlockCodes& codes);

// The state the block leaves.
TModalState StateAfter(const TBlock& block, const TBlockCodes& codes, const TModalState& state,
                       const TControllerProfile& profile);

// Whether the block holds a code of the meaning.
bool HasMeaning(const TBlockCodes& codes, const TControllerProfile& profile, TGMeaning meaning);

}  // namespace cylgen
