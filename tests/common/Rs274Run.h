// Runs the standalone G-code interpreter rs274 (Debian package linuxcnc-uspace, no realtime needed) on a
// program, for the tests that prove programs against a real controller's interpreter.
//
// How rs274 is run: `rs274 -g -i lathe.ini -t lathe.tbl -v lathe.var program.ngc canon.txt` with standard
// input from /dev/null. -g runs the whole file in batch mode; canonical calls go to canon.txt, one per line
// ("   12 N10    STRAIGHT_TRAVERSE(25.5000, 0.0000, 1.0000, ...)", X, Y, Z first, in the program's units and
// X as a radius); "executing", the first error and the text of the line it stopped at go to standard error;
// the exit status is 1 after an error. It stops at the first error. It reads no startup code from the INI.
// It needs no realtime and no running controller, but it keeps tool data in $HOME/.tool.mmap (see RunRs274).
//
// What its coordinates are: the X and Z of STRAIGHT_TRAVERSE and STRAIGHT_FEED are in the coordinate system in
// force (G54..G59.3 and the G92/G52 offset not added), in the units in force (USE_LENGTH_UNITS), X as a radius.
// The offsets come as calls of their own when they change, SET_G5X_OFFSET(index, x, y, z, ...) and
// SET_G92_OFFSET(x, y, z, ...), printed in the units in force then: a point's machine coordinates are its
// printed ones plus both offsets. The parameter file holds its values in inches whatever the INI says (the
// standalone interpreter's machine units): 5161/5163 (G28's home, X a radius) of 12 make G28 go to 304.8 mm.
#pragma once

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace cylgen::test {

namespace rs274fs = std::filesystem;

#ifdef CYLGEN_RS274
inline constexpr const char* kRs274 = CYLGEN_RS274;
#else
inline constexpr const char* kRs274 = "/usr/bin/rs274";
#endif

// Every run is bounded: the interpreter gets this many seconds, then it is killed.
inline constexpr int kRunSeconds = 60;

class Rs274Dir {
public:
    Rs274Dir()
    {
        std::string tmpl = (rs274fs::temp_directory_path() / "cylgen-rs274-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~Rs274Dir()
    {
        std::error_code ec;
        rs274fs::remove_all(path_, ec);
    }
    const rs274fs::path& Path() const { return path_; }

private:
    rs274fs::path path_;
};

inline void WriteFile(const rs274fs::path& p, const std::string& text)
{
    std::ofstream f(p, std::ios::binary);
    f << text;
    if (!f)
        throw std::runtime_error("cannot write " + p.string());
}

inline std::string ReadFile(const rs274fs::path& p)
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
    // The G5x and G92 offsets in force, added together, in the units of X and Z: X + OffsetX is the machine's.
    double OffsetX = 0, OffsetZ = 0;
    bool Inches = false;         // the units in force: X, Z, their offsets and the feed rate are in inches
    bool PerRevolution = false;  // the feed rate is per revolution (G95)
    std::string Block;           // the line's N word as printed ("N130"), empty when it has none
};

struct RunResult {
    int Status = -1;
    std::vector<CanonMove> Moves;
    std::vector<std::string> Errors;  // standard error without the "executing" banner
    std::string Canon;                // every canonical call, as printed
    // Canonical calls that move the tool other than in a straight line (ARC_FEED, STRAIGHT_PROBE, ...) or turn
    // the coordinate system (SET_XY_ROTATION other than 0): the moves above do not tell the whole path then.
    std::vector<std::string> Unfollowed;
};

// The numbers between the parentheses of "NAME(a, b, c, ...)".
inline std::vector<double> Args(const std::string& line, std::size_t open)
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

inline const char kIni[] = "# A small two-axis lathe for the standalone interpreter.\n"
                           "[EMC]\nMACHINE = cylgen test lathe\n"
                           "[DISPLAY]\nLATHE = 1\n"
                           "[KINS]\nKINEMATICS = trivkins coordinates=XZ\nJOINTS = 2\n"
                           "[TRAJ]\nCOORDINATES = X Z\nLINEAR_UNITS = mm\nANGULAR_UNITS = degree\n"
                           "[RS274NGC]\nPARAMETER_FILE = lathe.var\n"
                           "[EMCIO]\nTOOL_TABLE = lathe.tbl\n";
// Tools 1 to 8, as the seeded machine set-ups call them, without offsets: the programmed point is the tip.
inline const char kToolTable[] = "T1 P1 X0 Z0 D0.4 I0 J0 Q3 ;turning tool\n"
                                 "T2 P2 X0 Z0 D0.4 I0 J0 Q3\nT3 P3 X0 Z0 D0.4 I0 J0 Q3\nT4 P4 X0 Z0 D0.4 I0 J0 Q3\n"
                                 "T5 P5 X0 Z0 D0.4 I0 J0 Q3\nT6 P6 X0 Z0 D0.4 I0 J0 Q3\nT7 P7 X0 Z0 D0.4 I0 J0 Q3\n"
                                 "T8 P8 X0 Z0 D0.4 I0 J0 Q3\n";

// One run of the interpreter on a program text as it stands, line ends included: started by the
// constructor, so that several runs can go side by side, and collected by Finish. `parameters` is the text of
// the parameter file ("5161 12.0" lines; empty: every parameter 0).
class Rs274Job {
public:
    explicit Rs274Job(const std::string& text, const std::string& parameters = "")
    {
        const rs274fs::path ini = Dir("lathe.ini"), tbl = Dir("lathe.tbl"), var = Dir("lathe.var"),
                            ngc = Dir("program.ngc"), err = Dir("stderr.txt");
        WriteFile(ini, kIni);
        WriteFile(tbl, kToolTable);
        WriteFile(var, parameters);
        WriteFile(ngc, text);

        const std::string args[] = {kRs274,       "-g", "-i",         ini.string(), "-t",
                                    tbl.string(), "-v", var.string(), ngc.string(), Dir("canon.txt").string()};
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);

        // The interpreter keeps its tool data in a memory-mapped $HOME/.tool.mmap, which it truncates at start:
        // two runs sharing one HOME crash each other (SIGBUS). Each run gets its own HOME, the temporary
        // folder, which also keeps the file out of the user's home.
        std::vector<std::string> envText;
        for (char** e = environ; *e; ++e)
            if (!std::string_view(*e).starts_with("HOME="))
                envText.emplace_back(*e);
        envText.push_back("HOME=" + dir_.Path().string());
        std::vector<char*> envp;
        for (auto& e : envText)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int rc = posix_spawn(&pid_, kRs274, &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            throw std::runtime_error(std::string("cannot start ") + kRs274);
        started_ = std::chrono::steady_clock::now();
    }
    Rs274Job(const Rs274Job&) = delete;
    Rs274Job& operator=(const Rs274Job&) = delete;
    ~Rs274Job()
    {
        if (pid_ > 0)
            Wait();
    }

    RunResult Finish()
    {
        RunResult r;
        const int status = Wait();
        r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

        std::istringstream errs(ReadFile(Dir("stderr.txt")));
        for (std::string line; std::getline(errs, line);) {
            if (line.starts_with("executing"))
                line.erase(0, 9);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty())
                r.Errors.push_back(line);
        }
        r.Canon = ReadFile(Dir("canon.txt"));
        std::istringstream out(r.Canon);
        double feedRate = 0;  // in millimetres
        bool inches = false, perRevolution = false;
        // The offsets in millimetres, so that a change of units in between does not matter.
        double g5xX = 0, g5xZ = 0, g92X = 0, g92Z = 0;
        for (std::string line; std::getline(out, line);) {
            const double mm = inches ? 25.4 : 1.0;
            std::size_t at;
            const auto args = [&] { return Args(line, line.find('(', at)); };
            if ((at = line.find("SET_FEED_RATE(")) != std::string::npos) {
                // The machine keeps the feed as set: a change of units afterwards does not change it.
                const auto a = args();
                if (!a.empty())
                    feedRate = a[0] * mm;
                continue;
            }
            if ((at = line.find("SET_FEED_MODE(")) != std::string::npos) {
                const auto a = args();
                if (a.size() >= 2)
                    perRevolution = a[1] == 1;
                continue;
            }
            if ((at = line.find("USE_LENGTH_UNITS(")) != std::string::npos) {
                inches = line.find("CANON_UNITS_INCHES", at) != std::string::npos;
                continue;
            }
            if ((at = line.find("SET_G5X_OFFSET(")) != std::string::npos) {
                const auto a = args();
                if (a.size() < 4)
                    throw std::runtime_error("unreadable canonical line: " + line);
                g5xX = a[1] * mm;
                g5xZ = a[3] * mm;
                continue;
            }
            if ((at = line.find("SET_G92_OFFSET(")) != std::string::npos) {
                const auto a = args();
                if (a.size() < 3)
                    throw std::runtime_error("unreadable canonical line: " + line);
                g92X = a[0] * mm;
                g92Z = a[2] * mm;
                continue;
            }
            if ((at = line.find("SET_XY_ROTATION(")) != std::string::npos) {
                const auto a = args();
                if (a.empty() || a[0] != 0)
                    r.Unfollowed.push_back(line);
                continue;
            }
            for (const char* call : {"ARC_FEED(", "STRAIGHT_PROBE(", "RIGID_TAP(", "NURBS_FEED(", "SPLINE_FEED("})
                if (line.find(call) != std::string::npos)
                    r.Unfollowed.push_back(line);
            const bool traverse = (at = line.find("STRAIGHT_TRAVERSE(")) != std::string::npos;
            if (!traverse && (at = line.find("STRAIGHT_FEED(")) == std::string::npos)
                continue;
            const auto a = args();
            if (a.size() < 3)
                throw std::runtime_error("unreadable canonical line: " + line);
            CanonMove m;
            m.Feed = !traverse;
            m.X = a[0];
            m.Z = a[2];
            m.FeedRate = feedRate / mm;
            m.OffsetX = (g5xX + g92X) / mm;
            m.OffsetZ = (g5xZ + g92Z) / mm;
            m.Inches = inches;
            m.PerRevolution = perRevolution;
            // "   12 N130   STRAIGHT_FEED(...)", "   12 N..... STRAIGHT_FEED(...)" without one.
            std::istringstream fields(line.substr(0, at));
            std::string sequence, block;
            fields >> sequence >> block;
            if (block.starts_with('N') && block != "N.....")
                m.Block = block;
            r.Moves.push_back(m);
        }
        return r;
    }

private:
    rs274fs::path Dir(const char* name) const { return dir_.Path() / name; }

    // The run's wait status; killed once it has had its time. Waited for in short steps at first: most runs take
    // a tenth of a second.
    int Wait()
    {
        int status = 0;
        auto step = std::chrono::microseconds(500);
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() - started_ > std::chrono::seconds(kRunSeconds)) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(step);
            step = std::min(step * 2, std::chrono::microseconds(10000));
        }
        pid_ = 0;
        return status;
    }

    Rs274Dir dir_;
    pid_t pid_ = 0;
    std::chrono::steady_clock::time_point started_;
};

// Runs the program text as it stands, line ends included.
inline RunResult RunRs274Text(const std::string& text)
{
    return Rs274Job(text).Finish();
}

// Runs the program's lines, each followed by CR LF as File > Save As writes them.
inline RunResult RunRs274(const std::vector<std::string>& program)
{
    std::string text;
    for (const auto& line : program)
        text += line + "\r\n";
    return RunRs274Text(text);
}

// A comma after a digit: a number written with a decimal comma, which the interpreter refuses.
inline bool HasDecimalComma(std::string_view text)
{
    for (std::size_t i = 1; i < text.size(); ++i)
        if (text[i] == ',' && text[i - 1] >= '0' && text[i - 1] <= '9')
            return true;
    return false;
}

inline bool Rs274Available()
{
    return access(kRs274, X_OK) == 0;
}

}  // namespace cylgen::test
