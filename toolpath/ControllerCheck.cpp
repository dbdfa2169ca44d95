// The controller check; its rules are described in ControllerCheck.h.
//
// A line goes through stages, and the first that refuses it ends it: the controller's own line reader (its
// line length, the bytes it acts on wherever they stand, a "%" line where it takes none), the faults of the
// reading and of the codes in the order written, the words only some codes use (CheckWordsUsed), the words
// the codes require (CheckWordsRequired), then the axis words and a feed move's feed and speed (CheckAxisWords,
// CheckFeedMove).
#include "toolpath/ControllerCheck.h"

#include "base/Chars.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace cylgen {

namespace {

using namespace codes;

// An empty string counts as blank too, since all_of over no characters is true. Line uses this
// after the program's end, so that trailing blank lines raise no warning.
bool IsBlankLine(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), IsSpace);
}

// The characters of a line (UTF-8: its bytes that start one).
std::size_t CountCharacters(std::string_view s)
{
    // A continuation byte has 10 as its top two bits, so masking with 0xC0 gives 0x80 and the byte
    // is left out. "é" is the bytes C3 A9: C3 masks to C0 and counts, A9 masks to 80 and does not,
    // which makes one character.
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The characters a line reader keeps that drops blanks, control characters and "(...)" and ";" comments (a
// comment without its ")" runs to the line's end), and the block-delete "/".
std::size_t WordCharacters(std::string_view s)
{
    // For "/G1 X10 (a) Z5" the slash, the blanks and the comment drop out, leaving G1X10Z5, a
    // count of 7.
    std::size_t count = 0;
    bool comment = false;
    for (char ch : s) {
        // The unsigned copy matters for the comparison with the blank below: where char is signed,
        // bytes from 0x80 up would be negative and go uncounted.
        const unsigned char c = static_cast<unsigned char>(ch);
        // Inside parentheses nothing but ")" has a meaning: a ";" there does not end the line and
        // a second "(" does not nest. "(a;b)X1" therefore counts 2.
        if (comment) {
            comment = c != ')';
            continue;
        }
        // This stops the count for good, so it has to come after the test for an open comment;
        // otherwise a ";" inside parentheses would cut off the words behind them.
        if (c == ';')
            break;
        if (c == '(')
            comment = true;
        else if (c > ' ' && c != '/')
            ++count;
    }
    return count;
}

// One verdict on a line: a refusal or a warning, and what to change.
struct Verdict {
    // Line reads the refusal from this field: Unsafe marks the block as refused for the move
    // follower, while Warning is listed and lets the block run on.
    TSeverity Severity;
    std::string Text;
};

// The text is taken by value and moved, so messages built from temporaries are not copied again.
// Unsafe is the severity Line turns into its true result.
Verdict Refuse(std::string text)
{
    return {TSeverity::Unsafe, std::move(text)};
}

Verdict Warn(std::string text)
{
    return {TSeverity::Warning, std::move(text)};
}

std::string Quoted(std::string_view s)
{
    return "\"" + std::string(s) + "\"";
}

// An M code is held as its plain number, unlike a G code, which is held in tenths and needs
// GCodeName to be written out.
std::string MCodeName(TMCode m)
{
    return "M" + std::to_string(m);
}

// The high four bits pick the first digit and the low four the second, so a small value keeps its
// leading zero: 10 gives 0x0A.
std::string Hex(unsigned char byte)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[byte >> 4] + digits[byte & 15];
}

// ---------------------------------------------------------------------------------------------------------
// The controller's own line reader

// The UTF-8 character the byte at `at` belongs to, for a message.
std::string CharacterAt(std::string_view s, std::size_t at)
{
    // Steps back from a continuation byte to the byte that starts the character. The limit of
    // three steps is the longest tail a UTF-8 character can have, so malformed text cannot drag
    // the start far to the left.
    std::size_t from = at;
    while (from > 0 && at - from < 3 && (static_cast<unsigned char>(s[from]) & 0xC0) == 0x80)
        --from;
    // Then takes the continuation bytes that follow, up to four bytes in all. For "é" (C3 A9) with
    // `at` on A9, `from` goes back to C3 and `to` ends behind A9, so the message shows the whole
    // letter and not half of it.
    std::size_t to = from + 1;
    while (to < s.size() && to - from < 4 && (static_cast<unsigned char>(s[to]) & 0xC0) == 0x80)
        ++to;
    return std::string(s.substr(from, to - from));
}

// A byte the controller's input stream acts on, or takes away, before its reader sees the line: the first that
// acts, else the first taken away.
std::optional<Verdict> RealtimeByte(std::string_view s, const TControllerProfile& profile)
{
    // An InterceptedFrom of 0 means the profile has no range of bytes that are taken away. With no
    // acting bytes listed either, there is nothing to look for.
    if (profile.Realtime.empty() && profile.InterceptedFrom == 0)
        return std::nullopt;
    // Only control characters, "?", "!", "~" and bytes from 0x80 up act anywhere.
    if (std::none_of(s.begin(), s.end(), [](char c) {
            // A quick way out for ordinary lines, which spares them the table search. This set
            // must cover what the profiles list: another printable character added to a Realtime
            // table would go unnoticed on lines that hold none of these.
            const auto u = static_cast<unsigned char>(c);
            return u < 0x20 || u >= 0x7F || c == '?' || c == '!' || c == '~';
        }))
        return std::nullopt;
    // Looks a byte up in the profile's table and gives its description. An empty result stands for
    // "not acted on", so a table entry needs a description that is not empty to be found at all.
    const auto what = [&](unsigned char byte) {
        for (const TRealtimeByte& r : profile.Realtime)
            if (r.Byte == byte)
                return r.What;
        return std::string_view();
    };
    // The line's size stands for "nothing found yet"; both loops below run only while `at` still
    // has that value.
    std::size_t at = s.size();
    // Acting bytes are searched through the whole line first, so one near the end is reported
    // ahead of an intercepted byte near the start.
    for (std::size_t k = 0; k < s.size() && at == s.size(); ++k)
        if (!what(static_cast<unsigned char>(s[k])).empty())
            at = k;
    // Entered only when no acting byte was found. Both ends of the intercepted range belong to it.
    for (std::size_t k = 0; k < s.size() && at == s.size(); ++k) {
        const auto byte = static_cast<unsigned char>(s[k]);
        if (profile.InterceptedFrom != 0 && byte >= profile.InterceptedFrom && byte <= profile.InterceptedTo)
            at = k;
    }
    if (at == s.size())
        return std::nullopt;
    const std::string name(profile.DisplayName);
    const auto byte = static_cast<unsigned char>(s[at]);
    // Empty when the second loop found the byte, which is how the messages below tell a byte that
    // is taken away from one that is acted on.
    const std::string acts = std::string(what(byte));
    if (byte >= 0x21 && byte < 0x7F)
        return Refuse(Quoted(std::string(1, static_cast<char>(byte))) + " in the line: " + name +
                      " acts on it wherever it stands, comments included (" + acts +
                      "); remove it or write it "
                      "otherwise");
    // Printable characters have been dealt with above, so what is left below 0x80 has no visible
    // form and is named by its code; DEL comes here as 127.
    if (byte < 0x80)
        return Refuse("control character (code " + std::to_string(byte) + ") in the line: " + name +
                      " acts on it wherever it stands, comments included (" + acts + "); remove it");
    // Names both the byte and the character it is part of, because the user sees the character
    // while the controller sees the byte: for the second byte of "é" the text begins: byte 0xA9 of
    // "é".
    const std::string where = "byte " + Hex(byte) + " of " + Quoted(CharacterAt(s, at)) + " in the line: ";
    if (acts.empty())
        return Refuse(where + name +
                      " takes it out of the line before reading it, comments included; write the text "
                      "in ASCII");
    return Refuse(where + name + " acts on it wherever it stands, comments included (" + acts +
                  "); write the text in ASCII");
}

// The rules of the controller's own line reader: the bytes it acts on wherever they stand, a "%" line where it
// takes none, its line length where that is not counted in bytes.
std::optional<Verdict> ControllerLineRule(std::string_view s, const TControllerProfile& profile)
{
    const std::string_view name = profile.DisplayName;
    // Judged first because these bytes take effect in the input stream, before the line reader has
    // a line to measure or refuse.
    if (auto v = RealtimeByte(s, profile))
        return v;
    if (!profile.PercentLines && IsPercentLine(s))
        return Refuse("\"%\" line, which " + std::string(name) + " refuses; remove it");
    std::size_t count = 0;
    switch (profile.LineLimit) {
    // Line makes this test itself from the block's byte count, since the text handed in here does
    // not include the line's end.
    case TLineLimit::BytesWithLineEnd: return std::nullopt;  // counted with the line's end
    case TLineLimit::Characters:
        count = CountCharacters(s);
        // MaxLine is the first length that is too long, not the longest allowed. With a MaxLine of
        // 80, 79 characters pass and 80 are refused, and the message gives 79 as the most. The
        // other two length rules use the same bound.
        if (count >= profile.MaxLine)
            return Refuse("line of " + std::to_string(count) + " characters; " + std::string(name) + " reads at most " +
                          std::to_string(profile.MaxLine - 1) + "; shorten it");
        return std::nullopt;
    case TLineLimit::WordCharacters:
        count = WordCharacters(s);
        if (count >= profile.MaxLine)
            return Refuse("line of " + std::to_string(count) + " characters without its blanks and comments; " +
                          std::string(name) + " keeps at most " + std::to_string(profile.MaxLine - 1) +
                          " and refuses the line; shorten it or split it in two");
        return std::nullopt;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------------------
// The faults of the reading and of the codes

// What a character that belongs to no word is, and what to do about it. c[i] is the character.
Verdict BadCharacter(const TBlock& b, std::size_t i)
{
    // The compact text holds its letters in lower case, which is why the tests below compare with
    // 'n', 'u' or 'o' and the messages turn the letter back to upper case. The letters of the
    // block's words are in upper case instead.
    const std::string& c = b.Compact;
    const unsigned char ch = static_cast<unsigned char>(c[i]);
    if (ch == ',') {
        // Walks left over the digits, points and signs in front of the comma, so that `start` ends
        // on the first character of the number.
        std::size_t start = i;
        while (start > 0 &&
               (IsDigit(c[start - 1]) || c[start - 1] == '.' || c[start - 1] == '-' || c[start - 1] == '+'))
            --start;
        // A decimal comma needs a word letter with at least one number character between it and
        // the comma. Without them, as in "x,5", start equals i and the general message about a
        // comma is given.
        if (start > 0 && start < i && IsLower(c[start - 1])) {
            std::size_t end = i + 1;
            while (end < c.size() && IsDigit(c[end]))
                ++end;
            std::string fixed = b.CompactText(start - 1, end);
            // The quoted text begins at the letter, position start - 1, so the comma at i sits at
            // i - start + 1 within it. In "x12,5" the comma is at 3 and start is 1, which gives
            // index 3 and the suggestion 12.5 behind the letter.
            fixed[i - start + 1] = '.';
            return Refuse("decimal comma in " + Quoted(b.CompactText(start - 1, end)) +
                          ": a controller reads only \".\" as the decimal point; write " + Quoted(fixed));
        }
        return Refuse("comma outside a comment, which a controller refuses; remove it or put the text in parentheses");
    }
    if (ch == '%')
        return Refuse("\"%\" stands only on a line of its own, as the program's first and last line; remove it");
    if (ch < 0x20 || ch == 0x7F)
        return Refuse("control character (code " + std::to_string(ch) +
                      ") outside a comment, which a controller refuses; remove it");
    if (ch >= 0x80) {
        // Takes in the continuation bytes so that the message quotes a whole character; quoting
        // the first byte alone would put broken UTF-8 into the finding.
        std::size_t end = i + 1;
        while (end < c.size() && (static_cast<unsigned char>(c[end]) & 0xC0) == 0x80)
            ++end;
        return Refuse("character " + Quoted(c.substr(i, end - i)) +
                      " outside a comment: a controller reads only ASCII there; remove it or put the text in "
                      "parentheses");
    }
    if (ch == 'n')
        return Refuse("block number " + Quoted("N") +
                      " after other words: a controller takes N only at the start of a line; move or remove it");
    if (ch == 'u' || ch == 'v' || ch == 'w')
        return Refuse(std::string("axis ") + Upper(static_cast<char>(ch)) +
                      ", which a lathe does not have; use X and Z");
    if (ch == 'o')
        return Refuse("O word after other words: a controller takes O only at the start of a line");
    // Whatever none of the cases above claimed ends here, so a bad character cannot leave without
    // a refusal.
    return Refuse("character " + Quoted(std::string(1, Upper(static_cast<char>(ch)))) +
                  " that belongs to no word, which a controller refuses; remove it or put it in parentheses");
}

// Turns the reader's fault into its message. Line calls it in two places, early for comment faults
// and late for the rest, and a fault without a case of its own still ends in a refusal.
Verdict ReadFaultVerdict(const TBlock& b)
{
    // The stretch the reader marked may be empty, which is why the cases that name the word's
    // letter test for that before taking its first character.
    const std::string what = b.CompactText(b.FaultAt, b.FaultEnd);
    switch (b.Fault) {
    case TReadFault::None: break;
    case TReadFault::NestedComment:
        return Refuse("comment inside a comment, which a controller refuses; remove the inner \"(\"");
    case TReadFault::UnclosedComment:
        return Refuse("comment without its closing \")\", which a controller refuses; add \")\"");
    case TReadFault::BadCharacter: return BadCharacter(b, b.FaultAt);
    case TReadFault::NegativeBlockNumber:
        return Refuse("negative block number " + Quoted(what + "...") +
                      ", which a controller refuses: the block numbers ran past 2147483647 and wrapped; choose a "
                      "smaller increment or turn the numbering off");
    case TReadFault::BlockNumberWithoutDigits:
        return Refuse("block number " + Quoted(what) +
                      " without digits, which a controller refuses; write N and "
                      "digits only");
    case TReadFault::WordWithoutNumber:
        return Refuse("word " + Quoted(what) + " without a number, which a controller refuses; write a number after " +
                      std::string(1, what.empty() ? '?' : what.front()));
    case TReadFault::TwoPoints:
        return Refuse("number " + Quoted(what) + " with two decimal points, which a controller refuses");
    case TReadFault::RepeatedWord:
        return Refuse(std::string(1, what.empty() ? '?' : what.front()) +
                      " given twice in one block, which a controller refuses; keep one");
    case TReadFault::ExponentForm: {
        const std::string& c = b.Compact;
        // The fault marks the exponent part, which reads like a word of its own. Walking back over
        // the number finds where the real word began: in "x1e5" the mark is on the "e", `from`
        // stops at the "1", and one step further left takes in the axis letter.
        std::size_t from = b.FaultAt;
        while (from > 0 && (IsDigit(c[from - 1]) || c[from - 1] == '.' || c[from - 1] == '-' || c[from - 1] == '+'))
            --from;
        // The step to the letter is taken only when there is a character in front of the number;
        // at the line's start `from - 1` would wrap round.
        return Refuse("number in exponent form " + Quoted(b.CompactText(from > 0 ? from - 1 : from, b.FaultEnd)) +
                      ": a controller reads " + Quoted(what) +
                      " as a word of its own and refuses it; write the number in full");
    }
    }
    return Refuse("unreadable line");
}

// Call it only with a fault set: the word at FaultWord is read before the switch, so that index
// has to be valid whatever the fault is.
Verdict CodeFaultVerdict(const TBlock& b, const TBlockCodes& codes, const TControllerProfile& profile)
{
    const TWord& w = b.Words[codes.FaultWord];
    const std::string text = b.WordText(w);
    const std::string name(profile.DisplayName);
    // G codes are kept in tenths so that G33.1 fits a whole number, 331, and G1 is 10. Rounding is
    // needed because a decimal such as 33.1 has no exact binary form, and cutting off a product
    // just below 331 would give 330.
    const auto g = static_cast<TGCode>(std::llround(w.Value * 10));
    // The cap keeps a huge number in the program from overflowing the code's integer type in the
    // conversion. The result is used only to name the second of two conflicting M codes.
    const auto m = static_cast<TMCode>(std::min(w.Value, 1000.0));
    switch (codes.Fault) {
    case TCodeFault::None: break;
    case TCodeFault::NegativeG: return Refuse("negative G code " + Quoted(text) + ", which a controller refuses");
    case TCodeFault::GOutOfRange: return Refuse(Quoted(text) + " is no G code a controller knows (they end at G99.9)");
    case TCodeFault::GNotOfController:
        return Refuse(Quoted(text) + " is no G code " + name + " knows; it refuses the block: remove it");
    case TCodeFault::UnknownG: return Refuse(Quoted(text) + " is no G code a controller knows; correct or remove it");
    case TCodeFault::SameGroupG:
        // FaultOther holds the code this one clashes with, so the message can name both. The M
        // code case below uses it in the same way.
        return Refuse(GCodeName(codes.FaultOther) + " and " + GCodeName(g) +
                      " in one block, which a controller refuses: they exclude each other; keep one");
    case TCodeFault::RepeatedG50:
        return Refuse(GCodeName(g) + " given twice in one block, which the controller refuses; keep one");
    case TCodeFault::MNotWhole: return Refuse(Quoted(text) + ": an M code is a whole number");
    case TCodeFault::NegativeM: return Refuse("negative M code " + Quoted(text) + ", which a controller refuses");
    case TCodeFault::MNotOfController:
        return Refuse(Quoted(text) + " is no M code " + name + " knows; it refuses the block: remove it");
    case TCodeFault::UnknownM: return Refuse(Quoted(text) + " is no M code the controller knows; correct or remove it");
    case TCodeFault::SameGroupM:
        return Refuse(MCodeName(codes.FaultOther) + " and " + MCodeName(m) +
                      " in one block, which a controller refuses: they exclude each other; keep one");
    // The wording comes from the rule that matched, so Rule has to be set whenever this fault is.
    case TCodeFault::RefusedByRule: return Refuse(std::string(codes.Rule->Text));
    case TCodeFault::NegativeFeed:
        return Refuse("negative feed " + Quoted(text) + ", which a controller refuses; enter a feed above 0");
    case TCodeFault::NegativeSpeed:
        return Refuse("negative spindle speed " + Quoted(text) + ", which a controller refuses");
    case TCodeFault::ToolNotWhole: return Refuse(Quoted(text) + ": a tool number is a whole number");
    case TCodeFault::NegativeTool:
        return Refuse("negative tool number " + Quoted(text) + ", which a controller refuses");
    }
    return Refuse("unreadable code");
}

// The block number beyond the controller's range.
std::optional<Verdict> BlockNumberRule(const TBlock& b, const TControllerProfile& profile)
{
    // A limit of zero or less means the profile sets none, and a block without N has nothing to
    // judge.
    if (!b.N || profile.MaxBlockNumber <= 0)
        return std::nullopt;
    const std::int64_t n = *b.N;
    // The upper limit itself is allowed: with 99999 as the maximum, 99999 passes and 100000 is
    // refused. Zero is refused only where numbering starts from one.
    if (n <= profile.MaxBlockNumber && !(profile.BlockNumbersFromOne && n == 0))
        return std::nullopt;
    // A block-delete "/" is the first character of the compact text; skipping it leaves the N word
    // alone in the quote, so "/n12" is quoted from its second character.
    const std::size_t start = b.Delete ? 1 : 0;
    return Refuse("block number " + Quoted(b.CompactText(start, b.NEnd)) + ": " + std::string(profile.DisplayName) +
                  " takes block numbers " + (profile.BlockNumbersFromOne ? "1" : "0") + " to " +
                  std::to_string(profile.MaxBlockNumber) + "; choose a smaller increment or turn the numbering off");
}

// ---------------------------------------------------------------------------------------------------------
// The checks of a block that has been read

bool Has(const TBlock& b, char letter)
{
    return b.Find(letter) != nullptr;
}

// Gives 0 for a missing word as well as for one that is not a plain number, so 0 alone does not
// show that the word was given. Callers that accept 0 ask Has first.
double Val(const TBlock& b, char letter)
{
    const TWord* w = b.Find(letter);
    return w && w->Form == TWordForm::Number ? w->Value : 0;
}

// The words that only some codes use, with a code of the block (or the motion in force) that uses them.
std::optional<Verdict> CheckWordsUsed(const TBlock& b, const TBlockCodes& codes)
{
    // Most blocks hold none of them.
    if (std::none_of(b.Words.begin(), b.Words.end(), [](const TWord& w) {
            // These are the letters of the table below. A row for a new letter needs it added here
            // too, or a block in which it is the only such word skips the table.
            return std::string_view("DEHIJKLPQR").find(w.Letter) != std::string_view::npos;
        }))
        return std::nullopt;
    // The motion in force counts as well as the codes written in the block, so an arc continued on
    // the next line with just its axis words and R is accepted while G2 or G3 holds.
    const auto usedBy = [&](std::initializer_list<TGCode> gs, std::initializer_list<TMCode> ms) {
        for (TGCode g : gs)
            if (codes.HasG(g) || codes.MotionInForce == g)
                return true;
        for (TMCode m : ms)
            if (codes.HasM(m))
                return true;
        return false;
    };
    struct Use {
        char Letter;
        bool Used;
        // Text for the message only; it is a shortened form of the code list beside it and decides
        // nothing, so a change to a row has to be made in both.
        const char* Codes;
    };
    // The rows' order decides which letter is named when a block has several unused words, since
    // the loop below stops at the first.
    const Use uses[] = {
        {'D', usedBy({G41, G41_1, G42, G42_1, G96, G70, G71, G71_1, G71_2, G72, G72_1, G72_2}, {}),
         "G41, G42, G96 or a lathe cycle"},
        {'E', usedBy({G70, G76}, {M66, M67, M68}), "G70, G76, M66, M67 or M68"},
        {'H', usedBy({G43, G43_2, G76}, {}), "G43 or G76"},
        {'I', usedBy({G2, G3, G5, G5_1, G10, G33_1, G76, G87, G71, G71_1, G71_2, G72, G72_1, G72_2}, {}),
         "G2, G3, G5, G10, G76 or a lathe cycle"},
        {'J', usedBy({G2, G3, G5, G5_1, G10, G76, G87}, {}), "G2, G3, G5, G10 or G76"},
        {'K', usedBy({G2, G3, G33, G33_1, G76, G87}, {}), "G2, G3, G33 or G76"},
        {'L', usedBy({G10, G41, G42, G5_2, G73, G81, G82, G83, G84, G85, G86, G87, G88, G89, G76}, {M66, M98}),
         "G10, a canned cycle or M98"},
        {'P',
         usedBy({G2, G3, G4, G10, G64, G5, G5_2, G76, G82, G86, G88, G89, G70, G71},
                {M50, M51, M52, M53, M62, M63, M64, M65, M66, M98}),
         "G4, G64, G10, G2/G3 or a canned cycle"},
        {'Q',
         usedBy({G5, G10, G64, G73, G76, G83, G70, G71, G71_1, G71_2, G72, G72_1, G72_2}, {M19, M61, M66, M67, M68}),
         "G64, G10, G76 or a canned cycle"},
        {'R',
         usedBy({G2, G3, G73, G76, G81, G82, G83, G84, G85, G86, G87, G88, G89, G71, G71_1, G71_2, G72, G72_1, G72_2},
                {}),
         "G2, G3 or a canned cycle"},
    };
    // "G1 X10 Z5 R2" is refused here: G1 is not among the codes that take R, so Used is false
    // while the word is present.
    for (const Use& u : uses)
        if (Has(b, u.Letter) && !u.Used)
            return Refuse(std::string(1, u.Letter) + " word with no code that uses it (" + u.Codes +
                          "), which a controller refuses; remove it");
    return std::nullopt;
}

// The profile decides what a code means, so the same number may be a followed motion for one
// controller and an unfollowed one for another.
bool IsOtherMotion(const TControllerProfile& profile, TGCode g)
{
    return MeaningOf(profile, g) == TGMeaning::OtherMotion;
}

// The words a code of the block requires.
std::optional<Verdict> CheckWordsRequired(const TBlock& b, const TBlockCodes& codes, const TModalState& state,
                                          const TControllerProfile& profile)
{
    // A block of straight moves, feeds and speeds requires nothing.
    if (codes.M.empty() && std::all_of(codes.G.begin(), codes.G.end(), [](TGCode g) { return g == G0 || g == G1; }))
        return std::nullopt;
    // Has is needed beside Val because a missing P also reads as 0. "G4 P0" passes, while "G4"
    // alone and a negative P are refused.
    if (codes.HasG(G4) && !(Has(b, 'P') && Val(b, 'P') >= 0))
        return Refuse("G4 dwell without its time, which a controller refuses; add P and the seconds, e.g. G4 P1");
    if (codes.HasG(G10) && !Has(b, 'L'))
        return Refuse("G10 without L, which a controller refuses");
    for (TGCode g : codes.G) {
        const TGMeaning m = MeaningOf(profile, g);
        if ((m == TGMeaning::LocalOffset || m == TGMeaning::SetCoordinates) && !codes.Axis)
            return Refuse(GCodeName(g) + " without axis words, which a controller refuses");
    }
    // A G0 or G1 carried over from an earlier block is enough; it need not stand in the block with
    // G53.
    if (codes.HasG(G53) && codes.MotionInForce != G0 && codes.MotionInForce != G1)
        return Refuse("G53 without G0 or G1, which a controller refuses");
    // The S has to be in this block. A speed set earlier does not count, as it may have been given
    // in revolutions.
    if (HasMeaning(codes, profile, TGMeaning::SurfaceSpeed) && !Has(b, 'S'))
        return Refuse("G96 without a surface speed S, which a controller refuses; add S");
    if (codes.HasM(M61) && !(Has(b, 'Q') && Val(b, 'Q') >= 0))
        return Refuse("M61 without a tool number Q, which a controller refuses");
    if (codes.HasM(M98) && !Has(b, 'P'))
        return Refuse("M98 without P, which a controller refuses");
    for (TGCode g : codes.G) {
        if (!IsLatheCycle(g))
            continue;
        if (profile.Id != TController::Fanuc) {
            if (!Has(b, 'Q'))
                return Refuse(GCodeName(g) + " without Q, which a controller refuses");
            // `state` is the state after the block, because Execute passes `next` here. A G18 on
            // the cycle's own line is therefore enough.
            if (!state.PlaneXz)
                return Refuse(GCodeName(g) + " outside the XZ plane, which a controller refuses; put G18 before it");
        } else if (Has(b, 'P') != Has(b, 'Q') || (g != G71 && !Has(b, 'P'))) {
            // P and Q go together: one without the other is refused for any of these cycles.
            // Giving neither is accepted for G71 alone.
            return Refuse(GCodeName(g) + " without both P and Q, the profile's first and last block, which a "
                                         "controller refuses");
        }
    }
    // One set of axis words can serve just one code. A motion merely in force from before does not
    // clash; both codes have to be written in this block.
    if (codes.AxisCode && codes.Motion && codes.Axis)
        return Refuse(GCodeName(*codes.AxisCode) + " and " + GCodeName(*codes.Motion) +
                      " in one block both take the axis words, which a controller refuses; put them on two lines");
    // The rules below are for motions written in this block that the follower does not trace.
    // Codes without a motion of their own, and motions with another meaning in the profile, are
    // done at this point.
    if (!codes.Motion || !IsMotionCode(*codes.Motion) || !IsOtherMotion(profile, *codes.Motion))
        return std::nullopt;
    const TGCode motion = *codes.Motion;
    const bool arc = motion == G2 || motion == G3;
    // One of the four words is enough to pass. Whether the radius or centre fits the end point is
    // not judged here.
    if (arc && !Has(b, 'R') && !Has(b, 'I') && !Has(b, 'J') && !Has(b, 'K'))
        return Refuse(GCodeName(motion) + " arc without R, I, J or K, which a controller refuses");
    if (!arc && motion < G70 && !codes.Axis)  // the codes before the cycles move the axes
        return Refuse(GCodeName(motion) + " without axis words, which a controller refuses");
    if ((motion == G5 || motion == G5_1) && Has(b, 'Z'))
        return Refuse(GCodeName(motion) + " spline with a Z word, which a controller refuses: splines stay in "
                                          "the XY plane");
    return std::nullopt;
}

// A motion the check does not follow the controller's rules for: its feed and axis words are the controller's.
bool MotionNotChecked(const TBlockCodes& codes, const TModalState& before, const TControllerProfile& profile)
{
    // A true result makes Execute skip the axis word and feed checks, so a motion with feed rules
    // of its own is not refused by the rules for straight moves.
    for (TGCode g : codes.G)
        if (IsOtherMotion(profile, g))
            return true;
    // Catches the continued form: axis words alone, moved by an unfollowed motion from an earlier
    // block. The state before the block is what counts, as this block names no motion itself.
    return codes.Axis && !codes.AxisCode && !codes.Motion && before.Motion == TMotion::Other;
}

// Axis words move the tool under the motion in force, or are taken by a code of the block.
std::optional<Verdict> CheckAxisWords(const TBlockCodes& codes, const TModalState& next)
{
    // Tested on the state after the block, so "G1 X10" as the first move passes. Axis words taken
    // by a code of the block, such as an offset, need no motion.
    if (codes.Axis && !codes.AxisCode && next.Motion == TMotion::None)
        return Refuse("axis words without G0 or G1 in force, which a controller refuses; put G0 or G1 before them");
    return std::nullopt;
}

bool IsFeedMove(const TBlockCodes& codes, const TModalState& next)
{
    // A written G1 counts even without axis words, so a bare "G1" with no feed known is already
    // refused. Otherwise it takes axis words that the feed motion in force will move.
    return codes.Motion == G1 || (codes.Axis && !codes.AxisCode && next.Motion == TMotion::Feed);
}

// A feed move's feed and spindle speed, in the feed mode in force.
std::optional<Verdict> CheckFeedMove(const TBlock& b, const TModalState& next, const TControllerProfile& profile)
{
    // In inverse time F belongs to one move, so a feed kept from an earlier block is no
    // substitute, however it was given.
    if (next.FeedMode == TGMeaning::InverseTime && !Has(b, 'F'))
        return Refuse("feed move in inverse time (G93) without F in its block, which a controller refuses");
    // Written as a negated comparison so that a NaN would fail as well as zero. FeedGiven does not
    // affect the refusal; it picks the message, F 0 or no F at all.
    if (next.FeedMode != TGMeaning::InverseTime && !(next.Feed > 0))
        return Refuse(next.FeedGiven ? "feed move with feed 0, which a controller refuses; enter a feed above 0"
                                     : "feed move with no feed given before it, which a controller refuses; give "
                                       "F and a feed above 0 before it");
    // The feed rate is the feed per turn times the spindle speed, so with a speed of 0 the tool
    // would not advance. An S in the same block counts, since the state is the one after it.
    if (next.FeedMode == TGMeaning::PerRevolution && !(next.Speed > 0))
        return Refuse("feed per revolution (" + CodeFor(profile, TGMeaning::PerRevolution) +
                      ") with no spindle speed, which a controller refuses; add e.g. S800 M3 to the header");
    return std::nullopt;
}

// The first warning about a word, in the order written: the controller's own rule for a code, a tool word not
// of the form T0101, a length without a decimal point where a control may read it in its least increment.
std::optional<Verdict> WordWarning(const TBlock& b, const TBlockCodes& codes, const TControllerProfile& profile)
{
    // The words are taken in their written order and the first warning ends the search, so a line
    // gets one word warning even if several words deserve one.
    for (std::size_t k = 0; k < b.Words.size(); ++k) {
        const TWord& w = b.Words[k];
        // The rule's code is matched to the word that carries it, G codes in tenths again (G50 is
        // 500), so that the warning takes its place in the written order and not ahead of an
        // earlier word's.
        if (codes.Warning && (w.Letter == 'G' || w.Letter == 'M') && w.Form == TWordForm::Number &&
            codes.Warning->Letter == w.Letter &&
            codes.Warning->Code == (w.Letter == 'G' ? std::llround(w.Value * 10) : std::llround(w.Value)))
            return Warn(std::string(codes.Warning->Text));
        if (w.Form != TWordForm::Number || !(profile.TurretToolWords || profile.LeastIncrementInput))
            continue;
        const std::string text = b.WordText(w);
        if (profile.TurretToolWords && w.Letter == 'T') {
            // Counts the characters behind the letter in the written text, because the value loses
            // leading zeros: T0101 and T101 are both 101. T0101 has 4 and T101 has 3, which pass;
            // T1 has 1 and is warned about.
            const std::size_t digits = text.size() - 1;
            if (w.Point || (digits != 3 && digits != 4))
                return Warn(Quoted(text) + ": a Fanuc-style lathe takes the tool and its offset as T0101 (or T101); "
                                           "check the tool word");
        }
        // Zero is zero in any increment.
        if (profile.LeastIncrementInput && !w.Point && w.Value != 0 &&
            std::string_view("XZUW").find(w.Letter) != std::string_view::npos)
            return Warn(Quoted(text) +
                        " without a decimal point: a Fanuc-style control may read it in its least input increment "
                        "(X10 as 0.010 mm); write " +
                        text + ".");
    }
    return std::nullopt;
}

// The stages of a block that has been read; the first refusal ends the block.
std::optional<Verdict> Execute(const TBlock& b, const TBlockCodes& codes, const TModalState& before,
                               const TModalState& next, const TControllerProfile& profile, bool& spindleWarned)
{
    // Refusals come before warnings throughout, so a block that is refused does not also use up
    // the one spindle warning.
    if (auto v = CheckWordsUsed(b, codes))
        return v;
    if (auto v = CheckWordsRequired(b, codes, next, profile))
        return v;
    // A block gets at most one warning. The later candidates are tried only while this is empty:
    // first the spindle, then the missing speed limit, then the single words.
    std::optional<Verdict> warning;
    if (!MotionNotChecked(codes, before, profile)) {
        if (auto v = CheckAxisWords(codes, next))
            return v;
        if (IsFeedMove(codes, next)) {
            if (auto v = CheckFeedMove(b, next, profile))
                return v;
            // A feed move with the spindle standing runs; the program is told once.
            if (!next.SpindleOn && !spindleWarned) {
                // The flag belongs to the TControllerCheck object and lasts for the whole program,
                // so later feed moves stay quiet even if other findings came between.
                spindleWarned = true;
                warning = Warn("feed move with the spindle not started (no M3 or M4 before it); add e.g. S800 M3 to "
                               "the header");
            }
        }
    }
    // The limit is looked up in the state after the block, so one set on any earlier line or on
    // this one satisfies the check.
    if (!warning && profile.SpeedLimitBeforeSurfaceSpeed && HasMeaning(codes, profile, TGMeaning::SurfaceSpeed) &&
        !next.SpeedLimited)
        warning = Warn("constant surface speed (G96) without a G50 S spindle speed limit before it: on a small "
                       "diameter the spindle runs up to its maximum; add e.g. G50 S2500 to the header");
    if (!warning)
        warning = WordWarning(b, codes, profile);
    return warning;
}

}  // namespace

// BuildToolpath hands in path.Findings, so the verdicts join the findings of the other checks and
// are sorted with them at the end.
TControllerCheck::TControllerCheck(const TControllerProfile& profile, TFindings& findings)
    : profile_(profile), findings_(findings)
{
}

// Records one finding. `block` is null for findings about the program as a whole, which then carry
// no block number.
void TControllerCheck::Add(TSeverity severity, const TBlock* block, std::int32_t line, std::string text)
{
    // Noted before the returns below, so the first refused line is known even when its finding is
    // a repeat or beyond the limit. A negative value means no refusal so far.
    if (severity == TSeverity::Unsafe && firstRefused_ < 0)
        firstRefused_ = line;
    // The same finding on the lines that follow (every pass under a missing feed) is told once.
    if (severity == lastSeverity_ && text == lastText_)
        return;
    // Only the latest finding is remembered: findings A, A, B, A are told as A, B, A. The text is
    // copied here because it is moved into the finding further down.
    lastSeverity_ = severity;
    lastText_ = text;
    TFinding f;
    f.Source = TFindingSource::Controller;
    f.Severity = severity;
    f.Line = line;
    if (block && block->N)
        f.Block = *block->N;
    f.Text = std::move(text);
    // Beyond the limit a finding goes to Drop in place of Add, so a program with a fault on every
    // line cannot flood the list.
    if (listed_ >= MaxControllerFindings) {
        findings_.Drop(f);
        return;
    }
    ++listed_;
    findings_.Add(std::move(f));
}

// Call it for the lines in order, with the states before and after each one. The result is true
// only when the block is refused, and BuildToolpath passes it on to the move follower. The first
// verdict found stands, because every later stage is skipped once `v` is set.
bool TControllerCheck::Line(const TBlock& b, const TBlockCodes& codes, const TModalState& before,
                            const TModalState& after, const TProgramReader& reader)
{
    if (b.Role == TLineRole::AfterEnd) {
        // Told once, at the first line with real text. Blank and "%" lines neither raise the
        // warning nor use it up.
        if (!afterEndWarned_ && !IsBlankLine(b.Text) && !IsPercentLine(b.Text)) {
            afterEndWarned_ = true;
            // An EndCode of 0 means that no M code ended the program but its closing "%" line did.
            const std::string end =
                reader.EndCode() == 0 ? std::string("its closing \"%\" line") : "M" + std::to_string(reader.EndCode());
            // Lines are counted from 0 inside the program, hence the + 1 where the end line is
            // written into the text.
            Add(TSeverity::Warning, nullptr, b.Line,
                "the program ends with " + end + " on line " + std::to_string(reader.EndLine() + 1) +
                    "; this line and the ones after it never run");
        }
        return false;
    }
    if (b.Role != TLineRole::Block)
        return false;

    std::optional<Verdict> v;
    // The byte count includes the line's end and MaxLine is again the first length refused: with
    // 256, a line of 255 bytes passes.
    if (profile_.LineLimit == TLineLimit::BytesWithLineEnd && b.Bytes >= profile_.MaxLine)
        v = Refuse("line of " + std::to_string(b.Bytes) + " bytes with its line end; a controller reads at most " +
                   std::to_string(profile_.MaxLine - 1) + "; shorten it");
    if (!v)
        v = ControllerLineRule(b.Text, profile_);
    // Comment faults are taken ahead of the block number and the codes, so a line with an unclosed
    // comment and an unknown G code is reported for its comment. The other reading faults wait
    // until after the codes.
    if (!v && (b.Fault == TReadFault::NestedComment || b.Fault == TReadFault::UnclosedComment))
        v = ReadFaultVerdict(b);
    if (!v)
        v = BlockNumberRule(b, profile_);
    if (!v && codes.Fault != TCodeFault::None)
        v = CodeFaultVerdict(b, codes, profile_);
    if (!v && b.Fault != TReadFault::None)
        v = ReadFaultVerdict(b);
    // A line whose words are not all read is the move follower's to judge.
    const bool unread =
        b.Unread != TUnread::None || b.ProgramNumber || codes.CodeExpression ||
        std::any_of(b.Words.begin(), b.Words.end(), [](const TWord& w) { return w.Form != TWordForm::Number; });
    // Execute works with the words' values, so it is left out when a word is not a plain number;
    // Val would read such a word as 0 and lead to a false refusal.
    if (!v && !unread)
        v = Execute(b, codes, before, after, profile_, spindleWarned_);
    if (!v)
        return false;
    // Taken before Add, and returned even if Add leaves the finding out as a repeat, so the
    // follower hears of every refused block.
    const bool refused = v->Severity == TSeverity::Unsafe;
    Add(v->Severity, &b, b.Line, std::move(v->Text));
    return refused;
}

// Call it once, after the last line: whether the program ended is known only when the reader has
// reached the end of the text.
void TControllerCheck::Finish(const TProgramReader& reader)
{
    // Returns at once, so an empty program is not also reported for its missing end.
    if (reader.Empty()) {
        Add(TSeverity::Unsafe, nullptr, reader.LastLine(), "the program is empty");
        return;
    }
    // Either an end code or a closing "%" line is enough. Whether the program opened with "%"
    // changes only the wording, and the finding is placed on the last line, where the end would
    // belong.
    if (!reader.Ended() && !reader.Closed())
        Add(TSeverity::Unsafe, nullptr, reader.LastLine(),
            reader.Percent() ? "the program starts with a \"%\" line but has no closing \"%\" line or program end; "
                               "add M30 to the footer"
                             : "the program has no end (M2 or M30), which a controller refuses; add M30 to the "
                               "footer");
}

}  // namespace cylgen
