// The controller check: what a G-code controller will refuse in a program, or run in a way a user should look
// at, line by line, with what to change. It takes the blocks of the one reader (ProgramReader.h), their codes
// and the one modal state (ModalState.h), and adds its findings to the program's list.
//
// The rules below are those of the common open lathe controller's interpreter, read as it reads a program
// file; they are the whole check for the default profile. What other controllers do otherwise is data of their
// profile (ControllerProfile.h): their line length, the codes they refuse or run in a way to look at, their
// block numbers, "%" lines, the bytes their input stream acts on wherever they stand, their feed-mode words, a
// tool word of the form T0101, a length without a decimal point, a speed limit before constant surface speed.
//
// The rules:
//   - A line of 254 bytes or more, its LF counted, is refused; so is a program whose first line that is not
//     blank is "%" and that has no second "%" line or M2/M30, and a program without M2 or M30 (M99 ends a main
//     program too). Lines after the program's end never run: the first of them gets a warning.
//   - The reader's faults: a comment inside a comment or without ")", a character that belongs to no word (a
//     comma, "%", control characters and characters outside ASCII; N after other words; U, V and W where they
//     are no axes), N without digits or negative, a word without a number or with two points, a letter
//     other than G and M twice, a number in exponent form.
//   - Codes: G codes from the controller's list, at most one decimal; M codes 0-9, 19, 30, 48-53, 60-68, 70-73,
//     98, 99 as integers; no two of one modal group; no negative F, S, T, G or M; D, E, H, I, J, K, L, P, Q and
//     R only with a code that uses them; axis words only under a motion code (at the start none is in force),
//     G10, G28, G30, G52 or G92; the words each code requires.
//   - Feed moves (G1, or axis words under G1): a positive F in feed per minute; a positive F and a spindle
//     speed S above 0 in feed per revolution; an F in the same block in inverse time (G93). A feed-mode word
//     sets F back to 0 unless the block gives one (not on a controller whose feed modes keep the feed).
// A line whose motion is not followed (arcs, cycles, expressions, parameters, O words) is checked as far as its
// words go; its motion is the move follower's "not checked" finding. Warnings are for programs the controller
// runs but a user should look at: a feed move with the spindle not started, lines after the program end.
#pragma once

#include "toolpath/Finding.h"
#include "toolpath/ModalState.h"
#include "toolpath/ProgramReader.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace cylgen {

// At most this many of the controller check's findings are listed; the rest are counted.
inline constexpr std::size_t MaxControllerFindings = 1000;

class TControllerCheck {
public:
    TControllerCheck(const TControllerProfile& profile, TFindings& findings);

    // One line as the reader gives it, with the block's codes and the modal state before and after it.
    // Returns whether the controller refuses the line.
    bool Line(const TBlock& block, const TBlockCodes& codes, const TModalState& before, const TModalState& after,
              const TProgramReader& reader);
    // After the last line: whether the program ends as the controller wants it to.
    void Finish(const TProgramReader& reader);

    std::int32_t FirstRefusedLine() const { return firstRefused_; }  // -1: the controller runs the program

private:
    void Add(TSeverity severity, const TBlock* block, std::int32_t line, std::string text);

    const TControllerProfile& profile_;
    TFindings& findings_;
    std::size_t listed_ = 0;
    TSeverity lastSeverity_ = TSeverity::Note;
    std::string lastText_;
    std::int32_t firstRefused_ = -1;
    bool spindleWarned_ = false;
    bool afterEndWarned_ = false;
};

}  // namespace cylgen
