// The controller check; its rules are described in ControllerCheck.h.
//
// A line goes through stages, and the first that refuses it ends it: comments and blanks are taken out
// (Compress), the words are read, each with the rules for its own number (ReadWords), the words only some codes
// use are checked against the codes in the block (CheckWordsUsed), then the words the codes require
// (CheckWordsRequired), then the axis words and a feed move's feed and speed (CheckAxisWords, CheckFeedMove).
// A block that passes commits its modal state (Commit), which the next block starts from.
#include "toolpath/ControllerCheck.h"

#include "base/Chars.h"
#include "toolpath/ControllerProfile.h"
#include "toolpath/GCodeWords.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>

namespace cylgen {

namespace {

using namespace codes;

// The controller reads a line 254 bytes at a time, its LF counted, and refuses a line that fills them.
constexpr std::size_t MaxLineBytes = 254;

bool IsBlankLine(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), IsSpace);
}

bool IsPercentLine(std::string_view s)
{
    std::size_t percents = 0;
    for (char c : s) {
        if (c == '%')
            ++percents;
        else if (!IsSpace(c))
            return false;
    }
    return percents == 1;
}

// The characters of a line (UTF-8: its bytes that start one).
std::size_t CountCharacters(std::string_view s)
{
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The characters a line reader keeps that drops blanks, control characters and "(...)" and ";" comments (a
// comment without its ")" runs to the line's end), and the block-delete "/".
std::size_t WordCharacters(std::string_view s)
{
    std::size_t count = 0;
    bool comment = false;
    for (char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (comment) {
            comment = c != ')';
            continue;
        }
        if (c == ';')
            break;
        if (c == '(')
            comment = true;
        else if (c > ' ' && c != '/')
            ++count;
    }
    return count;
}

// The motion codes whose moves the check does not follow.
bool IsOtherMotion(TGCode g)
{
    return IsMotionCode(g) && g != G0 && g != G1 && g != G80;
}

// The non-modal codes that take the block's axis words for themselves.
bool TakesAxisWords(TGCode g)
{
    return g == G10 || g == G28 || g == G30 || g == G52 || g == G92;
}

enum class Motion : std::uint8_t { None, Rapid, Feed, Other };

Motion MotionOf(TGCode g)
{
    return g == G0 ? Motion::Rapid : g == G1 ? Motion::Feed : g == G80 ? Motion::None : Motion::Other;
}

constexpr std::string_view AxisLetters = "xyzabc";
constexpr std::string_view LatheIncrementalLetters = "uw";  // U and W on a lathe that reads them
constexpr std::string_view WordLetters = "abcdefghijklmpqrstxyz$";
constexpr std::string_view Functions[] = {"abs[", "acos[", "asin[",  "atan[", "cos[",  "exp[", "fix[",
                                          "fup[", "ln[",   "round[", "sin[",  "sqrt[", "tan[", "exists["};

// One word as read from a compressed line: its letter (lower case), its number, where it stands, and its text as
// the user wrote it, upper-cased, for messages.
struct Word {
    char Letter = 0;
    double Value = 0;
    std::size_t Start = 0;
    std::string Text;
};

// Why the rest of a line is not checked, or why it is refused.
struct Verdict {
    TControllerFindingKind Kind;
    std::string Text;
};

// One block as the controller reads it.
struct Block {
    std::array<std::optional<double>, 128> Word{};  // by lower-case letter, except G and M
    std::vector<TGCode> G;
    std::vector<TMCode> M;
    bool Axis = false;
    std::optional<Verdict> Warning;  // the first warning of the controller's own rules, for a block it accepts

    bool HasG(TGCode g) const { return std::find(G.begin(), G.end(), g) != G.end(); }
    bool HasM(TMCode m) const { return std::find(M.begin(), M.end(), m) != M.end(); }
    bool Has(char letter) const { return Word[static_cast<unsigned char>(letter)].has_value(); }
    double Val(char letter) const { return *Word[static_cast<unsigned char>(letter)]; }
};

// What the stages after the reading ask of a block's G codes.
struct BlockCodes {
    std::optional<TGCode> Motion;    // the block's own motion code
    std::optional<TGCode> AxisCode;  // a non-modal code that takes the axis words
    TGCode MotionInForce = G80;      // the block's own motion code, or the one in force before it
};

// The modal state: what stays in force from one block to the next.
struct ModalState {
    Motion MotionMode = Motion::None;
    TGCode MotionCode = G80;
    TGCode FeedMode = G94;
    double Feed = 0;
    bool FeedGiven = false;
    double Speed = 0;
    bool SpindleOn = false;
    bool SpeedLimited = false;  // a G50 S limit was given (Fanuc-style lathe)
};

Verdict Refuse(std::string text)
{
    return {TControllerFindingKind::Refused, std::move(text)};
}
Verdict NotChecked(const std::string& what)
{
    return {TControllerFindingKind::Warning, what + " is not checked here; check this line on the controller"};
}

std::string Quoted(std::string_view s)
{
    return "\"" + std::string(s) + "\"";
}
std::string MCodeName(TMCode m)
{
    return "M" + std::to_string(m);
}

// The word as the user wrote it, upper-cased, for messages.
std::string WordText(const std::string& c, std::size_t from, std::size_t to)
{
    std::string s;
    for (std::size_t k = from; k < to && k < c.size(); ++k)
        s += Upper(c[k]);
    return s;
}

// What a character that belongs to no word is, and what to do about it. c[i] is the character.
Verdict BadCharacter(const std::string& c, std::size_t i)
{
    const unsigned char ch = static_cast<unsigned char>(c[i]);
    if (ch == ',') {
        std::size_t start = i;
        while (start > 0 &&
               (IsDigit(c[start - 1]) || c[start - 1] == '.' || c[start - 1] == '-' || c[start - 1] == '+'))
            --start;
        if (start > 0 && start < i && IsLower(c[start - 1])) {
            std::size_t end = i + 1;
            while (end < c.size() && IsDigit(c[end]))
                ++end;
            std::string fixed = WordText(c, start - 1, end);
            fixed[i - start + 1] = '.';
            return Refuse("decimal comma in " + Quoted(WordText(c, start - 1, end)) +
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
    return Refuse("character " + Quoted(std::string(1, Upper(static_cast<char>(ch)))) +
                  " that belongs to no word, which a controller refuses; remove it or put it in parentheses");
}

// ---------------------------------------------------------------------------------------------------------
// Reading the words

// The block number at c[i], if there is one; i moves past it.
std::optional<Verdict> ReadBlockNumber(const std::string& c, std::size_t& i, const TControllerProfile& profile)
{
    if (i >= c.size() || c[i] != 'n')
        return std::nullopt;
    std::size_t k = i + 1;
    const std::size_t digits = k;
    while (k < c.size() && IsDigit(c[k]))
        ++k;
    bool bad = k == digits;
    if (!bad && k < c.size() && c[k] == '.') {
        const std::size_t fraction = ++k;
        while (k < c.size() && IsDigit(c[k]))
            ++k;
        bad = k == fraction;
    }
    if (bad) {
        if (k < c.size() && c[k] == '-')
            return Refuse("negative block number " + Quoted(WordText(c, i, k + 1) + "...") +
                          ", which a controller refuses: the block numbers ran past 2147483647 and wrapped; "
                          "choose a smaller increment or turn the numbering off");
        return Refuse("block number " + Quoted(WordText(c, i, k)) +
                      " without digits, which a controller refuses; write N and digits only");
    }
    i = k;
    if (profile.MaxBlockNumber > 0) {
        std::string_view digitText = std::string_view(c).substr(digits, k - digits);
        digitText = digitText.substr(0, digitText.find('.'));
        std::int64_t n = 0;
        for (char d : digitText)
            n = n > profile.MaxBlockNumber ? n : n * 10 + (d - '0');
        const bool lathe = profile.Words == TWordMeanings::FanucLathe;
        if (n > profile.MaxBlockNumber || (lathe && n == 0))
            return Refuse("block number " + Quoted(WordText(c, digits - 1, k)) + ": " +
                          std::string(profile.DisplayName) + " takes block numbers " + (lathe ? "1" : "0") + " to " +
                          std::to_string(profile.MaxBlockNumber) +
                          "; choose a smaller increment or turn the numbering off");
    }
    return std::nullopt;
}

// The word that starts at c[i], a letter of a word: its letter, signs, digits with at most one "."; i moves past
// it.
std::optional<Verdict> ReadWord(const std::string& c, std::size_t& i, Word& w, const TControllerProfile& profile)
{
    const char letter = c[i];
    if (letter == '#' || letter == '@' || letter == '^')
        return NotChecked(letter == '#' ? "a parameter" : "a polar coordinate");
    const bool incremental =
        profile.Words == TWordMeanings::FanucLathe && LatheIncrementalLetters.find(letter) != std::string_view::npos;
    if (!incremental && WordLetters.find(letter) == std::string_view::npos)
        return BadCharacter(c, i);
    const std::size_t start = i++;
    while (i < c.size() && (c[i] == '+' || c[i] == '-'))
        ++i;
    const bool negative = std::count(c.begin() + static_cast<std::ptrdiff_t>(start + 1),
                                     c.begin() + static_cast<std::ptrdiff_t>(i), '-') %
                              2 ==
                          1;
    if (i < c.size() && (c[i] == '[' || c[i] == '#'))
        return NotChecked("an expression or parameter");
    if (i < c.size() && IsLower(c[i])) {
        for (std::string_view f : Functions)
            if (std::string_view(c).substr(i, f.size()) == f)
                return NotChecked("an expression");
    }
    const std::size_t numberStart = i;
    std::size_t digits = 0, points = 0;
    while (i < c.size() && (IsDigit(c[i]) || c[i] == '.')) {
        (c[i] == '.' ? points : digits) += 1;
        ++i;
    }
    w.Letter = letter;
    w.Start = start;
    w.Text = WordText(c, start, i);
    if (digits == 0)
        return Refuse("word " + Quoted(w.Text) +
                      " without a number, which a controller refuses; write a number "
                      "after " +
                      std::string(1, Upper(letter)));
    if (points > 1)
        return Refuse("number " + Quoted(w.Text) + " with two decimal points, which a controller refuses");
    const std::string_view digitsText = std::string_view(c).substr(numberStart, i - numberStart);
    w.Value = 0;
    std::from_chars(digitsText.data(), digitsText.data() + digitsText.size(), w.Value);
    if (negative)
        w.Value = -w.Value;
    return std::nullopt;
}

// A G word: a code the controller knows, of a group no other code of the block is of.
// The controller's own rule for a code: a refusal, or a warning kept for the block.
std::optional<Verdict> ApplyCodeRule(char letter, std::int32_t code, Block& b, const TControllerProfile& profile)
{
    for (const TCodeRule& rule : profile.Rules) {
        if (rule.Letter != letter || rule.Code != code)
            continue;
        if (rule.Refused)
            return Refuse(std::string(rule.Text));
        if (!b.Warning)
            b.Warning = Verdict{TControllerFindingKind::Warning, std::string(rule.Text)};
    }
    return std::nullopt;
}

bool Listed(std::span<const std::int32_t> list, std::int32_t code)
{
    return std::find(list.begin(), list.end(), code) != list.end();
}

// G50 of a Fanuc-style lathe: the spindle speed limit (with S) or the coordinate system (with X and Z).
constexpr TGCode LatheG50 = 500;

std::optional<Verdict> AddGCode(const Word& w, Block& b, const TControllerProfile& profile)
{
    const double tenfold = w.Value * 10;
    const long long code = std::llround(tenfold);
    if (w.Value < 0)
        return Refuse("negative G code " + Quoted(w.Text) + ", which a controller refuses");
    if (code >= 1000)
        return Refuse(Quoted(w.Text) + " is no G code a controller knows (they end at G99.9)");
    const auto g = static_cast<TGCode>(code);
    const bool whole = std::fabs(tenfold - static_cast<double>(code)) <= 1e-6;
    if (whole) {
        if (auto v = ApplyCodeRule('G', g, b, profile))
            return v;
        if (g == LatheG50 && profile.Words == TWordMeanings::FanucLathe) {
            if (b.HasG(g))
                return Refuse("G50 given twice in one block, which the controller refuses; keep one");
            b.G.push_back(g);
            return std::nullopt;
        }
    }
    if (!profile.OnlyGCodes.empty() && whole && GGroupOf(g) && !Listed(profile.OnlyGCodes, g))
        return Refuse(Quoted(w.Text) + " is no G code " + std::string(profile.DisplayName) +
                      " knows; it refuses the block: remove it");
    if (!whole || !GGroupOf(g))
        return Refuse(Quoted(w.Text) + " is no G code a controller knows; correct or remove it");
    for (TGCode other : b.G)
        if (GGroupOf(other) == GGroupOf(g))
            return Refuse(GCodeName(other) + " and " + GCodeName(g) +
                          " in one block, which a controller refuses: they exclude each other; keep one");
    b.G.push_back(g);
    return std::nullopt;
}

// An M word: a whole number the controller knows, of a group no other code of the block is of.
std::optional<Verdict> AddMCode(const Word& w, Block& b, const TControllerProfile& profile)
{
    if (w.Value != std::floor(w.Value))
        return Refuse(Quoted(w.Text) + ": an M code is a whole number");
    if (w.Value < 0)
        return Refuse("negative M code " + Quoted(w.Text) + ", which a controller refuses");
    const TMCode m = w.Value > 1000 ? 1000 : static_cast<TMCode>(w.Value);
    if (auto v = ApplyCodeRule('M', m, b, profile))
        return v;
    if (!profile.OnlyMCodes.empty() && MGroupOf(m) && !Listed(profile.OnlyMCodes, m))
        return Refuse(Quoted(w.Text) + " is no M code " + std::string(profile.DisplayName) +
                      " knows; it refuses the block: remove it");
    if (!MGroupOf(m))
        return Refuse(Quoted(w.Text) + " is no M code the controller knows; correct or remove it");
    for (TMCode other : b.M)
        if (MGroupOf(other) == MGroupOf(m))
            return Refuse(MCodeName(other) + " and " + MCodeName(m) +
                          " in one block, which a controller refuses: they exclude each other; keep one");
    b.M.push_back(m);
    return std::nullopt;
}

// The rules for the number of a word other than G and M.
std::optional<Verdict> CheckWordValue(const Word& w)
{
    const double v = w.Value;
    if (w.Letter == 'f' && v < 0)
        return Refuse("negative feed " + Quoted(w.Text) + ", which a controller refuses; enter a feed above 0");
    if (w.Letter == 's' && v < 0)
        return Refuse("negative spindle speed " + Quoted(w.Text) + ", which a controller refuses");
    if (w.Letter == 't' && v != std::floor(v))
        return Refuse(Quoted(w.Text) + ": a tool number is a whole number");
    if (w.Letter == 't' && v < 0)
        return Refuse("negative tool number " + Quoted(w.Text) + ", which a controller refuses");
    return std::nullopt;
}

// A word other than G and M: once per block, its number whole (no exponent) and within its rules.
// The words a Fanuc-style lathe reads otherwise: a tool word names the tool and its offset, and a length without
// a decimal point counts the control's least input increment.
void LatheWordWarning(const Word& w, Block& b)
{
    if (b.Warning)
        return;
    const bool point = w.Text.find('.') != std::string::npos;
    if (w.Letter == 't') {
        const std::size_t digits = w.Text.size() - 1;
        if (point || (digits != 3 && digits != 4))
            b.Warning = Verdict{TControllerFindingKind::Warning,
                                Quoted(w.Text) + ": a Fanuc-style lathe takes the tool and its offset as T0101 "
                                                 "(or T101); check the tool word"};
    } else if (!point && std::string_view("xzuw").find(w.Letter) != std::string_view::npos) {
        b.Warning = Verdict{TControllerFindingKind::Warning,
                            Quoted(w.Text) +
                                " without a decimal point: a Fanuc-style control may read it in its "
                                "least input increment (X10 as 0.010 mm); write " +
                                w.Text + "."};
    }
}

std::optional<Verdict> AddLetterWord(const std::string& c, std::size_t end, const Word& w, Block& b,
                                     const TControllerProfile& profile)
{
    auto& slot = b.Word[static_cast<unsigned char>(w.Letter)];
    if (slot)
        return Refuse(std::string(1, Upper(w.Letter)) +
                      " given twice in one block, which a controller refuses; keep one");
    const std::size_t start = w.Start;
    if (w.Letter == 'e' && start > 0 && (IsDigit(c[start - 1]) || c[start - 1] == '.')) {
        std::size_t from = start;
        while (from > 0 && (IsDigit(c[from - 1]) || c[from - 1] == '.' || c[from - 1] == '-' || c[from - 1] == '+'))
            --from;
        return Refuse("number in exponent form " + Quoted(WordText(c, from > 0 ? from - 1 : from, end)) +
                      ": a controller reads " + Quoted(w.Text) +
                      " as a word of its own and refuses it; write the number in full");
    }
    if (auto v = CheckWordValue(w))
        return v;
    slot = w.Value;
    if (AxisLetters.find(w.Letter) != std::string_view::npos ||
        LatheIncrementalLetters.find(w.Letter) != std::string_view::npos)
        b.Axis = true;
    if (profile.Words == TWordMeanings::FanucLathe)
        LatheWordWarning(w, b);
    return std::nullopt;
}

// The words of a compressed line (blanks dropped, letters in lower case, every comment a lone "(").
std::optional<Verdict> ReadWords(const std::string& c, Block& b, const TControllerProfile& profile)
{
    std::size_t i = 0;
    if (i < c.size() && c[i] == '/')
        ++i;  // block delete: the line runs unless the controller's switch is on
    if (auto v = ReadBlockNumber(c, i, profile))
        return v;
    if (i < c.size() && c[i] == 'o')
        return NotChecked("an O word (subroutines, loops)");
    while (i < c.size()) {
        if (c[i] == '(') {
            ++i;
            continue;
        }
        Word w;
        if (auto v = ReadWord(c, i, w, profile))
            return v;
        std::optional<Verdict> v = w.Letter == 'g'   ? AddGCode(w, b, profile)
                                   : w.Letter == 'm' ? AddMCode(w, b, profile)
                                                     : AddLetterWord(c, i, w, b, profile);
        if (v)
            return v;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------------------
// The checks of a block that has been read

BlockCodes CodesOf(const Block& b, const ModalState& state)
{
    BlockCodes codes;
    for (TGCode g : b.G) {
        if (IsMotionCode(g))
            codes.Motion = g;
        if (TakesAxisWords(g) || g == LatheG50)
            codes.AxisCode = g;
    }
    codes.MotionInForce = codes.Motion.value_or(state.MotionCode);
    return codes;
}

// The words that only some codes use, with a code of the block (or the motion in force) that uses them.
std::optional<Verdict> CheckWordsUsed(const Block& b, const BlockCodes& codes)
{
    const auto usedBy = [&](std::initializer_list<TGCode> gs, std::initializer_list<TMCode> ms) {
        for (TGCode g : gs)
            if (b.HasG(g) || codes.MotionInForce == g)
                return true;
        for (TMCode m : ms)
            if (b.HasM(m))
                return true;
        return false;
    };
    struct Use {
        char Letter;
        bool Used;
        const char* Codes;
    };
    const Use uses[] = {
        {'d', usedBy({G41, G41_1, G42, G42_1, G96, G71, G71_1, G71_2}, {}), "G41, G42 or G96"},
        {'e', usedBy({G70, G76}, {M66, M67, M68}), "G70, G76, M66, M67 or M68"},
        {'h', usedBy({G43, G43_2, G76}, {}), "G43 or G76"},
        {'i', usedBy({G2, G3, G5, G5_1, G10, G33_1, G76, G87}, {}), "G2, G3, G5, G10 or G76"},
        {'j', usedBy({G2, G3, G5, G5_1, G10, G76, G87}, {}), "G2, G3, G5, G10 or G76"},
        {'k', usedBy({G2, G3, G33, G33_1, G76, G87}, {}), "G2, G3, G33 or G76"},
        {'l', usedBy({G10, G41, G42, G5_2, G73, G81, G82, G83, G84, G85, G86, G87, G88, G89, G76}, {M66, M98}),
         "G10, a canned cycle or M98"},
        {'p',
         usedBy({G2, G3, G4, G10, G64, G5, G5_2, G76, G82, G86, G88, G89},
                {M50, M51, M52, M53, M62, M63, M64, M65, M66, M98}),
         "G4, G64, G10, G2/G3 or a canned cycle"},
        {'q',
         usedBy({G5, G10, G64, G73, G76, G83, G70, G71, G71_1, G71_2, G72, G72_1, G72_2}, {M19, M61, M66, M67, M68}),
         "G64, G10, G76 or a canned cycle"},
        {'r', usedBy({G2, G3, G73, G76, G81, G82, G83, G84, G85, G86, G87, G88, G89}, {}), "G2, G3 or a canned cycle"},
    };
    for (const Use& u : uses)
        if (b.Has(u.Letter) && !u.Used)
            return Refuse(std::string(1, Upper(u.Letter)) + " word with no code that uses it (" + u.Codes +
                          "), which a controller refuses; remove it");
    return std::nullopt;
}

// The words a code of the block requires.
std::optional<Verdict> CheckWordsRequired(const Block& b, const BlockCodes& codes)
{
    if (b.HasG(G4) && !(b.Has('p') && b.Val('p') >= 0))
        return Refuse("G4 dwell without its time, which a controller refuses; add P and the seconds, e.g. G4 P1");
    if (b.HasG(G10) && !b.Has('l'))
        return Refuse("G10 without L, which a controller refuses");
    if ((b.HasG(G52) || b.HasG(G92)) && !b.Axis)
        return Refuse(GCodeName(b.HasG(G52) ? G52 : G92) + " without axis words, which a controller refuses");
    if (b.HasG(G53) && codes.MotionInForce != G0 && codes.MotionInForce != G1)
        return Refuse("G53 without G0 or G1, which a controller refuses");
    if (b.HasG(G96) && !b.Has('s'))
        return Refuse("G96 without a surface speed S, which a controller refuses; add S");
    if (b.HasM(M61) && !(b.Has('q') && b.Val('q') >= 0))
        return Refuse("M61 without a tool number Q, which a controller refuses");
    if (b.HasM(M98) && !b.Has('p'))
        return Refuse("M98 without P, which a controller refuses");
    for (TGCode g : b.G)
        if (IsLatheCycle(g) && !b.Has('q'))
            return Refuse(GCodeName(g) + " without Q, which a controller refuses");
    if (codes.AxisCode && codes.Motion && b.Axis)
        return Refuse(GCodeName(*codes.AxisCode) + " and " + GCodeName(*codes.Motion) +
                      " in one block both take the axis words, which a controller refuses; put them on two lines");
    if (!codes.Motion || !IsOtherMotion(*codes.Motion))
        return std::nullopt;
    const TGCode motion = *codes.Motion;
    const bool arc = motion == G2 || motion == G3;
    if (arc && !b.Has('r') && !b.Has('i') && !b.Has('j') && !b.Has('k'))
        return Refuse(GCodeName(motion) + " arc without R, I, J or K, which a controller refuses");
    if (!arc && motion < G70 && !b.Axis)  // the codes before the cycles move the axes
        return Refuse(GCodeName(motion) + " without axis words, which a controller refuses");
    if ((motion == G5 || motion == G5_1) && b.Has('z'))
        return Refuse(GCodeName(motion) + " spline with a Z word, which a controller refuses: splines stay in "
                                          "the XY plane");
    return std::nullopt;
}

// Codes whose rules are not followed here: a warning, and the block's settings still take effect.
std::optional<Verdict> NotFollowed(const Block& b, const BlockCodes& codes, const ModalState& state)
{
    for (TGCode g : b.G)
        if (g == G10 || g == G41_1 || g == G42_1 || g == G43_2 || IsOtherMotion(g))
            return NotChecked(GCodeName(g));
    for (TMCode m : b.M)
        if ((m >= M62 && m <= M73) || m == M98)
            return NotChecked(MCodeName(m));
    if (b.Axis && !codes.AxisCode && !codes.Motion && state.MotionMode == Motion::Other)
        return NotChecked(GCodeName(state.MotionCode) + " motion");
    return std::nullopt;
}

// The modal state the block leaves when it is accepted.
ModalState StateAfter(const Block& b, const BlockCodes& codes, ModalState s, TWordMeanings words)
{
    for (TGCode g : {G93, G94, G95})
        if (b.HasG(g)) {
            s.FeedMode = g;
            s.Feed = 0;  // a new feed mode starts without a feed
        }
    if (words == TWordMeanings::FanucLathe) {
        // G98 and G99 are the feed modes there; the feed stays.
        if (b.HasG(G98))
            s.FeedMode = G94;
        if (b.HasG(G99))
            s.FeedMode = G95;
        if (b.HasG(LatheG50) && b.Has('s') && b.Val('s') > 0)
            s.SpeedLimited = true;
    }
    if (b.Has('f')) {
        s.Feed = b.Val('f');
        s.FeedGiven = true;
    }
    if (b.Has('s') && !b.HasG(LatheG50))
        s.Speed = b.Val('s');
    if (codes.Motion) {
        s.MotionMode = MotionOf(*codes.Motion);
        s.MotionCode = *codes.Motion;
    }
    if (b.HasM(M3) || b.HasM(M4))
        s.SpindleOn = true;
    if (b.HasM(M5) || b.HasM(M19))
        s.SpindleOn = false;
    return s;
}

// Axis words move the tool under the motion in force, or are taken by a code of the block.
std::optional<Verdict> CheckAxisWords(const Block& b, const BlockCodes& codes, const ModalState& next)
{
    if (b.Axis && !codes.AxisCode && next.MotionMode == Motion::None)
        return Refuse("axis words without G0 or G1 in force, which a controller refuses; put G0 or G1 before them");
    return std::nullopt;
}

bool IsFeedMove(const Block& b, const BlockCodes& codes, const ModalState& next)
{
    return codes.Motion == G1 || (b.Axis && !codes.AxisCode && next.MotionMode == Motion::Feed);
}

// A feed move's feed and spindle speed, in the feed mode in force.
std::optional<Verdict> CheckFeedMove(const Block& b, const ModalState& next)
{
    if (next.FeedMode == G93 && !b.Has('f'))
        return Refuse("feed move in inverse time (G93) without F in its block, which a controller refuses");
    if (next.FeedMode != G93 && !(next.Feed > 0))
        return Refuse(next.FeedGiven ? "feed move with feed 0, which a controller refuses; enter a feed above 0"
                                     : "feed move with no feed given before it, which a controller refuses; give "
                                       "F and a feed above 0 before it");
    if (next.FeedMode == G95 && !(next.Speed > 0))
        return Refuse("feed per revolution (G95) with no spindle speed, which a controller refuses; add e.g. "
                      "S800 M3 to the header");
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------------------
// The program

class Checker {
public:
    Checker(TLineEnds ends, const TControllerProfile& profile) : ends_(ends), profile_(profile) {}
    TControllerReport Run(std::string_view program);

private:
    void Add(TControllerFindingKind kind, std::int32_t line, std::string text);
    std::optional<Verdict> Line(std::string_view content);
    std::optional<Verdict> ControllerLineRule(std::string_view content) const;
    std::optional<Verdict> Execute(const Block& b);
    std::optional<Verdict> SpindleWarning(const ModalState& next);
    void Commit(const Block& b, const ModalState& next);

    TLineEnds ends_;
    const TControllerProfile& profile_;
    TControllerReport report_;
    TControllerFindingKind lastKind_ = TControllerFindingKind::Refused;
    std::string lastText_;
    std::string compressed_;

    ModalState state_;
    bool spindleWarned_ = false;
    bool ended_ = false;
    TMCode endCode_ = 0;
};

void Checker::Add(TControllerFindingKind kind, std::int32_t line, std::string text)
{
    if (kind == TControllerFindingKind::Refused && report_.FirstRefusedLine < 0)
        report_.FirstRefusedLine = line;
    // The same finding on the lines that follow (every pass under a missing feed) is told once.
    if (kind == lastKind_ && text == lastText_)
        return;
    lastKind_ = kind;
    lastText_ = text;
    if (report_.Findings.size() >= MaxControllerFindings) {
        ++report_.Dropped;
        return;
    }
    report_.Findings.push_back({kind, line, std::move(text)});
}

// A feed move with the spindle standing runs; the program is told once.
std::optional<Verdict> Checker::SpindleWarning(const ModalState& next)
{
    if (next.SpindleOn || spindleWarned_)
        return std::nullopt;
    spindleWarned_ = true;
    return Verdict{TControllerFindingKind::Warning,
                   "feed move with the spindle not started (no M3 or M4 before it); add e.g. S800 M3 to the header"};
}

// The block is accepted: its modal settings take effect, and a program end ends the program.
void Checker::Commit(const Block& b, const ModalState& next)
{
    state_ = next;
    for (TMCode m : {M2, M30, M99})
        if (b.HasM(m)) {
            ended_ = true;
            endCode_ = m;
        }
}

// The stages of a block that has been read; the first refusal ends the block, which then changes nothing.
std::optional<Verdict> Checker::Execute(const Block& b)
{
    const BlockCodes codes = CodesOf(b, state_);
    if (auto v = CheckWordsUsed(b, codes))
        return v;
    if (auto v = CheckWordsRequired(b, codes))
        return v;
    std::optional<Verdict> warning = NotFollowed(b, codes, state_);
    const ModalState next = StateAfter(b, codes, state_, profile_.Words);
    if (!warning) {
        if (auto v = CheckAxisWords(b, codes, next))
            return v;
        if (IsFeedMove(b, codes, next)) {
            if (auto v = CheckFeedMove(b, next))
                return v;
            warning = SpindleWarning(next);
        }
    }
    if (!warning && profile_.Words == TWordMeanings::FanucLathe && b.HasG(G96) && !next.SpeedLimited)
        warning = Verdict{TControllerFindingKind::Warning,
                          "constant surface speed (G96) without a G50 S spindle speed limit before it: on a small "
                          "diameter the spindle runs up to its maximum; add e.g. G50 S2500 to the header"};
    Commit(b, next);
    if (!warning)
        warning = b.Warning;
    return warning;
}

// The line as the words are read from it: comments become a lone "(", blanks go, letters are read in lower case.
std::optional<Verdict> Compress(std::string_view s, std::string& c)
{
    c.clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char ch = s[i];
        if (ch == ';')
            break;
        if (ch == '(') {
            std::size_t k = i + 1;
            while (k < s.size() && s[k] != ')') {
                if (s[k] == '(')
                    return Refuse("comment inside a comment, which a controller refuses; remove the inner \"(\"");
                ++k;
            }
            if (k >= s.size())
                return Refuse("comment without its closing \")\", which a controller refuses; add \")\"");
            c += '(';
            i = k;
            continue;
        }
        if (IsSpace(ch))
            continue;
        c += Lower(ch);
    }
    return std::nullopt;
}

// The rules of the controller's own line reader: its line length, the characters it acts on wherever they
// stand, a "%" line where it takes none.
std::optional<Verdict> Checker::ControllerLineRule(std::string_view s) const
{
    const std::string name(profile_.DisplayName);
    if (profile_.RealtimeCharacters) {
        const std::size_t at = s.find_first_of("!~?");
        if (at != std::string_view::npos) {
            const char c = s[at];
            const char* what = c == '!' ? "feed hold" : c == '~' ? "cycle start" : "status report";
            return Refuse(Quoted(std::string(1, c)) + " in the line: " + name +
                          " acts on it wherever it stands, "
                          "comments included (" +
                          what + "); remove it or write it otherwise");
        }
    }
    if (!profile_.PercentLines && IsPercentLine(s))
        return Refuse("\"%\" line, which " + name + " refuses; remove it");
    std::size_t count = 0;
    switch (profile_.LineLimit) {
    case TLineLimit::BytesWithLineEnd: return std::nullopt;  // counted with the line ends by the caller
    case TLineLimit::Characters:
        count = CountCharacters(s);
        if (count >= profile_.MaxLine)
            return Refuse("line of " + std::to_string(count) + " characters; " + name + " reads at most " +
                          std::to_string(profile_.MaxLine - 1) + "; shorten it");
        return std::nullopt;
    case TLineLimit::WordCharacters:
        count = WordCharacters(s);
        if (count >= profile_.MaxLine)
            return Refuse("line of " + std::to_string(count) + " characters without its blanks and comments; " + name +
                          " keeps at most " + std::to_string(profile_.MaxLine - 1) +
                          " and refuses the line; shorten it or split it in two");
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Verdict> Checker::Line(std::string_view s)
{
    if (auto v = Compress(s, compressed_))
        return v;
    Block b;
    if (auto v = ReadWords(compressed_, b, profile_))
        return v;
    return Execute(b);
}

// One line as the controller reads it: up to its LF, and up to a NUL within it; with the bytes it takes, its
// line end counted.
struct ControllerLine {
    std::string_view Content;
    std::size_t Bytes;
};

// The line that starts at `start`; `start` moves on to the next one.
ControllerLine NextLine(std::string_view program, std::size_t& start, TLineEnds ends)
{
    const std::size_t lf = program.find('\n', start);
    const std::size_t end = lf == std::string_view::npos ? program.size() : lf;
    std::string_view content = program.substr(start, end - start);
    std::size_t bytes = content.size() + (lf == std::string_view::npos ? 0 : 1);
    if (ends == TLineEnds::CrLf)
        bytes = content.size() - (content.ends_with('\r') ? 1 : 0) + 2;
    const std::size_t nul = content.find('\0');
    if (nul != std::string_view::npos)
        content = content.substr(0, nul);
    start = end + 1;
    return {content, bytes};
}

TControllerReport Checker::Run(std::string_view program)
{
    // The lines are taken one at a time from the text, never kept: what a line costs stays the same however
    // many there are.
    const std::size_t lineCount = static_cast<std::size_t>(std::count(program.begin(), program.end(), '\n')) +
                                  (!program.empty() && program.back() != '\n' ? 1 : 0);
    const std::int32_t lastLine = lineCount == 0 ? 0 : static_cast<std::int32_t>(lineCount - 1);

    // A program whose first line that is not blank is "%" runs to the next "%" line.
    std::size_t first = 0, next = 0;
    ControllerLine firstLine{};
    bool any = false;
    while (next < program.size()) {
        firstLine = NextLine(program, next, ends_);
        if (!IsBlankLine(firstLine.Content) || firstLine.Bytes >= MaxLineBytes) {
            any = true;
            break;
        }
        ++first;
    }
    if (!any) {
        Add(TControllerFindingKind::Refused, lastLine, "the program is empty");
        return std::move(report_);
    }
    const bool percent = profile_.PercentLines && firstLine.Bytes < MaxLineBytes && IsPercentLine(firstLine.Content);
    std::size_t k = percent ? first + 1 : 0;
    if (!percent)
        next = 0;
    bool closed = false;
    std::int32_t endLine = -1;
    for (; next < program.size(); ++k) {
        const auto [content, bytes] = NextLine(program, next, ends_);
        const auto line = static_cast<std::int32_t>(k);
        if (ended_ || closed) {
            if (!IsBlankLine(content) && !IsPercentLine(content)) {
                Add(TControllerFindingKind::Warning, line,
                    "the program ends with M" + std::to_string(endCode_) + " on line " + std::to_string(endLine + 1) +
                        "; this line and the ones after it never run");
                break;
            }
            continue;
        }
        if (percent && IsPercentLine(content)) {
            closed = true;
            endLine = line;
            continue;
        }
        if (profile_.LineLimit == TLineLimit::BytesWithLineEnd && bytes >= MaxLineBytes) {
            Add(TControllerFindingKind::Refused, line,
                "line of " + std::to_string(bytes) + " bytes with its line end; a controller reads at most " +
                    std::to_string(MaxLineBytes - 1) + "; shorten it");
            continue;
        }
        if (auto v = ControllerLineRule(content)) {
            Add(v->Kind, line, std::move(v->Text));
            continue;
        }
        if (auto v = Line(content))
            Add(v->Kind, line, std::move(v->Text));
        if (ended_)
            endLine = line;
    }
    if (!ended_ && !closed)
        Add(TControllerFindingKind::Refused, lastLine,
            percent ? "the program starts with a \"%\" line but has no closing \"%\" line or program end; add M30 "
                      "to the footer"
                    : "the program has no end (M2 or M30), which a controller refuses; add M30 to the footer");
    return std::move(report_);
}

}  // namespace

std::string GCodeName(std::int32_t tenfold)
{
    std::string s = "G" + std::to_string(tenfold / 10);
    if (tenfold % 10 != 0)
        s += "." + std::to_string(tenfold % 10);
    return s;
}

TControllerReport CheckForController(std::string_view program, TLineEnds ends, TController controller)
{
    return Checker(ends, ProfileOf(controller)).Run(program);
}

std::string DescribeControllerFinding(const TControllerFinding& finding)
{
    return "line " + std::to_string(static_cast<std::int64_t>(finding.Line) + 1) + ": " +
           (finding.Kind == TControllerFindingKind::Warning ? "warning: " : "") + finding.Text;
}

}  // namespace cylgen
