// Proof against a real controller's interpreter: programs of the generator are run through the standalone
// G-code interpreter rs274 (Debian package linuxcnc-uspace, no realtime needed), and every traverse and feed
// it prints must be the move the toolpath model reads from the same program.
//
// How rs274 is run: `rs274 -g -i lathe.ini -t lathe.tbl -v lathe.var program.ngc canon.txt` with standard
// input from /dev/null. -g runs the whole file in batch mode; canonical calls go to canon.txt, one per line
// ("   12 N10    STRAIGHT_TRAVERSE(25.5000, 0.0000, 1.0000, ...)", X, Y, Z first, in the program's units and
// X as a radius); "executing", the first error and the text of the line it stopped at go to standard error;
// the exit status is 1 after an error. It stops at the first error. It reads no startup code from the INI.
// It needs no realtime and no running controller, but it keeps tool data in $HOME/.tool.mmap (see RunRs274).
#include "Toolpath.h"

#include "GCode.h"
#include "ListSink.h"
#include "Printers.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace cylgen {
namespace {

namespace fs = std::filesystem;
using test::TStringListSink;

#ifdef CYLGEN_RS274
constexpr const char* kRs274 = CYLGEN_RS274;
#else
constexpr const char* kRs274 = "/usr/bin/rs274";
#endif

// Every run is bounded: the interpreter gets this many seconds, then it is killed.
constexpr const char* kRunSeconds = "60";

constexpr double kTolerance = 1e-4;

class TempDir {
public:
    TempDir()
    {
        std::string tmpl = (fs::temp_directory_path() / "cylgen-rs274-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

void WriteFile(const fs::path& p, const std::string& text)
{
    std::ofstream f(p, std::ios::binary);
    f << text;
    if (!f)
        throw std::runtime_error("cannot write " + p.string());
}

std::string ReadFile(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// One traverse or feed as the interpreter printed it, with the feed rate in force.
struct CanonMove {
    bool Feed = false;
    double X = 0, Z = 0, FeedRate = 0;
};

struct RunResult {
    int Status = -1;
    std::vector<CanonMove> Moves;
    std::vector<std::string> Errors;  // standard error without the "executing" banner
};

// The numbers between the parentheses of "NAME(a, b, c, ...)".
std::vector<double> Args(const std::string& line, std::size_t open)
{
    std::vector<double> out;
    std::size_t p = open + 1;
    while (p < line.size()) {
        while (p < line.size() && (line[p] == ' ' || line[p] == ','))
            ++p;
        double v = 0;
        const auto r = std::from_chars(line.data() + p, line.data() + line.size(), v);
        if (r.ec != std::errc())
            break;
        out.push_back(v);
        p = static_cast<std::size_t>(r.ptr - line.data());
    }
    return out;
}

const char kIni[] = "# A small two-axis lathe for the standalone interpreter.\n"
                    "[EMC]\nMACHINE = cylgen test lathe\n"
                    "[DISPLAY]\nLATHE = 1\n"
                    "[KINS]\nKINEMATICS = trivkins coordinates=XZ\nJOINTS = 2\n"
                    "[TRAJ]\nCOORDINATES = X Z\nLINEAR_UNITS = mm\nANGULAR_UNITS = degree\n"
                    "[RS274NGC]\nPARAMETER_FILE = lathe.var\n"
                    "[EMCIO]\nTOOL_TABLE = lathe.tbl\n";
const char kToolTable[] = "T1 P1 X0 Z0 D0.4 I0 J0 Q3 ;turning tool\n";

RunResult RunRs274(const std::vector<std::string>& program)
{
    TempDir dir;
    const fs::path ini = dir.Path() / "lathe.ini", tbl = dir.Path() / "lathe.tbl", var = dir.Path() / "lathe.var",
                   ngc = dir.Path() / "program.ngc", canon = dir.Path() / "canon.txt",
                   err = dir.Path() / "stderr.txt";
    WriteFile(ini, kIni);
    WriteFile(tbl, kToolTable);
    WriteFile(var, "");
    std::string text;
    for (const auto& line : program)
        text += line + "\r\n";  // as File > Save As writes it
    WriteFile(ngc, text);

    const std::string args[] = {"timeout", "-k", "5", kRunSeconds, kRs274, "-g", "-i", ini.string(), "-t",
                                tbl.string(), "-v", var.string(), ngc.string(), canon.string()};
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The interpreter keeps its tool data in a memory-mapped $HOME/.tool.mmap, which it truncates at start:
    // two runs sharing one HOME crash each other (SIGBUS). Each run gets its own HOME, the temporary folder,
    // which also keeps the file out of the user's home.
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("HOME="))
            envText.emplace_back(*e);
    envText.push_back("HOME=" + dir.Path().string());
    std::vector<char*> envp;
    for (auto& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "timeout", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    RunResult r;
    if (rc != 0)
        throw std::runtime_error("cannot start timeout/rs274");
    int status = 0;
    waitpid(pid, &status, 0);
    r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

    std::istringstream errs(ReadFile(err));
    for (std::string line; std::getline(errs, line);) {
        if (line.starts_with("executing"))
            line.erase(0, 9);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            r.Errors.push_back(line);
    }
    std::istringstream out(ReadFile(canon));
    double feedRate = 0;
    for (std::string line; std::getline(out, line);) {
        std::size_t at;
        if ((at = line.find("SET_FEED_RATE(")) != std::string::npos) {
            const auto a = Args(line, line.find('(', at));
            if (!a.empty())
                feedRate = a[0];
            continue;
        }
        const bool traverse = (at = line.find("STRAIGHT_TRAVERSE(")) != std::string::npos;
        if (!traverse && (at = line.find("STRAIGHT_FEED(")) == std::string::npos)
            continue;
        const auto a = Args(line, line.find('(', at));
        if (a.size() < 3)
            throw std::runtime_error("unreadable canonical line: " + line);
        r.Moves.push_back(CanonMove{!traverse, a[0], a[2], feedRate});
    }
    return r;
}

// The interpreter's moves must be the model's moves, in order, up to the line it stopped at.
void ExpectSameMoves(const RunResult& r, const TToolpath& model, std::size_t stopLine)
{
    std::vector<const TMove*> expected;
    for (const auto& m : model.Moves)
        if (static_cast<std::size_t>(m.Line) < stopLine)
            expected.push_back(&m);
    ASSERT_EQ(r.Moves.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const TMove& m = *expected[i];
        const CanonMove& c = r.Moves[i];
        SCOPED_TRACE("move " + std::to_string(i) + ", program line " + std::to_string(m.Line + 1));
        EXPECT_EQ(c.Feed, m.Kind == TMoveKind::Feed);
        EXPECT_NEAR(c.X, m.To.X, kTolerance);
        EXPECT_NEAR(c.Z, m.To.Z, kTolerance);
        if (c.Feed) {
            EXPECT_NEAR(c.FeedRate, m.Feed, kTolerance);
        }
    }
}

bool Rs274Available()
{
    return access(kRs274, X_OK) == 0;
}

#define REQUIRE_RS274()                                                                                      \
    ASSERT_TRUE(Rs274Available()) << kRs274                                                                  \
                                  << " is missing: install the Debian package linuxcnc-uspace (make deps)"

enum class Shape { TurnChuck, TurnTail, BoreChuck, BoreTail };
enum class FeedCase { PerMinute, PerMinuteWithHeader, PerRevWithHeader };

struct MatrixCase {
    Shape Kind;
    bool Inches, Radius, Numbered, Footer;
    FeedCase FeedMode;
};

TGCodeInputs InputsFor(const MatrixCase& c)
{
    TGCodeInputs in;
    const bool bore = c.Kind == Shape::BoreChuck || c.Kind == Shape::BoreTail;
    const bool tail = c.Kind == Shape::TurnTail || c.Kind == Shape::BoreTail;
    if (c.Inches) {
        in.StartpointX = bore ? "0.8" : "2";
        in.EndpointX = bore ? "0.9" : "1.9";
        in.StartpointZ = tail ? "-1.2" : "0";
        in.EndpointZ = tail ? "0" : "-1.2";
        in.ClearanceX = in.ClearanceZ = "0.04";
        in.RoughingDOC = "0.02";
        in.FinishDOC = "0.002";
        in.Feedrate = c.FeedMode == FeedCase::PerRevWithHeader ? "0.006" : "4";
    } else {
        in.StartpointX = bore ? "20" : "50";
        in.EndpointX = bore ? "22" : "48";
        in.StartpointZ = tail ? "-30" : "0";
        in.EndpointZ = tail ? "0" : "-30";
        in.ClearanceX = in.ClearanceZ = "1";
        in.RoughingDOC = "0.5";
        in.FinishDOC = "0.05";
        in.Feedrate = c.FeedMode == FeedCase::PerRevWithHeader ? "0.15" : "120";
    }
    in.Units = c.Inches ? 1 : 0;
    in.MeasurementMode = c.Radius ? 1 : 0;
    in.FeedRateMode = c.FeedMode == FeedCase::PerRevWithHeader ? 1 : 0;
    in.NumberLines = c.Numbered;
    in.LineNumberIncrement = "5";
    if (c.FeedMode != FeedCase::PerMinute) {
        in.Header = {"g54", "", "m03 s800"};
        in.Waypoint = true;
        in.WaypointX = bore ? "0" : (c.Inches ? "3" : "70");
        in.WaypointZ = c.Inches ? "2" : "40";
    }
    if (c.Footer)
        in.Footer = {"m05", "m30"};
    return in;
}

std::string CaseName(const MatrixCase& c)
{
    static const char* const shapes[] = {"TurnChuck", "TurnTail", "BoreChuck", "BoreTail"};
    static const char* const feeds[] = {"G94", "G94Header", "G95Header"};
    return std::string(shapes[static_cast<int>(c.Kind)]) + (c.Inches ? "_Inch" : "_Mm") +
           (c.Radius ? "_Radius" : "_Diameter") + (c.Numbered ? "_Numbered" : "") + (c.Footer ? "_Footer" : "") +
           "_" + feeds[static_cast<int>(c.FeedMode)];
}

void PrintTo(const MatrixCase& c, std::ostream* os) { *os << CaseName(c); }

std::vector<MatrixCase> AllMatrixCases()
{
    std::vector<MatrixCase> out;
    for (Shape s : {Shape::TurnChuck, Shape::TurnTail, Shape::BoreChuck, Shape::BoreTail})
        for (bool inches : {false, true})
            for (bool radius : {false, true})
                for (bool numbered : {false, true})
                    for (bool footer : {false, true})
                        for (FeedCase f : {FeedCase::PerMinute, FeedCase::PerMinuteWithHeader, FeedCase::PerRevWithHeader})
                            out.push_back(MatrixCase{s, inches, radius, numbered, footer, f});
    return out;
}

class Rs274Matrix : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(Rs274Matrix, InterpreterMovesAreTheModelsMoves)
{
    REQUIRE_RS274();
    const MatrixCase& c = GetParam();
    TStringListSink sink;
    GenerateGCode(InputsFor(c), sink, U'.');
    const TToolpath model = ReadToolpath(sink.Lines, U'.');
    ASSERT_GT(model.Moves.size(), 10u);

    const RunResult r = RunRs274(sink.Lines);
    ExpectSameMoves(r, model, sink.Lines.size());
    if (c.Footer) {
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Errors, std::vector<std::string>{});
    } else {
        // Without an M2/M30 in the footer the program has no end: the interpreter runs every move, then
        // refuses the file's end.
        EXPECT_EQ(r.Status, 1);
        ASSERT_FALSE(r.Errors.empty());
        EXPECT_EQ(r.Errors[0], "File ended with no percent sign or program end");
    }
}

INSTANTIATE_TEST_SUITE_P(Generated, Rs274Matrix, ::testing::ValuesIn(AllMatrixCases()),
                         [](const auto& info) { return CaseName(info.param); });

// Programs the interpreter refuses by design of the program's rules, and where it stops.
struct RefusedCase {
    const char* Name;
    void (*Change)(TGCodeInputs&);
    DecimalSeparator Sep;
    const char* Message;
    const char* StopLineStart;  // the first program line that starts with this text is where it stops
};

const RefusedCase kRefusedCases[] = {
    {"BlockNumberWrappedNegative",
     [](TGCodeInputs& in) {
         in.NumberLines = true;
         in.LineNumberIncrement = "2147483647";
     },
     U'.', "Bad format unsigned integer", "N-2 "},
    {"NegativeFeed", [](TGCodeInputs& in) { in.Feedrate = "-2"; }, U'.', "Negative f word used", "F-2"},
    {"FeedPerRevolutionWithoutSpindleSpeed", [](TGCodeInputs& in) { in.FeedRateMode = 1; }, U'.',
     "Cannot feed with zero spindle speed in feed per rev mode", "G01 "},
    {"ZeroFeed", [](TGCodeInputs& in) { in.Feedrate = "0"; }, U'.', "Cannot do g1 with zero feed rate", "G01 "},
    {"DecimalComma", [](TGCodeInputs&) {}, U',', "Bad character ',' used", "G00 "},
    {"ExponentFormOfHugeValues",
     [](TGCodeInputs& in) {
         in.StartpointX = "1e18";
         in.EndpointX = "1e18";
     },
     U'.', "E word with no G70, G76, M66, M67 or M68 to use it", "G00 "},
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.Name << " with " << SeparatorText(c.Sep) << ": \"" << c.Message << "\" at the line starting \""
        << c.StopLineStart << "\"";
}

class Rs274Refused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Rs274Refused, InterpreterStopsWhereExpected)
{
    REQUIRE_RS274();
    const RefusedCase& c = GetParam();
    TGCodeInputs in;
    in.StartpointX = "50";
    in.EndpointX = "48";
    in.EndpointZ = "-30";
    in.Feedrate = "100";
    in.Footer = {"m30"};
    c.Change(in);
    TStringListSink sink;
    GenerateGCode(in, sink, c.Sep);
    std::size_t stop = 0;
    while (stop < sink.Lines.size() && !sink.Lines[stop].starts_with(c.StopLineStart))
        ++stop;
    ASSERT_LT(stop, sink.Lines.size()) << "no line starts with " << c.StopLineStart;

    const RunResult r = RunRs274(sink.Lines);
    EXPECT_EQ(r.Status, 1);
    ASSERT_EQ(r.Errors.size(), 2u);
    EXPECT_EQ(r.Errors[0], c.Message);
    EXPECT_EQ(r.Errors[1], sink.Lines[stop]);
    ExpectSameMoves(r, ReadToolpath(sink.Lines, c.Sep), stop);
}

INSTANTIATE_TEST_SUITE_P(Generated, Rs274Refused, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Rs274, LargeProgramMatches)
{
    REQUIRE_RS274();
    TGCodeInputs in;
    in.StartpointX = "100";
    in.EndpointX = "0";
    in.EndpointZ = "-80";
    in.RoughingDOC = "0.01";
    in.Feedrate = "300";
    in.NumberLines = true;
    in.Footer = {"m30"};
    TStringListSink sink;
    GenerateGCode(in, sink, U'.');
    const TToolpath model = ReadToolpath(sink.Lines, U'.');
    ASSERT_GT(model.Moves.size(), 39000u);
    const RunResult r = RunRs274(sink.Lines);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Errors, std::vector<std::string>{});
    ExpectSameMoves(r, model, sink.Lines.size());
}

} // namespace
} // namespace cylgen
