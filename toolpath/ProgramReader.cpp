// The one reader of a program; what it reads is described in ProgramReader.h.
#include "toolpath/ProgramReader.h"

#include "base/Chars.h"
#include "base/Utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace cylgen {

namespace {

// Lower case, because words are looked up in Compact. N and O are left out since ReadWords takes
// them only at the start of a line; U and W are let in by ReadWord when the profile has them.
constexpr std::string_view WordLetters = "abcdefghijklmpqrstxyz$";
// Each name carries its "[", so a match proves that an argument follows, and ReadWord can step to
// the bracket by the name's length less one.
constexpr std::string_view Functions[] = {"abs[", "acos[", "asin[",  "atan[", "cos[",  "exp[", "fix[",
                                          "fup[", "ln[",   "round[", "sin[",  "sqrt[", "tan[", "exists["};

bool IsBlankLine(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), IsSpace);
}

// One line as the controller reads it, with the bytes it takes.
struct RawLine {
    // A view into the program's text, valid only while that text lives.
    std::string_view Text;
    std::size_t Bytes;
};

// The line that starts at `start`; `start` moves on to the next one.
RawLine NextLine(std::string_view program, std::size_t& start, TLineEnds ends)
{
    const std::size_t lf = program.find('\n', start);
    const std::size_t end = lf == std::string_view::npos ? program.size() : lf;
    std::string_view content = program.substr(start, end - start);
    std::size_t bytes = content.size() + (lf == std::string_view::npos ? 0 : 1);
    // A CR already in the text is not counted twice: "G0" and "G0" with a CR both give 2 + 2 = 4
    // bytes, and so does a last line without LF.
    if (ends == TLineEnds::CrLf)
        bytes = content.size() - (content.ends_with('\r') ? 1 : 0) + 2;
    // Cut only after the bytes are counted, so that what stands behind the NUL still counts
    // towards the line's length.
    const std::size_t nul = content.find('\0');
    if (nul != std::string_view::npos)
        content = content.substr(0, nul);
    start = end + 1;
    return {content, bytes};
}

// A number's digits (with at most one "." among them) as a value; the text may be of any length.
double DigitsValue(std::string_view digits)
{
    double v = 0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v, std::chars_format::fixed);
    // from_chars leaves v untouched when the value does not fit, so without this case a number of
    // several hundred digits would come out as 0.
    if (r.ec == std::errc::result_out_of_range)
        return std::numeric_limits<double>::infinity();
    return v;
}

}  // namespace

bool IsPercentLine(std::string_view s)
{
    // Exactly one "%" counts: "%%" and an empty line both give false.
    std::size_t percents = 0;
    for (char c : s) {
        if (c == '%')
            ++percents;
        else if (!IsSpace(c))
            return false;
    }
    return percents == 1;
}

// The pointer goes into Words, which the next call of TProgramReader::Next() clears.
const TWord* TBlock::Find(char letter) const
{
    for (const TWord& w : Words)
        if (w.Letter == letter)
            return &w;
    return nullptr;
}

std::string TBlock::CompactText(std::size_t from, std::size_t to) const
{
    std::string s;
    for (std::size_t k = from; k < to && k < Compact.size(); ++k)
        s += Upper(Compact[k]);
    return s;
}

std::string TBlock::WordText(const TWord& word) const
{
    return CompactText(word.Start, word.End);
}

// The text and the profile are held by view and reference, not copied, so both must outlive the
// reader.
TProgramReader::TProgramReader(std::string_view program, const TControllerProfile& profile, DecimalSeparator sep,
                               TLineEnds ends)
    : program_(program), profile_(profile), ends_(ends)
{
    // Left empty for ".", which is how ReadWord knows that there is no other separator to look
    // for.
    if (sep != U'.')
        AppendUtf8(separator_, sep);
    // An unfinished last line counts too: "G0", LF, "M2" has one LF and gives 2 lines, and the
    // same text with a final LF also gives 2.
    lineCount_ = static_cast<std::size_t>(std::count(program.begin(), program.end(), '\n')) +
                 (!program.empty() && program.back() != '\n' ? 1 : 0);
    lastLine_ = lineCount_ == 0 ? 0 : static_cast<std::int32_t>(std::min<std::size_t>(lineCount_ - 1, INT32_MAX));

    // The first line that is not blank (a line too long for the controller counts as one).
    const bool byteLimit = profile.LineLimit == TLineLimit::BytesWithLineEnd;
    // This look ahead has a cursor of its own; next_ stays at 0, so Next() still delivers the
    // blank lines at the top.
    std::size_t at = 0;
    std::int32_t index = 0;
    while (at < program.size()) {
        const RawLine line = NextLine(program, at, ends);
        // Bytes includes the line end, and reaching the limit is already too much: with MaxLine
        // 100, a line of 99 bytes passes and one of 100 does not.
        const bool tooLong = byteLimit && line.Bytes >= profile.MaxLine;
        if (!IsBlankLine(line.Text) || tooLong) {
            percent_ = profile.PercentLines && !tooLong && IsPercentLine(line.Text);
            firstLine_ = percent_ ? index : 0;
            return;
        }
        if (index < INT32_MAX)
            ++index;
    }
    // Reached only when each line was blank. Next() then returns false from its first call, though
    // LineCount() still counts those lines.
    empty_ = true;
}

void TProgramReader::Fault(TReadFault fault, std::size_t at, std::size_t end)
{
    // The first fault noted wins. FaultBefore is taken from Words as it stands now, so callers
    // decide by the order of Fault() and the push whether the word at hand is counted.
    if (block_.Fault != TReadFault::None)
        return;
    block_.Fault = fault;
    block_.FaultAt = static_cast<std::uint32_t>(at);
    block_.FaultEnd = static_cast<std::uint32_t>(end);
    block_.FaultBefore = block_.Words.size();
}

bool TProgramReader::Next()
{
    if (empty_ || next_ >= program_.size())
        return false;
    const RawLine raw = NextLine(program_, next_, ends_);
    if (line_ < INT32_MAX)
        ++line_;
    // The block is reused to keep the capacity of its string and vectors, so each field is reset
    // here by hand. A field added to TBlock must be reset too, or it carries over from the line
    // before.
    TBlock& b = block_;
    b.Line = line_;
    b.Text = raw.Text;
    b.Bytes = raw.Bytes;
    b.Delete = false;
    b.N.reset();
    b.NEnd = 0;
    b.ProgramNumber = false;
    b.Unread = TUnread::None;
    b.UnreadAt = 0;
    b.Compact.clear();
    b.Words.clear();
    b.Comments.clear();
    b.Fault = TReadFault::None;
    b.FaultAt = b.FaultEnd = 0;
    b.FaultBefore = 0;

    // The order matters. The opening "%" must be met before the test for a closing one, or it
    // would close the program at once. The test for the end comes before it too: in "%", "G0 X1",
    // "M30", "%" the roles are Delimiter, Block, Block, AfterEnd, and EndCode() stays 30.
    if (percent_ && line_ < firstLine_) {
        b.Role = TLineRole::Outside;
    } else if (percent_ && line_ == firstLine_) {
        b.Role = TLineRole::Delimiter;
    } else if (ended_ || closed_) {
        b.Role = TLineRole::AfterEnd;
    } else if (percent_ && IsPercentLine(raw.Text)) {
        b.Role = TLineRole::Delimiter;
        closed_ = true;
        endLine_ = line_;
        endCode_ = 0;
    } else {
        b.Role = TLineRole::Block;
        ReadLine(raw.Text);
        // Must follow ReadLine, whose Words it searches. The line with the M30 itself keeps the
        // role Block; the end takes effect from the next line on.
        NoteProgramEnd();
    }
    return true;
}

void TProgramReader::NoteProgramEnd()
{
    // Compared by value, so "M02" ends the program as "M2" does. An M given by an expression or a
    // parameter does not, as its value is unknown.
    for (const TWord& w : block_.Words)
        if (w.Letter == 'M' && w.Form == TWordForm::Number && (w.Value == 2 || w.Value == 30 || w.Value == 99)) {
            ended_ = true;
            endLine_ = line_;
            endCode_ = static_cast<std::int32_t>(w.Value);
        }
}

// Comments out, blanks out, letters in lower case; then the words.
void TProgramReader::ReadLine(std::string_view s)
{
    std::string& c = block_.Compact;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char ch = s[i];
        if (ch == ';' && profile_.SemicolonComments) {
            block_.Comments.push_back(s.substr(i + 1));
            break;
        }
        // A closed comment leaves a single "(" in Compact, which keeps its neighbours apart where
        // a blank would not: "X(a)5" becomes "x(5", an X without a number, while "X 5" becomes
        // "x5". A ";" inside the parentheses is plain comment text.
        if (ch == '(') {
            std::size_t k = i + 1;
            while (k < s.size() && s[k] != ')') {
                // The place is c.size(), where the "(" for this comment is about to be appended.
                // The scan still stops at the first ")", so in "(a(b)c)" the "c)" is read as
                // words.
                if (s[k] == '(')
                    Fault(TReadFault::NestedComment, c.size(), c.size() + 1);
                ++k;
            }
            if (k >= s.size()) {
                Fault(TReadFault::UnclosedComment, c.size(), c.size() + 1);
                block_.Comments.push_back(s.substr(i + 1));
                c += '(';
                break;
            }
            block_.Comments.push_back(s.substr(i + 1, k - i - 1));
            c += '(';
            i = k;
            continue;
        }
        if (IsSpace(ch))
            continue;
        c += Lower(ch);
    }
    ReadWords(0);
}

void TProgramReader::ReadWords(std::size_t i)
{
    const std::string& c = block_.Compact;
    if (i < c.size() && c[i] == '/') {
        block_.Delete = true;
        ++i;
    }
    if (i < c.size() && c[i] == 'n') {
        std::size_t k = i + 1;
        const std::size_t digits = k;
        while (k < c.size() && IsDigit(c[k]))
            ++k;
        bool bad = k == digits;
        // A fraction is passed over but not kept: "N12.5" gives block number 12. A point without
        // digits after it, as in "N12.", makes the number bad.
        if (!bad && k < c.size() && c[k] == '.') {
            const std::size_t fraction = ++k;
            while (k < c.size() && IsDigit(c[k]))
                ++k;
            bad = k == fraction;
        }
        if (bad && k < c.size() && c[k] == '-') {
            Fault(TReadFault::NegativeBlockNumber, i, k + 1);
            // The digits after the "-" are skipped with it, so that reading goes on at the first
            // real word.
            for (++k; k < c.size() && IsDigit(c[k]);)
                ++k;
        } else if (bad) {
            Fault(TReadFault::BlockNumberWithoutDigits, i, k);
        } else {
            std::int64_t n = 0;
            // The bound leaves room for one more digit, so n * 10 + 9 cannot overflow. Once n is
            // INT64_MAX it is above the bound and stays there however many digits follow.
            for (std::size_t d = digits; d < k && IsDigit(c[d]); ++d)
                n = n > INT64_MAX / 10 - 9 ? INT64_MAX : n * 10 + (c[d] - '0');
            block_.N = n;
            block_.NEnd = static_cast<std::uint32_t>(k);
        }
        i = k;
    }
    if (i < c.size() && c[i] == 'o') {
        // "O1001" alone (a comment after it allowed) names the program; any other O word is flow control.
        std::size_t k = i + 1;
        while (k < c.size() && IsDigit(c[k]))
            ++k;
        // Only comment marks may follow the digits. "O1001(part)" passes; "O100 sub" and a bare
        // "O" do not.
        const bool number = k > i + 1 && std::all_of(c.begin() + static_cast<std::ptrdiff_t>(k), c.end(),
                                                     [](char ch) { return ch == '('; });
        if (number && profile_.ProgramNumbers) {
            block_.ProgramNumber = true;
        } else {
            block_.Unread = TUnread::OWord;
            block_.UnreadAt = static_cast<std::uint32_t>(i);
        }
        return;
    }
    std::uint32_t seen = 0;  // the letters other than G and M read so far, one bit each
    // Ends on any text, because ReadWord either returns false or moves i on by at least one
    // character.
    while (i < c.size()) {
        if (c[i] == '(') {
            ++i;
            continue;
        }
        if (!ReadWord(i, seen))
            return;
    }
}

// Skips an expression that starts at c[i] ("[...]" with its nesting, or "#..." and what names the parameter).
void TProgramReader::SkipExpression(std::size_t& i) const
{
    const std::string& c = block_.Compact;
    // Several "#" may stand in a row, as in "##2"; what follows the last one is then a name, a
    // bracket or digits.
    while (i < c.size() && c[i] == '#')
        ++i;
    if (i >= c.size())
        return;
    if (c[i] == '<') {
        const std::size_t close = c.find('>', i);
        i = close == std::string::npos ? c.size() : close + 1;
        return;
    }
    if (c[i] == '[') {
        // The first character is known to be "[", so depth is at least 1 before a "]" can lower
        // it. "[1+[2]]x5" goes 1, 2, 1, 0 and leaves i on the "x". Without a closing bracket i
        // ends at the end of the line.
        std::size_t depth = 0;
        for (; i < c.size(); ++i) {
            if (c[i] == '[')
                ++depth;
            else if (c[i] == ']' && --depth == 0) {
                ++i;
                return;
            }
        }
        return;
    }
    while (i < c.size() && (IsDigit(c[i]) || c[i] == '.'))
        ++i;
}

// The word that starts at c[i]; i moves past it. False when the rest of the line is not read.
bool TProgramReader::ReadWord(std::size_t& i, std::uint32_t& seen)
{
    const std::string& c = block_.Compact;
    const char letter = c[i];
    if (letter == '#' || letter == '@' || letter == '^') {
        block_.Unread = letter == '#' ? TUnread::ParameterSetting : TUnread::Polar;
        block_.UnreadAt = static_cast<std::uint32_t>(i);
        return false;
    }
    const bool incremental = profile_.IncrementalAxes && (letter == 'u' || letter == 'w');
    if (!incremental && WordLetters.find(letter) == std::string_view::npos) {
        Fault(TReadFault::BadCharacter, i, i + 1);
        ++i;
        return true;
    }
    const std::size_t start = i++;
    bool negative = false;
    // Each "-" turns the sign round. The result is applied to Value for plain numbers only; before
    // an expression or a parameter the signs survive just in the word's text.
    for (; i < c.size() && (c[i] == '+' || c[i] == '-'); ++i)
        negative = negative != (c[i] == '-');

    TWord w;
    w.Letter = Upper(letter);
    w.Start = static_cast<std::uint32_t>(start);
    const bool repeatable = letter == 'g' || letter == 'm';
    // "$" lies outside a to z: it gets no bit, which avoids a shift by a negative count and leaves
    // it out of the test for repeats.
    const std::uint32_t bit = letter >= 'a' && letter <= 'z' ? 1u << (letter - 'a') : 0;
    // Takes i by reference, so it must be called once i stands past the word. A repeated word is
    // noted and dropped; the first one stays.
    const auto add = [&] {
        w.End = static_cast<std::uint32_t>(i);
        if (!repeatable && (seen & bit)) {
            Fault(TReadFault::RepeatedWord, start, i);
            return;
        }
        seen |= bit;
        block_.Words.push_back(w);
    };

    if (i < c.size() && (c[i] == '[' || c[i] == '#')) {
        w.Form = c[i] == '[' ? TWordForm::Expression : TWordForm::Parameter;
        // Value stays 0 here, so whoever uses a word must look at Form before Value.
        SkipExpression(i);
        add();
        return true;
    }
    if (i < c.size() && IsLower(c[i])) {
        // For "xabs[-4]" i moves from the "a" to the "[", and SkipExpression goes on past the "]".
        // When no name fits, no digits are found below: in "xy5" the X is at fault and "y5" is
        // read as the next word.
        for (std::string_view f : Functions)
            if (std::string_view(c).substr(i, f.size()) == f) {
                i += f.size() - 1;
                w.Form = TWordForm::Expression;
                SkipExpression(i);
                add();
                return true;
            }
    }

    const std::size_t numberStart = i;
    std::size_t digits = 0, points = 0;
    for (; i < c.size() && (IsDigit(c[i]) || c[i] == '.'); ++i)
        (c[i] == '.' ? points : digits) += 1;
    if (digits == 0) {
        Fault(TReadFault::WordWithoutNumber, start, i);
        return true;
    }
    if (points > 1) {
        Fault(TReadFault::TwoPoints, start, i);
        return true;
    }
    w.Point = points == 1;
    w.Value = DigitsValue(std::string_view(c).substr(numberStart, i - numberStart));
    // A number written with the program's decimal comma is read as meant; the controller refuses the comma.
    std::size_t comma = std::string::npos;
    // A digit must follow the separator, and the number must have no point yet.
    if (points == 0 && !separator_.empty() && std::string_view(c).substr(i, separator_.size()) == separator_ &&
        i + separator_.size() < c.size() && IsDigit(c[i + separator_.size()])) {
        comma = i;
        i += separator_.size();
        const std::size_t fraction = i;
        while (i < c.size() && IsDigit(c[i]))
            ++i;
        // Put together anew with ".", the only decimal point from_chars knows: "49,5000" is read
        // as 49.5.
        std::string number(c, numberStart, comma - numberStart);
        number += '.';
        number.append(c, fraction, i - fraction);
        w.Value = DigitsValue(number);
        w.Point = w.Comma = true;
    }
    if (negative)
        w.Value = -w.Value;
    if (letter == 'e' && start > 0 && (IsDigit(c[start - 1]) || c[start - 1] == '.')) {
        Fault(TReadFault::ExponentForm, start, i);
        return true;
    }
    add();
    // Noted after add(), so that FaultBefore counts this word among those read before the fault.
    if (comma != std::string::npos)
        Fault(TReadFault::BadCharacter, comma, comma + 1);
    return true;
}

}  // namespace cylgen
