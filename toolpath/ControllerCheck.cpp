// The controller check; its rules are described in ControllerCheck.h.
#include "ControllerCheck.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>

namespace cylgen {

namespace {

// The controller reads a line 254 bytes at a time, its LF counted, and refuses a line that fills them.
constexpr std::size_t MaxLineBytes = 254;

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
char Upper(char c) { return IsLower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsBlankLine(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return IsBlank(static_cast<unsigned char>(c)); });
}

bool IsPercentLine(std::string_view s)
{
    std::size_t percents = 0;
    for (char c : s) {
        if (c == '%')
            ++percents;
        else if (!IsBlank(static_cast<unsigned char>(c)))
            return false;
    }
    return percents == 1;
}

// Modal group of a G code the controller knows (its number times ten), or -1.
int GGroup(int g)
{
    switch (g) {
    case 40: case 100: case 280: case 281: case 300: case 301: case 520: case 530: case 920: case 921: case 922:
    case 923:
        return 0;
    case 0: case 10: case 20: case 30: case 50: case 51: case 52: case 53: case 330: case 331: case 382: case 383:
    case 384: case 385: case 700: case 710: case 711: case 712: case 720: case 721: case 722: case 730: case 740:
    case 760: case 800: case 810: case 820: case 830: case 840: case 850: case 860: case 870: case 880: case 890:
        return 1;
    case 170: case 171: case 180: case 181: case 190: case 191: return 2;
    case 900: case 910: return 3;
    case 901: case 911: return 4;
    case 930: case 940: case 950: return 5;
    case 200: case 210: return 6;
    case 400: case 410: case 411: case 420: case 421: return 7;
    case 430: case 431: case 432: case 490: return 8;
    case 980: case 990: return 10;
    case 540: case 550: case 560: case 570: case 580: case 590: case 591: case 592: case 593: return 12;
    case 610: case 611: case 640: return 13;
    case 960: case 970: return 14;
    case 70: case 80: return 15;
    default: return -1;
    }
}

// Modal group of an M code the controller knows, or -1.
int MGroup(int m)
{
    switch (m) {
    case 0: case 1: case 2: case 30: case 60: return 4;
    case 6: case 61: return 6;
    case 3: case 4: case 5: case 19: return 7;
    case 7: case 8: case 9: return 8;
    case 48: case 49: case 50: case 51: case 52: case 53: return 9;
    case 62: case 63: case 64: case 65: case 66: case 67: case 68: return 5;
    case 70: case 71: case 72: case 73: return 11;
    case 98: case 99: return 12;
    default: return -1;
    }
}

// The motion codes whose moves the check does not follow.
bool IsOtherMotion(int g) { return GGroup(g) == 1 && g != 0 && g != 10 && g != 800; }

enum class Motion : std::uint8_t { None, Rapid, Feed, Other };

Motion MotionOf(int g)
{
    return g == 0 ? Motion::Rapid : g == 10 ? Motion::Feed : g == 800 ? Motion::None : Motion::Other;
}

constexpr std::string_view AxisLetters = "xyzabc";
constexpr std::string_view WordLetters = "abcdefghijklmpqrstxyz$";
constexpr std::string_view Functions[] = {"abs[", "acos[", "asin[", "atan[", "cos[", "exp[", "fix[", "fup[",
                                          "ln[",  "round[", "sin[", "sqrt[", "tan[", "exists["};

// One block as the controller reads it.
struct Block {
    std::array<std::optional<double>, 128> Word{};  // by lower-case letter, except G and M
    std::vector<int> G;                              // numbers times ten
    std::vector<int> M;
    bool Axis = false;

    bool HasG(int g) const { return std::find(G.begin(), G.end(), g) != G.end(); }
    bool HasM(int m) const { return std::find(M.begin(), M.end(), m) != M.end(); }
    bool Has(char letter) const { return Word[static_cast<unsigned char>(letter)].has_value(); }
    double Val(char letter) const { return *Word[static_cast<unsigned char>(letter)]; }
};

// Why the rest of a line is not checked, or why it is refused.
struct Verdict {
    TControllerFindingKind Kind;
    std::string Text;
};

class Checker {
public:
    explicit Checker(TLineEnds ends) : ends_(ends) {}
    TControllerReport Run(std::string_view program);

private:
    void Add(TControllerFindingKind kind, std::int32_t line, std::string text);
    std::optional<Verdict> Line(std::string_view content);
    std::optional<Verdict> Read(const std::string& c, Block& b);
    std::optional<Verdict> Execute(const Block& b);

    TLineEnds ends_;
    TControllerReport report_;
    TControllerFindingKind lastKind_ = TControllerFindingKind::Refused;
    std::string lastText_;
    std::string compressed_;

    // Modal state.
    Motion motion_ = Motion::None;
    int motionCode_ = 800;
    int feedMode_ = 940;
    double feed_ = 0;
    bool feedGiven_ = false;
    double speed_ = 0;
    bool spindleOn_ = false;
    bool spindleWarned_ = false;
    bool ended_ = false;
    int endCode_ = 0;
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

Verdict Refuse(std::string text) { return {TControllerFindingKind::Refused, std::move(text)}; }
Verdict NotChecked(std::string what)
{
    return {TControllerFindingKind::Warning, what + " is not checked here; check this line on the controller"};
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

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
        while (start > 0 && (IsDigit(c[start - 1]) || c[start - 1] == '.' || c[start - 1] == '-' || c[start - 1] == '+'))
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

// Reads the words of a compressed line (blanks dropped, letters in lower case, every comment a lone "(").
std::optional<Verdict> Checker::Read(const std::string& c, Block& b)
{
    std::size_t i = 0;
    if (i < c.size() && c[i] == '/')
        ++i;  // block delete: the line runs unless the controller's switch is on
    if (i < c.size() && c[i] == 'n') {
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
    }
    if (i < c.size() && c[i] == 'o')
        return NotChecked("an O word (subroutines, loops)");

    while (i < c.size()) {
        const char letter = c[i];
        if (letter == '(') {
            ++i;
            continue;
        }
        if (letter == '#' || letter == '@' || letter == '^')
            return NotChecked(letter == '#' ? "a parameter" : "a polar coordinate");
        if (WordLetters.find(letter) == std::string_view::npos)
            return BadCharacter(c, i);
        const std::size_t start = i++;
        // The number: signs, then digits with at most one ".".
        while (i < c.size() && (c[i] == '+' || c[i] == '-'))
            ++i;
        const bool negative = std::count(c.begin() + static_cast<std::ptrdiff_t>(start + 1),
                                         c.begin() + static_cast<std::ptrdiff_t>(i), '-') % 2 == 1;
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
        const std::string word = WordText(c, start, i);
        if (digits == 0)
            return Refuse("word " + Quoted(word) + " without a number, which a controller refuses; write a number "
                          "after " + std::string(1, Upper(letter)));
        if (points > 1)
            return Refuse("number " + Quoted(word) + " with two decimal points, which a controller refuses");
        double v = 0;
        const std::string_view digitsText = std::string_view(c).substr(numberStart, i - numberStart);
        std::from_chars(digitsText.data(), digitsText.data() + digitsText.size(), v);
        if (negative)
            v = -v;

        if (letter == 'g') {
            const double tenfold = v * 10;
            const long long code = std::llround(tenfold);
            if (v < 0)
                return Refuse("negative G code " + Quoted(word) + ", which a controller refuses");
            if (code >= 1000)
                return Refuse(Quoted(word) + " is no G code a controller knows (they end at G99.9)");
            if (std::fabs(tenfold - static_cast<double>(code)) > 1e-6 || GGroup(static_cast<int>(code)) < 0)
                return Refuse(Quoted(word) + " is no G code a controller knows; correct or remove it");
            const int g = static_cast<int>(code);
            for (int other : b.G)
                if (GGroup(other) == GGroup(g))
                    return Refuse(GCodeName(other) + " and " + GCodeName(g) +
                                  " in one block, which a controller refuses: they exclude each other; keep one");
            b.G.push_back(g);
            continue;
        }
        if (letter == 'm') {
            if (v != std::floor(v))
                return Refuse(Quoted(word) + ": an M code is a whole number");
            if (v < 0)
                return Refuse("negative M code " + Quoted(word) + ", which a controller refuses");
            const int m = v > 1000 ? 1000 : static_cast<int>(v);
            if (MGroup(m) < 0)
                return Refuse(Quoted(word) + " is no M code the controller knows; correct or remove it");
            for (int other : b.M)
                if (MGroup(other) == MGroup(m))
                    return Refuse("M" + std::to_string(other) + " and M" + std::to_string(m) +
                                  " in one block, which a controller refuses: they exclude each other; keep one");
            b.M.push_back(m);
            continue;
        }
        auto& slot = b.Word[static_cast<unsigned char>(letter)];
        if (slot)
            return Refuse(std::string(1, Upper(letter)) +
                          " given twice in one block, which a controller refuses; keep one");
        if (letter == 'e' && start > 0 && (IsDigit(c[start - 1]) || c[start - 1] == '.')) {
            std::size_t from = start;
            while (from > 0 && (IsDigit(c[from - 1]) || c[from - 1] == '.' || c[from - 1] == '-' || c[from - 1] == '+'))
                --from;
            return Refuse("number in exponent form " + Quoted(WordText(c, from > 0 ? from - 1 : from, i)) +
                          ": a controller reads " + Quoted(word) +
                          " as a word of its own and refuses it; write the number in full");
        }
        if (letter == 'f' && v < 0)
            return Refuse("negative feed " + Quoted(word) + ", which a controller refuses; enter a feed above 0");
        if (letter == 's' && v < 0)
            return Refuse("negative spindle speed " + Quoted(word) + ", which a controller refuses");
        if (letter == 't' && v != std::floor(v))
            return Refuse(Quoted(word) + ": a tool number is a whole number");
        if (letter == 't' && v < 0)
            return Refuse("negative tool number " + Quoted(word) + ", which a controller refuses");
        slot = v;
        if (AxisLetters.find(letter) != std::string_view::npos)
            b.Axis = true;
    }
    return std::nullopt;
}

// The checks of a block that has been read, and its effect on the modal state.
std::optional<Verdict> Checker::Execute(const Block& b)
{
    int motionCode = -1;  // the block's own motion code
    int axisCode = -1;    // a non-modal code that takes the axis words
    for (int g : b.G) {
        if (GGroup(g) == 1)
            motionCode = g;
        if (g == 100 || g == 280 || g == 300 || g == 520 || g == 920)
            axisCode = g;
    }
    const int motionToBe = motionCode >= 0 ? motionCode : motionCode_;

    // Words that only some codes use.
    const auto usedBy = [&](std::initializer_list<int> gs, std::initializer_list<int> ms) {
        for (int g : gs)
            if (b.HasG(g) || motionToBe == g)
                return true;
        for (int m : ms)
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
        {'d', usedBy({410, 411, 420, 421, 960, 710, 711, 712}, {}), "G41, G42 or G96"},
        {'e', usedBy({700, 760}, {66, 67, 68}), "G70, G76, M66, M67 or M68"},
        {'h', usedBy({430, 432, 760}, {}), "G43 or G76"},
        {'i', usedBy({20, 30, 50, 51, 100, 331, 760, 870}, {}), "G2, G3, G5, G10 or G76"},
        {'j', usedBy({20, 30, 50, 51, 100, 760, 870}, {}), "G2, G3, G5, G10 or G76"},
        {'k', usedBy({20, 30, 330, 331, 760, 870}, {}), "G2, G3, G33 or G76"},
        {'l', usedBy({100, 410, 420, 52, 730, 810, 820, 830, 840, 850, 860, 870, 880, 890, 760}, {66, 98}),
         "G10, a canned cycle or M98"},
        {'p', usedBy({20, 30, 40, 100, 640, 50, 52, 760, 820, 860, 880, 890}, {50, 51, 52, 53, 62, 63, 64, 65, 66, 98}),
         "G4, G64, G10, G2/G3 or a canned cycle"},
        {'q', usedBy({50, 100, 640, 730, 760, 830, 700, 710, 711, 712, 720, 721, 722}, {19, 61, 66, 67, 68}),
         "G64, G10, G76 or a canned cycle"},
        {'r', usedBy({20, 30, 730, 760, 810, 820, 830, 840, 850, 860, 870, 880, 890}, {}),
         "G2, G3 or a canned cycle"},
    };
    for (const Use& u : uses)
        if (b.Has(u.Letter) && !u.Used)
            return Refuse(std::string(1, Upper(u.Letter)) + " word with no code that uses it (" + u.Codes +
                          "), which a controller refuses; remove it");

    if (b.HasG(40) && !(b.Has('p') && b.Val('p') >= 0))
        return Refuse("G4 dwell without its time, which a controller refuses; add P and the seconds, e.g. G4 P1");
    if (b.HasG(100) && !b.Has('l'))
        return Refuse("G10 without L, which a controller refuses");
    if ((b.HasG(520) || b.HasG(920)) && !b.Axis)
        return Refuse(GCodeName(b.HasG(520) ? 520 : 920) + " without axis words, which a controller refuses");
    if (b.HasG(530) && motionToBe != 0 && motionToBe != 10)
        return Refuse("G53 without G0 or G1, which a controller refuses");
    if (b.HasG(960) && !b.Has('s'))
        return Refuse("G96 without a surface speed S, which a controller refuses; add S");
    if (b.HasM(61) && !(b.Has('q') && b.Val('q') >= 0))
        return Refuse("M61 without a tool number Q, which a controller refuses");
    if (b.HasM(98) && !b.Has('p'))
        return Refuse("M98 without P, which a controller refuses");
    for (int g : {700, 710, 711, 712, 720, 721, 722})
        if (b.HasG(g) && !b.Has('q'))
            return Refuse(GCodeName(g) + " without Q, which a controller refuses");
    if (axisCode >= 0 && motionCode >= 0 && b.Axis)
        return Refuse(GCodeName(axisCode) + " and " + GCodeName(motionCode) +
                      " in one block both take the axis words, which a controller refuses; put them on two lines");
    if (motionCode >= 0 && IsOtherMotion(motionCode)) {
        if ((motionCode == 20 || motionCode == 30) && !b.Has('r') && !b.Has('i') && !b.Has('j') && !b.Has('k'))
            return Refuse(GCodeName(motionCode) + " arc without R, I, J or K, which a controller refuses");
        if (motionCode != 20 && motionCode != 30 && motionCode < 700 && !b.Axis)
            return Refuse(GCodeName(motionCode) + " without axis words, which a controller refuses");
        if ((motionCode == 50 || motionCode == 51) && b.Has('z'))
            return Refuse(GCodeName(motionCode) + " spline with a Z word, which a controller refuses: splines stay in "
                                              "the XY plane");
    }
    // Codes whose rules are not followed here: the block's settings still take effect.
    std::optional<Verdict> warning;
    for (int g : b.G)
        if (!warning && (g == 100 || g == 411 || g == 421 || g == 432 || (GGroup(g) == 1 && IsOtherMotion(g))))
            warning = NotChecked(GCodeName(g));
    for (int m : b.M)
        if (!warning && ((m >= 62 && m <= 73) || m == 98))
            warning = NotChecked("M" + std::to_string(m));
    if (!warning && b.Axis && axisCode < 0 && motionCode < 0 && motion_ == Motion::Other)
        warning = NotChecked(GCodeName(motionCode_) + " motion");

    // The feed mode, feed and speed of the block.
    int feedMode = feedMode_;
    double feed = feed_;
    bool feedGiven = feedGiven_;
    for (int g : {930, 940, 950})
        if (b.HasG(g)) {
            feedMode = g;
            feed = 0;  // a new feed mode starts without a feed
        }
    if (b.Has('f')) {
        feed = b.Val('f');
        feedGiven = true;
    }
    const double speed = b.Has('s') ? b.Val('s') : speed_;

    const Motion motion = motionCode >= 0 ? MotionOf(motionCode) : motion_;
    if (!warning && b.Axis && axisCode < 0 && motion == Motion::None)
        return Refuse("axis words without G0 or G1 in force, which a controller refuses; put G0 or G1 before them");
    const bool feedMove = motionCode == 10 || (b.Axis && axisCode < 0 && motion == Motion::Feed);
    if (feedMove && !warning) {
        if (feedMode == 930 && !b.Has('f'))
            return Refuse("feed move in inverse time (G93) without F in its block, which a controller refuses");
        if (feedMode != 930 && !(feed > 0))
            return Refuse(feedGiven ? "feed move with feed 0, which a controller refuses; enter a feed above 0"
                                    : "feed move with no feed given before it, which a controller refuses; give "
                                      "F and a feed above 0 before it");
        if (feedMode == 950 && !(speed > 0))
            return Refuse("feed per revolution (G95) with no spindle speed, which a controller refuses; add e.g. "
                          "S800 M3 to the header");
        const bool spindleOn = b.HasM(3) || b.HasM(4) || (spindleOn_ && !b.HasM(5) && !b.HasM(19));
        if (!spindleOn && !spindleWarned_) {
            spindleWarned_ = true;
            warning = Verdict{TControllerFindingKind::Warning,
                              "feed move with the spindle not started (no M3 or M4 before it); add e.g. S800 M3 "
                              "to the header"};
        }
    }

    // The block is accepted: its modal settings take effect.
    feedMode_ = feedMode;
    feed_ = feed;
    feedGiven_ = feedGiven;
    speed_ = speed;
    if (motionCode >= 0) {
        motion_ = MotionOf(motionCode);
        motionCode_ = motionCode;
    }
    if (b.HasM(3) || b.HasM(4))
        spindleOn_ = true;
    if (b.HasM(5) || b.HasM(19))
        spindleOn_ = false;
    for (int m : {2, 30, 99})
        if (b.HasM(m)) {
            ended_ = true;
            endCode_ = m;
        }
    return warning;
}

std::optional<Verdict> Checker::Line(std::string_view s)
{
    // Comments become a lone "(", blanks go, letters are read in lower case.
    std::string& c = compressed_;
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
        if (IsBlank(static_cast<unsigned char>(ch)))
            continue;
        c += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    }
    Block b;
    if (auto v = Read(c, b))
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
    const bool percent = firstLine.Bytes < MaxLineBytes && IsPercentLine(firstLine.Content);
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
        if (bytes >= MaxLineBytes) {
            Add(TControllerFindingKind::Refused, line,
                "line of " + std::to_string(bytes) + " bytes with its line end; a controller reads at most " +
                    std::to_string(MaxLineBytes - 1) + "; shorten it");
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

} // namespace

std::string GCodeName(std::int32_t tenfold)
{
    std::string s = "G" + std::to_string(tenfold / 10);
    if (tenfold % 10 != 0)
        s += "." + std::to_string(tenfold % 10);
    return s;
}

TControllerReport CheckForController(std::string_view program, TLineEnds ends)
{
    return Checker(ends).Run(program);
}

std::string DescribeControllerFinding(const TControllerFinding& finding)
{
    return "line " + std::to_string(static_cast<std::int64_t>(finding.Line) + 1) + ": " +
           (finding.Kind == TControllerFindingKind::Warning ? "warning: " : "") + finding.Text;
}

} // namespace cylgen
