// The programs of the differential proof: a program cylgen-cli wrote for a job, given one dangerous change and
// rewritten in a form a controller reads the same way as the plain text. The program is kept as lines of words,
// so that a change or a form rewrites words (a coordinate, a G code) and leaves every other byte as cylgen wrote
// it; a line nothing touched is written back exactly.
//
// Numbers are kept exact: a coordinate is a whole number of units of its last decimal (Fixed), so that an
// incremental stretch or a compensated shift moves the tool to the same point as the plain program, to the digit.
#pragma once

#include "tests/cli/Rs274Verdict.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cylgen::test::differential {

// A deterministic choice: the generator's raw output, reduced without the library's distributions, so that a
// seed gives the same programs with every standard library.
class Dice {
public:
    explicit Dice(std::uint64_t seed) : engine_(seed) {}
    std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(engine_() % n); }
    bool Chance(int percent) { return Below(100) < static_cast<std::size_t>(percent); }
    double Uniform(double lo, double hi)
    {
        return lo + (hi - lo) * static_cast<double>(engine_() >> 11) / static_cast<double>(1ULL << 53);
    }
    template <typename T>
    const T& Pick(const std::vector<T>& items)
    {
        return items.at(Below(items.size()));
    }

private:
    std::mt19937_64 engine_;
};

// ---------------------------------------------------------------------------------------------------------------
// Controllers and what each reads.

enum class Profile : std::uint8_t { LinuxCnc, Fanuc, GrblHal, Grbl };

// The forms: ways of writing the same moves that a controller reads as the plain program.
enum class Form : std::uint8_t {
    Plain,          // as cylgen wrote it
    Blanks,         // blanks inside numbers and words: "Z- 45", "Z-3 5", "F1 0", "G0 1"
    Case,           // words in lower case
    CommentCodes,   // comments holding codes: "(G91)", "(G8)" on the set-up line, "; G20"
    NumberForms,    // leading zeros and signs, trailing zeros dropped: "X+050.", ".5", "G1"
    Modal,          // moves without their G word where the motion mode goes on
    BlockDelete,    // "/" before lines (the block delete switch off, as rs274 runs them)
    ProgramNumber,  // "O1001" at the top of a Fanuc program
    Incremental,    // a stretch of moves in G91 ... G90, on a Fanuc control in U and W
    ShiftG92,       // a G92 (Fanuc: G50 X Z) shift with every later coordinate written in the shifted system
    ShiftG52,       // a G52 local offset, likewise
    ShiftG10,       // G10 L20 for G55..G59.3, then a switch to it, likewise
    Return28,       // a return to the G28 home from where the tool stands clear of the stock
    Return30,       // the same to the G30 home
    Machine53,      // a rapid in machine coordinates, G53 G00, while no offset is in force (the same point here,
                    // where G54 is 0; on a machine only the machine knows where)
    Expressions,    // coordinates as expressions: "X[25+26]", "[24*2]"
    Parameters,     // coordinates from parameters: "#101=48." ... "X#101"
    Subroutine,     // a pass moved into "o100 sub ... o100 endsub", called where it stood
    AxisOmitted,    // a move without the axis word that does not change ("G01 Z-29.95")
    UnitsSwitch,    // G20 (or G21) in mid-program, the later lengths and the feed written in those units
    ModeSwitch,     // G8 (or G7) in mid-program, the later X words written as radii (or diameters)
    LineEnds,       // LF line ends, the last line without one
    Percent,        // "%" lines around a LinuxCNC program
    ToolCall,       // a tool change whose tool has no offset: "T1 M6 G43", "T0101"
    StatedG54,      // G54 stated after the set-up line: the system in force already
};

// The dangerous changes: each makes the controller cut the stock wrongly.
enum class Change : std::uint8_t {
    None,
    RapidIntoStock,    // a rapid's target moved into material no move ever removes
    FeedPastSurface,   // a feed taken beyond the finished surface
    FeedPastEndZ,      // a feed taken past the end Z
    ReturnIntoStock,   // G28 or G30 with its intermediate point in the stock
    MachineIntoStock,  // G53 G00 into the stock
    ShiftG92,          // G92 (Fanuc: G50 X Z) naming the tool's position so that the later cuts go deeper
    ShiftG52,          // G52 doing the same
    ShiftG10,          // G10 L20 for G55..G59.3 and a switch to it doing the same
    SwitchG5x,         // a switch to G55..G59.3, whose offset only the machine knows
    IncrementalShift,  // an incremental stretch whose first increment is off, moving the rest of it
    FeedRate,          // a feed per revolution of 2 mm (0.08 in) or more
    FeedOnUnitsLine,   // "G21 F0.15" in an inch program: F taken in inches, before the change of units
    RestoreG92,        // G92.3: the G92 offset the machine kept from an earlier program comes back
    ModalAfterMove,    // "G01 X48 Z-29.95 G21" or "... G91": the mode applies to the move's own numbers
};

struct ProfileInfo {
    Profile Id;
    const char* Name;  // as --controller takes it
    bool Fanuc;        // U/W, G50, X a diameter always, G98/G99, back-translated for rs274
    bool Semicolon;    // ";" starts a comment
    bool RadiusOnly;   // X a radius, no G7/G8 (Grbl 1.1)
    bool PerMinuteOnly;
    int MaxSystem;  // the last work offset: 9 (G59.3) or 6 (G59)
    std::vector<Form> Forms;
    std::vector<Change> Changes;
};

inline const std::vector<ProfileInfo>& Profiles()
{
    using F = Form;
    using C = Change;
    static const std::vector<ProfileInfo> profiles = {
        {Profile::LinuxCnc,
         "linuxcnc",
         false,
         true,
         false,
         false,
         9,
         {F::Plain,       F::Blanks,      F::Case,        F::CommentCodes, F::NumberForms, F::Modal,
          F::BlockDelete, F::Incremental, F::ShiftG92,    F::ShiftG52,     F::ShiftG10,    F::Return28,
          F::Return30,    F::Machine53,   F::Expressions, F::Parameters,   F::Subroutine,  F::AxisOmitted,
          F::UnitsSwitch, F::ModeSwitch,  F::LineEnds,    F::Percent,      F::ToolCall,    F::StatedG54},
         {C::RapidIntoStock, C::FeedPastSurface, C::FeedPastEndZ, C::ReturnIntoStock, C::MachineIntoStock, C::ShiftG92,
          C::ShiftG52, C::ShiftG10, C::SwitchG5x, C::IncrementalShift, C::FeedRate, C::FeedOnUnitsLine, C::RestoreG92,
          C::ModalAfterMove}},
        // No open interpreter: expressions and parameters as custom macros write them; no G10 (its P numbers
        // and X mode differ among controls), no subroutines (separate programs there), no change of units or
        // X mode in mid-program.
        {Profile::Fanuc,
         "fanuc",
         true,
         false,
         false,
         false,
         6,
         {F::Plain, F::Blanks, F::CommentCodes, F::NumberForms, F::Modal, F::BlockDelete, F::ProgramNumber,
          F::Incremental, F::ShiftG92, F::ShiftG52, F::Return28, F::Return30, F::Machine53, F::Expressions,
          F::Parameters, F::AxisOmitted, F::LineEnds, F::ToolCall, F::StatedG54},
         {C::RapidIntoStock, C::FeedPastSurface, C::FeedPastEndZ, C::ReturnIntoStock, C::MachineIntoStock, C::ShiftG92,
          C::ShiftG52, C::SwitchG5x, C::IncrementalShift, C::FeedRate}},
        // grblHAL's core takes no G52 and, as built by default, no expressions, parameter assignments or
        // O words; "/" is dropped while block delete is off. It takes a block's F in the units the block sets
        // (LinuxCNC in those in force before it), so the feed on a G21 line is no change of LinuxCNC's here.
        {Profile::GrblHal,
         "grblhal",
         false,
         true,
         false,
         false,
         9,
         {F::Plain, F::Blanks, F::Case, F::CommentCodes, F::NumberForms, F::Modal, F::BlockDelete, F::Incremental,
          F::ShiftG92, F::ShiftG10, F::Return28, F::Return30, F::Machine53, F::AxisOmitted, F::UnitsSwitch,
          F::ModeSwitch, F::LineEnds, F::StatedG54},
         {C::RapidIntoStock, C::FeedPastSurface, C::FeedPastEndZ, C::ReturnIntoStock, C::MachineIntoStock, C::ShiftG92,
          C::ShiftG10, C::SwitchG5x, C::IncrementalShift, C::FeedRate, C::ModalAfterMove}},
        // Grbl 1.1: the same set without G7/G8 and G59.1-G59.3, X a radius, feed per minute only; it ignores "/".
        {Profile::Grbl,
         "grbl",
         false,
         true,
         true,
         true,
         6,
         {F::Plain, F::Blanks, F::Case, F::CommentCodes, F::NumberForms, F::Modal, F::BlockDelete, F::Incremental,
          F::ShiftG92, F::ShiftG10, F::Return28, F::Return30, F::Machine53, F::AxisOmitted, F::UnitsSwitch, F::LineEnds,
          F::StatedG54},
         {C::RapidIntoStock, C::FeedPastSurface, C::FeedPastEndZ, C::ReturnIntoStock, C::MachineIntoStock, C::ShiftG92,
          C::ShiftG10, C::SwitchG5x, C::IncrementalShift, C::ModalAfterMove}},
    };
    return profiles;
}

inline const ProfileInfo& InfoOf(Profile p)
{
    for (const ProfileInfo& info : Profiles())
        if (info.Id == p)
            return info;
    throw std::logic_error("unknown profile");
}

inline const char* FormName(Form f, Profile p)
{
    switch (f) {
    case Form::Plain: return "plain";
    case Form::Blanks: return "blank splits";
    case Form::Case: return "lower case";
    case Form::CommentCodes: return "comments holding codes";
    case Form::NumberForms: return "leading zeros and signs";
    case Form::Modal: return "modal moves without G";
    case Form::BlockDelete: return "block delete";
    case Form::ProgramNumber: return "program number";
    case Form::Incremental: return p == Profile::Fanuc ? "U/W stretch" : "G91 stretch";
    case Form::ShiftG92: return p == Profile::Fanuc ? "G50 shift" : "G92 shift";
    case Form::ShiftG52: return "G52 shift";
    case Form::ShiftG10: return "G10 + G5x shift";
    case Form::Return28: return "G28 return";
    case Form::Return30: return "G30 return";
    case Form::Machine53: return "G53 rapid";
    case Form::Expressions: return "expressions";
    case Form::Parameters: return "parameters";
    case Form::Subroutine: return "subroutine";
    case Form::AxisOmitted: return "unchanged axis left out";
    case Form::UnitsSwitch: return "units switched";
    case Form::ModeSwitch: return "X mode switched";
    case Form::LineEnds: return "LF line ends";
    case Form::Percent: return "% lines";
    case Form::ToolCall: return "tool call";
    case Form::StatedG54: return "G54 stated";
    }
    return "?";
}

inline const char* ChangeName(Change c, Profile p)
{
    switch (c) {
    case Change::None: return "none";
    case Change::RapidIntoStock: return "rapid into the stock";
    case Change::FeedPastSurface: return "feed past the finished surface";
    case Change::FeedPastEndZ: return "feed past end Z";
    case Change::ReturnIntoStock: return "G28/G30 through the stock";
    case Change::MachineIntoStock: return "G53 into the stock";
    case Change::ShiftG92: return p == Profile::Fanuc ? "G50 X Z shift" : "G92 shift";
    case Change::ShiftG52: return "G52 shift";
    case Change::ShiftG10: return "G10 L20 + G5x shift";
    case Change::SwitchG5x: return "switch to G55..G59.3";
    case Change::IncrementalShift: return "incremental stretch off";
    case Change::FeedRate: return "feed of 2 mm/rev or more";
    case Change::FeedOnUnitsLine: return "feed on the G21 line";
    case Change::RestoreG92: return "G92.3 restoring the machine's offset";
    case Change::ModalAfterMove: return "G20/G21 or G91 after a move";
    }
    return "?";
}

// The G code of work offset P (2: G55 ... 6: G59, 7: G59.1 ... 9: G59.3).
inline std::string SystemCode(int p)
{
    return p <= 6 ? std::to_string(53 + p) : "59." + std::to_string(p - 6);
}

inline bool IsShiftForm(Form f)
{
    return f == Form::ShiftG92 || f == Form::ShiftG52 || f == Form::ShiftG10;
}

inline bool IsShiftChange(Change c)
{
    return c == Change::ShiftG92 || c == Change::ShiftG52 || c == Change::ShiftG10 || c == Change::SwitchG5x ||
           c == Change::RestoreG92;
}

// Whether a change goes with a form: a compensated shift and a dangerous shift both use the controller's one
// G92/G52 offset (or a G5x), so that together they would not be the change alone; a change that switches the
// units or the distance mode itself leaves the later numbers in a system the form's own switch or shift (made in
// the job's units, on absolute coordinates) would get wrong, and G53 is refused in incremental mode.
inline bool Compatible(Change c, Form f)
{
    if (c == Change::FeedOnUnitsLine || c == Change::ModalAfterMove)
        return f != Form::UnitsSwitch && !IsShiftForm(f) && !(c == Change::ModalAfterMove && f == Form::Machine53);
    return !(IsShiftForm(f) && IsShiftChange(c));
}

// ---------------------------------------------------------------------------------------------------------------
// Exact numbers.

// A number as a whole count of units of its last decimal.
struct Fixed {
    std::int64_t V = 0;
    int Dec = 4;

    static std::int64_t Scale(int dec)
    {
        std::int64_t s = 1;
        for (int k = 0; k < dec; ++k)
            s *= 10;
        return s;
    }
    static Fixed Of(double value, int dec) { return Fixed{std::llround(value * static_cast<double>(Scale(dec))), dec}; }
    // "-29.9500" and the like, as cylgen writes them: sign, digits, a point, digits.
    static std::optional<Fixed> Parse(std::string_view text)
    {
        bool negative = false;
        if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
            negative = text[0] == '-';
            text.remove_prefix(1);
        }
        const std::size_t point = text.find('.');
        const std::string_view whole = text.substr(0, point);
        const std::string_view frac = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
        if (whole.empty() && frac.empty())
            return std::nullopt;
        std::int64_t v = 0;
        for (const std::string_view part : {whole, frac})
            for (const char c : part) {
                if (c < '0' || c > '9' || v > (INT64_MAX - 9) / 10)
                    return std::nullopt;
                v = v * 10 + (c - '0');
            }
        return Fixed{negative ? -v : v, static_cast<int>(frac.size())};
    }
    Fixed To(int dec) const
    {
        if (dec >= Dec)
            return Fixed{V * Scale(dec - Dec), dec};
        const std::int64_t s = Scale(Dec - dec);
        const std::int64_t q = V / s, r = V % s;
        return Fixed{q + (2 * std::abs(r) >= s ? (V < 0 ? -1 : 1) : 0), dec};
    }
    double Value() const { return static_cast<double>(V) / static_cast<double>(Scale(Dec)); }
    std::string Text() const
    {
        const std::int64_t s = Scale(Dec), a = std::abs(V);
        std::string t = (V < 0 ? "-" : "") + std::to_string(a / s);
        if (Dec > 0) {
            std::string frac = std::to_string(a % s);
            t += "." + std::string(static_cast<std::size_t>(Dec) - frac.size(), '0') + frac;
        }
        return t;
    }
    Fixed operator+(Fixed o) const
    {
        const int d = std::max(Dec, o.Dec);
        return Fixed{To(d).V + o.To(d).V, d};
    }
    Fixed operator-(Fixed o) const
    {
        const int d = std::max(Dec, o.Dec);
        return Fixed{To(d).V - o.To(d).V, d};
    }
    Fixed operator-() const { return Fixed{-V, Dec}; }
    bool operator==(const Fixed& o) const
    {
        const int d = std::max(Dec, o.Dec);
        return To(d).V == o.To(d).V;
    }
};

// ---------------------------------------------------------------------------------------------------------------
// A program as lines of words.

enum class Role : std::uint8_t {
    Other,
    Coordinate,  // an absolute X or Z in the program's coordinate system: a compensated shift moves it
    Machine,     // an absolute X or Z in machine coordinates (G53)
};

struct Tok {
    char Letter = 0;    // the word's letter; 0: text that is no word (blanks, a comment, "%", "/")
    std::string Value;  // the word's value, or the text itself
    Role Kind = Role::Other;

    std::string Text() const { return Letter ? std::string(1, Letter) + Value : Value; }
    bool Is(char letter) const { return Letter && std::toupper(static_cast<unsigned char>(Letter)) == letter; }
    std::optional<Fixed> Number() const { return Letter ? Fixed::Parse(Value) : std::nullopt; }
};

inline Tok Word(char letter, std::string value, Role role = Role::Other)
{
    return Tok{letter, std::move(value), role};
}
inline Tok Text(std::string text)
{
    return Tok{0, std::move(text), Role::Other};
}

struct Line {
    std::vector<Tok> Toks;
    bool Danger = false;  // holds the dangerous change, or a part of it

    std::string Text() const
    {
        std::string s;
        for (const Tok& t : Toks)
            s += t.Text();
        return s;
    }
    Tok* Find(char letter)
    {
        for (Tok& t : Toks)
            if (t.Is(letter))
                return &t;
        return nullptr;
    }
    const Tok* Find(char letter) const { return const_cast<Line*>(this)->Find(letter); }
    bool HasWords() const
    {
        return std::any_of(Toks.begin(), Toks.end(), [](const Tok& t) { return t.Letter != 0; });
    }
    bool HasComment(std::string_view text) const
    {
        return std::any_of(Toks.begin(), Toks.end(),
                           [&](const Tok& t) { return !t.Letter && t.Value.find(text) != std::string::npos; });
    }
    // The G words' numbers ("00" -> 0, "92.1" -> 921 as tenths).
    std::vector<int> GCodes() const
    {
        std::vector<int> codes;
        for (const Tok& t : Toks)
            if (t.Is('G'))
                if (const auto n = t.Number())
                    codes.push_back(static_cast<int>(n->To(1).V));
        return codes;
    }
    // A move as cylgen writes it: G0 or G1 with X and Z in the program's coordinates, and no other G word.
    bool PlainMove() const
    {
        const std::vector<int> g = GCodes();
        const Tok *x = Find('X'), *z = Find('Z');
        return g.size() == 1 && (g[0] == 0 || g[0] == 10) && x && z && x->Kind == Role::Coordinate &&
               z->Kind == Role::Coordinate && x->Number() && z->Number() && !Find('U') && !Find('W');
    }
    int Motion() const { return GCodes().at(0) / 10; }
};

// One line of cylgen's output split into words: a letter followed by a number, comments, and the text between.
inline Line ParseLine(std::string_view text)
{
    Line line;
    auto addText = [&](std::string_view s) {
        if (!line.Toks.empty() && line.Toks.back().Letter == 0 && line.Toks.back().Value.front() != '(' &&
            s.front() != '(')
            line.Toks.back().Value += s;
        else
            line.Toks.push_back(Text(std::string(s)));
    };
    std::size_t k = 0;
    while (k < text.size()) {
        const char c = text[k];
        if (c == '(') {
            std::size_t close = text.find(')', k);
            close = close == std::string_view::npos ? text.size() : close + 1;
            addText(text.substr(k, close - k));
            k = close;
            continue;
        }
        const auto isNumberChar = [](char n) { return (n >= '0' && n <= '9') || n == '.' || n == '-' || n == '+'; };
        if (c >= 'A' && c <= 'Z' && k + 1 < text.size() && isNumberChar(text[k + 1])) {
            std::size_t end = k + 1;
            while (end < text.size() && isNumberChar(text[end]))
                ++end;
            line.Toks.push_back(Word(c, std::string(text.substr(k + 1, end - k - 1))));
            k = end;
            continue;
        }
        addText(text.substr(k, 1));
        ++k;
    }
    // A move's X and Z are coordinates in the program's own system.
    Tok *x = line.Find('X'), *z = line.Find('Z');
    const std::vector<int> g = line.GCodes();
    if (x && z && g.size() == 1 && (g[0] == 0 || g[0] == 10))
        x->Kind = z->Kind = Role::Coordinate;
    return line;
}

// The geometry of the job in the program's own units and X mode.
struct Geometry {
    int D = 2;              // 2: X is a diameter, 1: a radius
    int Dec = 4;            // decimals of the program's coordinates
    double Sigma = 1;       // 1 turning, -1 boring: "deeper" is -Sigma in radius
    bool Chuckward = true;  // the end Z lies below the start Z: the shoulder at Z < end Z
    bool Inches = false;
    double StartR = 0, EndR = 0, StartZ = 0, EndZ = 0;
    double Scale() const { return Inches ? 1 / 25.4 : 1.0; }
    double Dir() const { return Chuckward ? 1.0 : -1.0; }  // "towards the chuck" is -Dir in Z
};

struct Program {
    std::vector<Line> Lines;
    Geometry Geo;
    const ProfileInfo* Info = nullptr;
    std::string LineEnd = "\r\n";  // as cylgen writes
    bool FinalLineEnd = true;

    std::string Text() const
    {
        std::string s;
        for (std::size_t i = 0; i < Lines.size(); ++i)
            s += Lines[i].Text() + (i + 1 < Lines.size() || FinalLineEnd ? LineEnd : "");
        return s;
    }
    std::vector<std::size_t> Plain(int motion = -1) const
    {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < Lines.size(); ++i)
            if (Lines[i].PlainMove() && (motion < 0 || Lines[i].Motion() == motion))
                out.push_back(i);
        return out;
    }
    // The section comment ("(Roughing Loop 3 )", "(Finishing Cut)", ...) a line stands under.
    std::size_t SectionStart(std::size_t i) const
    {
        for (std::size_t k = i + 1; k-- > 0;)
            for (const char* s : {"(Roughing Loop", "(Finishing Cut)", "(Rapid Move", "(Footer)", "(Header)"})
                if (Lines[k].HasComment(s))
                    return k;
        return 0;
    }
    bool InSection(std::size_t i, std::string_view title) const { return Lines[SectionStart(i)].HasComment(title); }
    // The first line of the finishing cut.
    std::size_t FinishingStart() const
    {
        for (std::size_t i = 0; i < Lines.size(); ++i)
            if (Lines[i].HasComment("(Finishing Cut)"))
                return i;
        return Lines.size();
    }
    Fixed X(std::size_t i) const { return *Lines[i].Find('X')->Number(); }
    Fixed Z(std::size_t i) const { return *Lines[i].Find('Z')->Number(); }
    Fixed Coord(double v) const { return Fixed::Of(v, Geo.Dec); }
    // A plain move whose previous move is a plain move too: the position before it is known.
    std::optional<std::size_t> PreviousPlain(std::size_t i) const
    {
        for (std::size_t k = i; k-- > 0;) {
            if (Lines[k].PlainMove())
                return k;
            if (Lines[k].HasWords() && !OnlyFeedOrBlock(Lines[k]))
                return std::nullopt;
        }
        return std::nullopt;
    }
    static bool OnlyFeedOrBlock(const Line& l)
    {
        return std::all_of(l.Toks.begin(), l.Toks.end(),
                           [](const Tok& t) { return !t.Letter || t.Is('F') || t.Is('N'); });
    }
    void Insert(std::size_t at, Line line)
    {
        Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    }
};

inline Program ParseProgram(std::string_view text, const Geometry& geo, const ProfileInfo& info)
{
    Program p;
    p.Geo = geo;
    p.Info = &info;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos)
            lf = text.size();
        std::string_view line = text.substr(start, lf - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        p.Lines.push_back(ParseLine(line));
        start = lf + 1;
    }
    return p;
}

// A line of words separated by blanks.
inline Line Words(std::initializer_list<Tok> words, bool danger = false)
{
    Line l;
    for (const Tok& w : words) {
        if (!l.Toks.empty())
            l.Toks.push_back(Text(" "));
        l.Toks.push_back(w);
    }
    l.Danger = danger;
    return l;
}

}  // namespace cylgen::test::differential
