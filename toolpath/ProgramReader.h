// The one reader of a program: its text read into blocks once, as the controller reads it. The move follower,
// the controller check and the job of the opening comments all take their blocks from here.
//
// Lines. A line ends at LF; a CR is a blank like any other (a program with CR line ends alone is one line to
// the controller). A NUL ends what the controller reads of a line.
//
// The program. Blank lines before its first line are passed over. Where the profile takes "%" lines and the
// first line that is not blank is "%", the program runs from the line after it to the next "%" line. An M2,
// M30 or M99 ends it; nothing after the end is read (those lines come as AfterEnd).
//
// A line, left to right:
//   - "(" starts a comment that runs to the next ")"; a "(" inside it, or no ")", is a fault of the line.
//     Where the profile has them, ";" starts a comment that runs to the line's end. The comments' texts are
//     kept (the generator's section comments, the opening comments of the job) and hold no words.
//   - Outside comments blanks, tabs, CR, VT and FF are dropped and letters are read in either case, so that
//     "Z- 45" is Z-45 and "F1 0" is F10.
//   - "/" at the start deletes the block when the controller's switch is on; the block is read all the same.
//   - N and its digits at the start is the block number.
//   - "O" at the start: a program number where the profile has them and the line holds nothing but "O" and
//     digits; otherwise an O word (subroutine, loop, condition): the rest of the line is not read.
//   - "#" at a word's place sets a parameter, "@" and "^" are polar coordinates: the rest of the line is not
//     read.
//   - A word is a letter and its number: any number of signs ("--1" is 1, "+-1" is -1), then digits with at
//     most one ".": "+5", ".5", "5." and "0005.50" are numbers, "." and "1.2.3" are not. There is no exponent:
//     in "X1E18" E18 is a word of its own. A number given by an expression ("[40]", "ABS[-4]") or a
//     parameter ("#100") is read as what it is, and its value is not guessed.
//   - Letters: A to M, P to T, X to Z and, where the profile has them, U and W; G and M may come several
//     times, every other letter once. Anything else outside a comment is a fault of the line.
// A fault does not stop the reading: the first is kept with where it stands (the controller refuses the line
// there), the character at fault is passed over and the rest of the line is read.
//
// Nothing can make the reader fail, crash or take more than linear time on any text.
#pragma once

#include "generator/NumberText.h"
#include "toolpath/ControllerProfile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cylgen {

// How the program's lines will end on the controller: as they stand in the text, or each followed by CR LF, as
// the window saves them (the line-length limit counts the CR, whether the text has it or not).
enum class TLineEnds : std::uint8_t { AsGiven, CrLf };

enum class TWordForm : std::uint8_t {
    Number,      // a number as written
    Expression,  // "[...]" or a function: its value is not read
    Parameter,   // "#100", "#<name>": its value is not read
};

struct TWord {
    char Letter = 0;  // upper case
    TWordForm Form = TWordForm::Number;
    bool Point = false;  // the number has a decimal point
    bool Comma = false;  // the number was read with the program's decimal comma, which the controller refuses
    double Value = 0;    // for a number
    std::uint32_t Start = 0, End = 0;  // the word in TBlock::Compact
};

// The faults that make a controller refuse a line before any of its codes count.
enum class TReadFault : std::uint8_t {
    None,
    NestedComment,    // "(" inside a comment
    UnclosedComment,  // a comment without ")"
    BadCharacter,     // a character that belongs to no word (at FaultAt)
    BlockNumberWithoutDigits,
    NegativeBlockNumber,  // "N-2", as a block number that wrapped around gives
    WordWithoutNumber,    // at FaultAt, the letter
    TwoPoints,            // at FaultAt, the word
    RepeatedWord,         // a letter other than G and M twice; FaultAt: the second
    ExponentForm,         // "1E18": FaultAt the E word
};

// Where a line stands in the program.
enum class TLineRole : std::uint8_t {
    Block,      // a line the controller runs
    Outside,    // a blank line before a program opened by "%"
    Delimiter,  // the "%" line that opens or closes the program
    AfterEnd,   // after the program's end: the controller never reads it
};

// Why the rest of a line is not read.
enum class TUnread : std::uint8_t {
    None,
    OWord,             // an O word: subroutines, loops, conditions
    ParameterSetting,  // "#1=5"
    Polar,             // "@", "^"
};

struct TBlock {
    std::int32_t Line = 0;  // from 0
    std::string_view Text;  // the line up to its LF, cut at a NUL; a CR in it kept
    std::size_t Bytes = 0;  // the line's bytes with its line end, as the controller will have it (TLineEnds)
    TLineRole Role = TLineRole::Block;

    bool Delete = false;             // "/" at the start
    std::optional<std::int64_t> N;   // the block number (saturated), when it has digits
    std::uint32_t NEnd = 0;          // where the block number ends in Compact
    bool ProgramNumber = false;      // "O1001" alone, where the profile has program numbers
    TUnread Unread = TUnread::None;  // the rest of the line from UnreadAt on is not read
    std::uint32_t UnreadAt = 0;
    std::string Compact;                     // the line outside comments: blanks dropped, lower case, "(" per comment
    std::vector<TWord> Words;                // in the order written
    std::vector<std::string_view> Comments;  // the texts of the comments, without "(" and ")" or ";"

    TReadFault Fault = TReadFault::None;      // the first fault of the line
    std::uint32_t FaultAt = 0, FaultEnd = 0;  // what is at fault, in Compact
    std::size_t FaultBefore = 0;              // the number of words read before it

    bool Runs() const { return Role == TLineRole::Block; }
    // The first word of the letter (upper case), or nullptr.
    const TWord* Find(char letter) const;
    // The word's text as written, upper-cased, blanks dropped: "X49,5000", "G01".
    std::string WordText(const TWord& word) const;
    // Compact's characters from..to, upper-cased.
    std::string CompactText(std::size_t from, std::size_t to) const;
};

// The lines of a program in order, each read into its block. The block is reused from line to line.
class TProgramReader {
public:
    TProgramReader(std::string_view program, const TControllerProfile& profile, DecimalSeparator sep,
                   TLineEnds ends = TLineEnds::AsGiven);

    // Reads the next line; false after the last.
    bool Next();
    const TBlock& Block() const { return block_; }

    // The program's shape, as far as the lines read so far tell it.
    bool Empty() const { return empty_; }      // no line that is not blank
    bool Percent() const { return percent_; }  // opened by a "%" line
    bool Closed() const { return closed_; }    // its closing "%" line read
    bool Ended() const { return ended_; }      // an M2, M30 or M99 read
    std::int32_t EndLine() const { return endLine_; }
    std::int32_t EndCode() const { return endCode_; }    // the M code that ended it; 0 for a "%" line
    std::int32_t LastLine() const { return lastLine_; }  // the index of the program's last line
    std::size_t LineCount() const { return lineCount_; }

private:
    void ReadLine(std::string_view text);
    void ReadWords(std::size_t i);
    bool ReadWord(std::size_t& i, std::uint32_t& seen);
    void SkipExpression(std::size_t& i) const;
    void Fault(TReadFault fault, std::size_t at, std::size_t end);
    void NoteProgramEnd();

    std::string_view program_;
    const TControllerProfile& profile_;
    std::string separator_;  // the program's decimal separator in UTF-8, when it is not "."
    TLineEnds ends_;
    std::size_t next_ = 0;
    std::int32_t line_ = -1;
    TBlock block_;
    bool empty_ = false;
    bool percent_ = false;
    std::int32_t firstLine_ = 0;  // the first line the controller reads
    bool closed_ = false;
    bool ended_ = false;
    std::int32_t endLine_ = -1;
    std::int32_t endCode_ = 0;
    std::int32_t lastLine_ = 0;
    std::size_t lineCount_ = 0;
};

// Whether a line is "%" alone, blanks around it allowed.
bool IsPercentLine(std::string_view line);

}  // namespace cylgen
