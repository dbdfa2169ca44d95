// The move follower: the blocks of a program taken as the controller runs them, recorded as the toolpath's
// moves in the job's coordinates, with a "not checked" finding wherever the motion cannot be followed. What it
// follows is described in Toolpath.h.
#pragma once

#include "toolpath/ModalState.h"
#include "toolpath/ProgramReader.h"
#include "toolpath/RoughingCycle.h"
#include "toolpath/Toolpath.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cylgen {

class TMoveFollower {
public:
    TMoveFollower(const TControllerProfile& profile, TToolpath& path);

    // One line, with its codes and the modal state before and after it; `refused` when the controller refuses
    // the line, which then needs no "not checked" finding of its own.
    void Block(const TBlock& b, const TBlockCodes& codes, const TModalState& before, const TModalState& after,
               bool refused);
    // After the last line: the moves in the program's first units, and the figures.
    void Finish(std::size_t lineCount);

private:
    using Length = std::optional<double>;
    struct Target {
        Length Value;       // where the axis goes in the job's coordinates; none when that is not known
        std::string Why;    // why not
        bool Told = false;  // the reason was told already: the moves since are of the same stretch
    };
    static constexpr int X = 0, Z = 1;
    static constexpr int StartSystem = 9;  // the coordinate system in force at the start, whichever it is

    // A block of a sub-program definition in a subroutine's body, as the roughing cycles read it.
    struct ProfileBlock {
        std::optional<double> X, Z;    // the words as written
        std::optional<TGCode> Motion;  // the block's own motion code
        bool Unreadable = false;       // an expression, a parameter, an O word: not a plain profile
        std::int32_t Line = 0;
    };
    // The profile blocks P to Q of a Fanuc-style cycle, as read.
    struct FanucProfile {
        std::vector<TProfilePoint> Points;  // in the job's coordinates
        // The feed the profile's own F words give at each point, for G70; none before the first: G70's feed.
        std::vector<std::optional<double>> Feeds;
        std::optional<double> Feed;
        std::string Fault;  // why it cannot be expanded
    };
    struct PendingRoughing {
        std::int64_t P = 0, Q = 0;
        double AllowanceX = 0, AllowanceZ = 0;
        std::int32_t Line = 0;
        std::int64_t Block = NoBlockNumber;
        TModalState State;
        TCyclePoint Start;
        bool Started = false;
        FanucProfile Profile;
        TCyclePoint At;  // the last profile point, for U and W
    };

    void Section(std::string_view comment);
    void NotChecked(const TBlock& b, const std::string& what);
    void NotChecked(std::int32_t line, std::int64_t block, const std::string& what);
    bool Cycle(const TBlock& b, const TBlockCodes& codes, const TModalState& after);
    bool LinuxCncCycle(const TBlock& b, const TBlockCodes& codes, const TModalState& after);
    bool FanucCycle(const TBlock& b, const TBlockCodes& codes, const TModalState& after);
    void FanucProfileBlock(const TBlock& b, const TModalState& after);
    void EndFanucRoughing(const TBlock& b);
    std::optional<TCyclePoint> CycleStart(const TBlock& b, const TModalState& after, std::string& why);
    void RecordCycle(std::int32_t line, std::int64_t block, const TCycleExpansion& e, const TModalState& state,
                     const std::vector<double>* feeds = nullptr);
    void ConvertUnits(bool toInches);
    bool FollowCodes(const TBlock& b, const TBlockCodes& codes, const TModalState& after);
    void Frames(const TBlock& b, const TBlockCodes& codes, const TModalState& after);
    void SetOffsets(const TBlock& b, TGMeaning meaning, const TModalState& after);
    void SetSystemData(const TBlock& b, const TModalState& after);
    void Home(const TBlock& b, TGCode code, const TModalState& after);
    Target Targets(const TBlock& b, const TModalState& after, std::array<double, 2>& to, std::uint8_t& named,
                   std::array<bool, 2>& reached) const;
    void Unknown(int axis, std::string why);
    void EndAt(const TBlock& b, const TModalState& after);
    bool Move(const TBlock& b, TMoveKind kind, const TModalState& after);
    void Record(std::int32_t line, std::int64_t block, TMoveKind kind, const std::array<double, 2>& to,
                std::uint8_t named, const TModalState& after, std::uint8_t toHome = 0);
    void Record(const TBlock& b, TMoveKind kind, const std::array<double, 2>& to, std::uint8_t named,
                const TModalState& after, std::uint8_t toHome = 0);
    void Lose(std::uint8_t axes);
    void Establish();
    Length Offset(int axis) const;
    Target TargetOf(const TWord* absolute, const TWord* increment, int axis, const TModalState& after) const;
    double AxisValue(const TWord& w, int axis, const TModalState& after) const;
    void CountTime(const TMove& m, const TModalState& state);
    void ConvertUnitRuns();
    void CountFigures();

    const TControllerProfile& profile_;
    TToolpath& path_;
    bool refused_ = false;
    std::int32_t notCheckedLine_ = -1;
    bool radiusNoted_ = false;
    TMoveSection section_ = TMoveSection::None;
    std::int32_t pass_ = 0;

    // Where the tool stands, in the job's coordinates (X a radius), and whether each axis is known or at home.
    std::array<double, 2> pos_{};
    std::array<bool, 2> known_{};
    std::array<bool, 2> home_{};
    bool homeStored_ = false;  // a G28.1 or G30.1 made the home positions what the machine stored

    // The coordinate systems. Before the program's first move they say what the job's system is; from then on
    // every offset is relative to it. Lengths the program cannot know are none.
    bool moved_ = false;
    int current_ = StartSystem, jobSystem_ = StartSystem;
    std::array<std::array<Length, 2>, 10> systemSet_{};       // machine offsets the program set (G10)
    std::array<std::array<Length, 2>, 10> systemRelative_{};  // the systems' offsets from the job's
    std::array<Length, 2> jobSystemSet_{};                    // the job's system's machine offset, when set
    std::array<Length, 2> g92_{0.0, 0.0};                     // the G92 offsets (none in force at the start)
    std::array<Length, 2> g92Stored_{};                       // their stored copy (G92.3), as the machine has it
    std::array<Length, 2> g92Job_{};                          // the G92 offsets at the first move
    std::array<Length, 2> g92Relative_{0.0, 0.0};             // the G92 offsets less those
    std::array<std::string, 2> offsetWhy_;                    // why an offset is not known
    std::array<bool, 2> offsetTold_{};                        // that reason given a finding already

    // Units of the moves: each entry is (first move index, inches) from that move on.
    std::vector<std::pair<std::size_t, bool>> unitRuns_;
    bool firstUnits_ = false;
    bool inches_ = false;

    // The roughing cycles: LinuxCNC's subroutines as defined so far, the one being defined, and a Fanuc-style
    // cycle's depth and retract, its profile being read and the profiles read.
    std::map<std::int64_t, std::vector<ProfileBlock>> subs_;
    std::optional<std::int64_t> defining_;
    bool defineFault_ = false;
    std::optional<double> fanucDepth_, fanucRetract_;
    std::optional<PendingRoughing> pending_;
    std::map<std::pair<std::int64_t, std::int64_t>, FanucProfile> fanucProfiles_;
    bool cycleMove_ = false;      // the moves being recorded are a cycle's
    std::size_t cycleMoves_ = 0;  // the moves the cycles expanded into so far

    double minutes_ = 0;
    TCuttingTimeGap timeGap_ = TCuttingTimeGap::None;
};

}  // namespace cylgen
