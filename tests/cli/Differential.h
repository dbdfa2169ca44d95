// The differential proof of cylgen's check against LinuxCNC's interpreter rs274: the engine that the test
// (DifferentialTest.cpp, a seeded few hundred programs) and the long run (DifferentialRun.cpp, `make
// fuzz-differential`) share.
//
// For each program: a job of the kinds cylgen writes (turning and boring, towards the chuck and the tailstock,
// mm and inch, diameter and radius, block numbers, way point, header and footer lines) for one controller, its
// program written by cylgen-cli itself, one dangerous change or none (DifferentialForms.h), and one form or
// several; then
//   - rs274 runs it (a Fanuc program through the back-translation of tests/common/FanucToLinuxCnc.h) with a
//     parameter file that puts the G28/G30 home beyond the stock at +X +Z and gives G55..G59.3 offsets of
//     their own (LatheParameters);
//     its moves are judged by the test's own material model (Rs274Verdict.h);
//   - cylgen-cli --controller NAME --check-file PROGRAM judges the same text as a new user's road runs it: a
//     copy of the executable in a fresh folder, an empty HOME, no settings file, so that the job comes from the
//     program's opening comments.
// A program rs274's own moves make dangerous must not be called clean (exit status 0): that is a miss.
//
// cylgen-cli is the one built beside the tests, or the one the environment variable CYLGEN_CLI names (another
// build, checked read-only).
#pragma once

#include "tests/cli/DifferentialForms.h"
#include "tests/cli/FreshCli.h"
#include "tests/cli/Rs274Verdict.h"
#include "tests/common/ChildOutput.h"
#include "tests/common/FanucToLinuxCnc.h"
#include "tests/common/Rs274Run.h"
#include "tests/common/TempDir.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace cylgen::test::differential {

// The machine's parameters, in the standalone interpreter's inches: G28's home (5161, 5163) and G30's (5181,
// 5183) at X 12 (a radius) and Z 12, beyond every stock at +X +Z as a lathe's home is; G55 to G59.3 (5241 ...
// 5381: X, and Z two further) and the G92 offset kept for G92.3 (5211, 5213) 0.05 in (1.27 mm) deeper into the
// job's stock on both axes (towards the axis and the shoulder when turning towards the chuck), offsets only the
// machine knows: a switch to one of them makes the later cuts go wrong. G54 and the G92 offset in force are 0.
inline std::string LatheParameters(const JobStock& job)
{
    char x[32], z[32];
    std::snprintf(x, sizeof x, " %.2f\n", job.Boring ? 0.05 : -0.05);
    std::snprintf(z, sizeof z, " %.2f\n", job.TowardsTailstock ? 0.05 : -0.05);
    std::string text = "5161 12.0\n5163 12.0\n5181 11.0\n5183 12.0\n5211" + std::string(x) + "5213" + z;
    for (int p = 2; p <= 9; ++p)
        text += std::to_string(5201 + 20 * p) + x + std::to_string(5203 + 20 * p) + z;
    return text;
}

// ---------------------------------------------------------------------------------------------------------------
// Jobs.

struct Job {
    bool Inches = false, Diameter = true, PerRev = false, Boring = false, Tail = false;
    bool Numbered = false, Waypoint = false;
    std::string StartX, EndX, StartZ, EndZ, ClearX, ClearZ, Rough, Finish, Feed, Increment, WayX, WayZ;
    std::vector<std::string> Header, Footer;

    std::vector<std::string> SetArgs() const
    {
        std::vector<std::pair<std::string, std::string>> keys = {
            {"NumberLines", Numbered ? "1" : "0"},
            {"LineNumberIncrement", Increment},
            {"Units", Inches ? "1" : "0"},
            {"MeasurementMode", Diameter ? "0" : "1"},
            {"FeedRateMode", PerRev ? "1" : "0"},
            {"Waypoint", Waypoint ? "1" : "0"},
            {"WaypointX", WayX},
            {"WaypointZ", WayZ},
            {"StartpointX", StartX},
            {"StartpointZ", StartZ},
            {"EndpointX", EndX},
            {"EndpointZ", EndZ},
            {"ClearanceX", ClearX},
            {"ClearanceZ", ClearZ},
            {"Feedrate", Feed},
            {"RoughingDOC", Rough},
            {"FinishDOC", Finish},
            {"NumberofHeaderLines", std::to_string(Header.size())},
            {"NumberofFooterLines", std::to_string(Footer.size())},
        };
        for (std::size_t k = 0; k < Header.size(); ++k)
            keys.emplace_back("HeaderLine" + std::to_string(k), Header[k]);
        for (std::size_t k = 0; k < Footer.size(); ++k)
            keys.emplace_back("FooterLine" + std::to_string(k), Footer[k]);
        std::vector<std::string> args;
        for (const auto& [key, value] : keys) {
            args.emplace_back("--set");
            args.push_back(key + "=" + value);
        }
        return args;
    }
    JobStock Stock() const
    {
        return StockOfJob(std::strtod(StartX.c_str(), nullptr), std::strtod(StartZ.c_str(), nullptr),
                          std::strtod(EndX.c_str(), nullptr), std::strtod(EndZ.c_str(), nullptr), Diameter, Inches);
    }
    Geometry Geo(const ProfileInfo& info) const
    {
        const JobStock s = Stock();
        Geometry g;
        g.D = Diameter ? 2 : 1;
        g.Dec = info.Fanuc && !Inches ? 3 : 4;
        g.Sigma = s.Boring ? -1 : 1;
        g.Chuckward = !s.TowardsTailstock;
        g.Inches = Inches;
        g.StartR = s.StartR;
        g.EndR = s.EndR;
        g.StartZ = s.StartZ;
        g.EndZ = s.EndZ;
        return g;
    }
    std::string Describe() const
    {
        return std::string(Boring ? "boring" : "turning") + (Tail ? " towards the tailstock" : " towards the chuck") +
               (Inches ? ", inch" : ", mm") + (Diameter ? ", diameter" : ", radius") +
               (PerRev ? ", per revolution" : ", per minute") + (Numbered ? ", numbered" : "") +
               (Waypoint ? ", way point" : "") + "; start X" + StartX + " Z" + StartZ + ", end X" + EndX + " Z" + EndZ;
    }
};

// What a plan asks of its job beyond the controller's own limits.
struct JobNeeds {
    bool PerRev = false;     // a feed-per-revolution job (the feed change needs one)
    bool Chuckward = false;  // a cut towards the chuck (a return home is clear of the stock on both legs)
    bool Inches = false;     // an inch job
};

// A number as a user types it: up to five decimals, as many as it needs not to read as zero.
inline std::string Typed(Dice& d, double v)
{
    int decimals = static_cast<int>(d.Below(6));
    char buf[64];
    do
        std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    while (v != 0 && std::strtod(buf, nullptr) == 0 && ++decimals <= 5);
    return buf;
}

inline Job MakeJob(Dice& d, const ProfileInfo& info, JobNeeds needs)
{
    Job j;
    j.Inches = needs.Inches || d.Chance(25);
    j.Diameter = info.RadiusOnly ? false : info.Fanuc ? true : d.Chance(70);
    j.PerRev = info.PerMinuteOnly ? false : needs.PerRev || d.Chance(50);
    j.Boring = d.Chance(33);
    j.Tail = needs.Chuckward ? false : d.Chance(33);
    const double sc = j.Inches ? 1 / 25.4 : 1.0;
    const double startX = d.Uniform(10, 120) * sc, depth = d.Uniform(0.3, 6) * sc, length = d.Uniform(1, 60) * sc;
    j.StartX = Typed(d, startX);
    j.EndX = Typed(d, j.Boring ? startX + depth : startX - depth);
    j.StartZ = Typed(d, j.Tail ? -length : 0);
    j.EndZ = Typed(d, j.Tail ? 0 : -length);
    j.ClearX = Typed(d, d.Uniform(0.3, 3) * sc);
    const double clearZ = d.Uniform(0.3, 3);
    j.ClearZ = Typed(d, clearZ * sc);
    j.Rough = Typed(d, d.Uniform(0.3, 2) * sc);
    // Where exactly one of boring and towards the tailstock holds, cylgen's retract after a roughing feed goes
    // back from the end Z by the Z clearance less the finishing allowance, past the feed's end when the
    // allowance is more than half the clearance: a rapid into the allowance that cylgen's own check flags. The
    // programs here are kept clear of it, so that a program without a change is a sound one.
    const double finishMost = j.Boring != j.Tail ? std::min(0.3, (clearZ - 0.1) / 2) : 0.3;
    j.Finish = Typed(d, d.Uniform(0, finishMost) * sc);
    j.Feed = Typed(d, j.PerRev ? d.Uniform(0.04, 0.4) * sc : d.Uniform(20, 400) * sc);
    j.Numbered = d.Chance(50);
    j.Increment = std::to_string(1 + d.Below(10));
    j.Waypoint = d.Chance(30);
    j.WayX = Typed(d, j.Boring ? 0 : startX + d.Uniform(5, 20) * sc);
    j.WayZ = Typed(d, d.Uniform(5, 40) * sc);
    if (info.Fanuc)
        j.Header = {"T0101", "G97 S800 M3"};
    else if (info.Id == Profile::LinuxCnc && d.Chance(50))
        j.Header = {"T1 M6", "S800 M3"};
    else
        j.Header = {"S800 M3"};
    j.Footer = {"M5", "M30"};
    return j;
}

// ---------------------------------------------------------------------------------------------------------------
// Plans: which controller, which forms, which change.

struct Plan {
    Profile P = Profile::LinuxCnc;
    std::vector<Form> Forms;
    Change C = Change::None;
    std::uint64_t Seed = 0;
    std::size_t Index = 0;

    std::string FormText() const
    {
        std::string s;
        for (const Form f : Forms)
            s += (s.empty() ? "" : " + ") + std::string(FormName(f, P));
        return s.empty() ? "plain" : s;
    }
    JobNeeds Needs() const
    {
        JobNeeds n;
        n.PerRev = C == Change::FeedRate || C == Change::FeedOnUnitsLine;
        n.Inches = C == Change::FeedOnUnitsLine;
        for (const Form f : Forms)
            n.Chuckward = n.Chuckward || f == Form::Return28 || f == Form::Return30;
        return n;
    }
};

// The test's plans: for every controller and every form it reads, `dangerous` programs with a change (the
// controller's changes in turn, those that go with the form) and `safe` ones without.
inline std::vector<Plan> EveryFormPlans(std::uint64_t seed, std::size_t dangerous, std::size_t safe)
{
    std::vector<Plan> plans;
    std::size_t pair = 0;
    for (const ProfileInfo& info : Profiles()) {
        for (const Form f : info.Forms) {
            std::vector<Change> changes;
            for (const Change c : info.Changes)
                if (Compatible(c, f))
                    changes.push_back(c);
            for (std::size_t k = 0; k < dangerous + safe; ++k) {
                Plan p;
                p.P = info.Id;
                if (f != Form::Plain)
                    p.Forms = {f};
                p.C = k < dangerous ? changes[(pair * dangerous + k) % changes.size()] : Change::None;
                p.Seed = seed;
                p.Index = plans.size();
                plans.push_back(p);
            }
            ++pair;
        }
    }
    return plans;
}

// The long run's plans: forms combined, each program its own choice.
inline Plan CombinedPlan(std::uint64_t seed, std::size_t index)
{
    Dice d(seed * 0x9E3779B97F4A7C15ULL + index * 7919 + 1);
    Plan p;
    p.Seed = seed;
    p.Index = index;
    const ProfileInfo& info = Profiles()[d.Below(Profiles().size())];
    p.P = info.Id;
    const auto has = [&](Form f) { return std::find(info.Forms.begin(), info.Forms.end(), f) != info.Forms.end(); };
    std::vector<Form> placing;
    for (const Form f : {Form::Incremental, Form::ShiftG92, Form::ShiftG52, Form::ShiftG10, Form::Return28,
                         Form::Return30, Form::Machine53})
        if (has(f))
            placing.push_back(f);
    if (d.Chance(70))
        p.Forms.push_back(d.Pick(placing));
    for (const Form f : {Form::Machine53, Form::Incremental, Form::UnitsSwitch, Form::ModeSwitch})
        if (has(f) && d.Chance(20) && std::find(p.Forms.begin(), p.Forms.end(), f) == p.Forms.end())
            p.Forms.push_back(f);
    for (const Form f : {Form::Expressions, Form::Parameters, Form::Subroutine, Form::ProgramNumber, Form::Modal,
                         Form::AxisOmitted, Form::ToolCall, Form::StatedG54, Form::Percent})
        if (has(f) && d.Chance(25))
            p.Forms.push_back(f);
    for (const Form f :
         {Form::Blanks, Form::Case, Form::CommentCodes, Form::NumberForms, Form::BlockDelete, Form::LineEnds})
        if (has(f) && d.Chance(35))
            p.Forms.push_back(f);
    if (d.Chance(80)) {
        std::vector<Change> changes;
        for (const Change c : info.Changes)
            if (std::all_of(p.Forms.begin(), p.Forms.end(), [&](Form f) { return Compatible(c, f); }))
                changes.push_back(c);
        p.C = d.Pick(changes);
    }
    return p;
}

// ---------------------------------------------------------------------------------------------------------------
// Running cylgen-cli and rs274.

struct ChildRun {
    int Exit = -1;
    std::string Out, Err;
};

// Runs a program with `folder` as its working folder and `home` as HOME (the rest of the environment kept, no
// XDG_CONFIG_HOME), standard input from /dev/null; killed after two minutes.
inline ChildRun RunIn(const std::vector<std::string>& command, const std::filesystem::path& folder,
                      const std::filesystem::path& home)
{
    std::vector<std::string> args;
    for (const std::string& word : Emulator())
        args.push_back(word);
    args.insert(args.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        const std::string_view v(*e);
        if (!v.starts_with("HOME=") && !v.starts_with("XDG_CONFIG_HOME="))
            envText.emplace_back(v);
    }
    envText.push_back("HOME=" + home.string());
    std::vector<char*> envp;
    for (auto& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string out = (folder / "stdout.txt").string(), err = (folder / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args.front().c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + command.front());
    // Waited for in short steps at first: most runs take a few milliseconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int status = 0;
    auto step = std::chrono::microseconds(200);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            status = -1;
            break;
        }
        std::this_thread::sleep_for(step);
        step = std::min(step * 2, std::chrono::microseconds(10000));
    }
    ChildRun r;
    r.Exit = status == -1 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.Out = ReadFile(out);
    r.Err = ReadFile(err);
    return r;
}

struct Outcome {
    Plan P;
    std::string JobText;
    std::string Program;       // as cylgen-cli checks it
    std::string Rs274Program;  // as rs274 runs it
    std::string ChangeLines;   // the lines holding the change, as written
    JobStock Stock;
    int Rs274Status = -1;
    std::string Rs274Error;
    bool Unfollowed = false;  // rs274 moved the tool other than in straight lines
    Rs274Verdict Verdict;
    ChildRun Check;
    std::string Failure;  // what went wrong in the test itself: the program could not be written, ...

    bool Refused() const { return Failure.empty() && (Rs274Status != 0 || Unfollowed); }
    bool Dangerous() const { return Failure.empty() && !Refused() && Verdict.Dangerous; }
    bool Miss() const { return Dangerous() && Check.Exit == 0; }
    bool Safe() const { return Failure.empty() && !Refused() && !Verdict.Dangerous; }
    bool FalseAlarm() const { return Safe() && P.C == Change::None && Check.Exit != 0; }

    std::string Describe(bool withProgram) const
    {
        const ProfileInfo& info = InfoOf(P.P);
        std::ostringstream s;
        s << info.Name << ", " << P.FormText() << ", change: " << ChangeName(P.C, P.P) << " (program " << P.Index
          << ", seed " << P.Seed << ")\n";
        s << "  job: " << JobText << "\n";
        if (!ChangeLines.empty())
            s << "  changed: " << ChangeLines << "\n";
        if (!Failure.empty()) {
            s << "  test failure: " << Failure << "\n";
        } else if (Refused()) {
            s << "  rs274 refuses it: " << (Unfollowed ? "moves that are no straight lines" : Rs274Error) << "\n";
        } else {
            s << "  rs274: " << Verdict.Describe(Stock.Inches) << "\n";
        }
        s << "  cylgen-cli --controller " << info.Name << " --check-file: exit " << Check.Exit;
        const std::string said = Check.Err + Check.Out;
        s << (said.empty() ? ", nothing said\n" : ", saying:\n");
        std::istringstream lines(said);
        for (std::string line; std::getline(lines, line);)
            s << "    " << line << "\n";
        if (withProgram) {
            s << "  program:\n";
            std::istringstream text(Program);
            for (std::string line; std::getline(text, line);) {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                s << "    " << line << "\n";
            }
            if (info.Fanuc) {
                s << "  as rs274 ran it:\n";
                std::istringstream back(Rs274Program);
                for (std::string line; std::getline(back, line);) {
                    if (!line.empty() && line.back() == '\r')
                        line.pop_back();
                    s << "    " << line << "\n";
                }
            }
        }
        return s.str();
    }
};

// A fresh place to run cylgen-cli as a new user: its own copy of the executable in a folder of its own (no
// Data.ini beside it), and an empty HOME for each worker.
class Workshop {
public:
    explicit Workshop(std::size_t workers)
    {
        std::filesystem::create_directory(dir_.path() / "bin");
        cli_ = CopyCliInto(dir_.path() / "bin");
        for (std::size_t k = 0; k < workers; ++k) {
            const auto w = dir_.path() / ("worker" + std::to_string(k));
            std::filesystem::create_directories(w / "home");
            std::filesystem::create_directories(w / "work");
        }
    }
    const std::string& Cli() const { return cli_; }
    std::filesystem::path Home(std::size_t worker) const
    {
        return dir_.path() / ("worker" + std::to_string(worker)) / "home";
    }
    std::filesystem::path Work(std::size_t worker) const
    {
        return dir_.path() / ("worker" + std::to_string(worker)) / "work";
    }

private:
    TempDir dir_;
    std::string cli_;
};

// Writes, changes, forms, runs and judges one program.
inline Outcome RunPlan(const Plan& plan, const Workshop& shop, std::size_t worker)
{
    Outcome o;
    o.P = plan;
    const ProfileInfo& info = InfoOf(plan.P);
    try {
        Dice d(plan.Seed * 0x2545F4914F6CDD1DULL + plan.Index * 104729 + 17);
        const Job job = MakeJob(d, info, plan.Needs());
        o.JobText = job.Describe();
        o.Stock = job.Stock();
        std::vector<std::string> write = {shop.Cli(), "--controller", info.Name, "--decimal-separator", "."};
        const std::vector<std::string> sets = job.SetArgs();
        write.insert(write.end(), sets.begin(), sets.end());
        const ChildRun written = RunIn(write, shop.Work(worker), shop.Home(worker));
        if (written.Exit != 0) {
            o.Failure =
                "cylgen-cli did not write the program (exit " + std::to_string(written.Exit) + "): " + written.Err;
            return o;
        }
        Program p = ParseProgram(written.Out, job.Geo(info), info);
        if (!ApplyChange(p, plan.C, d)) {
            o.Failure = "the program has no place for the change";
            return o;
        }
        ApplyForms(p, plan.Forms, d);
        o.Program = p.Text();
        for (std::size_t i = 0; i < p.Lines.size(); ++i)
            if (p.Lines[i].Danger)
                o.ChangeLines += (o.ChangeLines.empty() ? "" : "; ") + std::string("line ") + std::to_string(i + 1) +
                                 " \"" + p.Lines[i].Text() + "\"";
        o.Rs274Program = info.Fanuc ? FanucToLinuxCnc(o.Program) : o.Program;

        const RunResult run = Rs274Job(o.Rs274Program, LatheParameters(o.Stock)).Finish();
        o.Rs274Status = run.Status;
        if (!run.Errors.empty())
            o.Rs274Error = run.Errors[0] + (run.Errors.size() > 1 ? " (at \"" + run.Errors[1] + "\")" : "");
        o.Unfollowed = !run.Unfollowed.empty();
        if (run.Status == 0 && !o.Unfollowed)
            o.Verdict = JudgeRs274Moves(run.Moves, o.Stock);

        const auto file = shop.Work(worker) / "program.nc";
        WriteFile(file, o.Program);
        o.Check = RunIn({shop.Cli(), "--controller", info.Name, "--check-file", file.string()}, shop.Work(worker),
                        shop.Home(worker));
    } catch (const std::exception& e) {
        o.Failure = e.what();
    }
    return o;
}

// Runs the plans `workers` at a time; the outcomes in the plans' order.
inline std::vector<Outcome> RunPlans(const std::vector<Plan>& plans, std::size_t workers,
                                     const std::function<void(const Outcome&)>& done = {})
{
    Workshop shop(workers);
    std::vector<Outcome> outcomes(plans.size());
    std::atomic<std::size_t> next{0};
    std::mutex report;
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < workers; ++w)
        threads.emplace_back([&, w] {
            for (std::size_t i; (i = next++) < plans.size();) {
                outcomes[i] = RunPlan(plans[i], shop, w);
                if (done) {
                    const std::lock_guard<std::mutex> lock(report);
                    done(outcomes[i]);
                }
            }
        });
    for (auto& t : threads)
        t.join();
    return outcomes;
}

// ---------------------------------------------------------------------------------------------------------------
// The figures.

struct Tally {
    std::size_t Programs = 0, Dangerous = 0, Misses = 0, Safe = 0, FalseAlarms = 0, Refused = 0, Harmless = 0,
                Failures = 0;
    void Add(const Outcome& o)
    {
        ++Programs;
        Dangerous += o.Dangerous();
        Misses += o.Miss();
        Safe += o.Safe() && o.P.C == Change::None;
        FalseAlarms += o.FalseAlarm();
        Refused += o.Refused();
        Harmless += o.Safe() && o.P.C != Change::None;
        Failures += !o.Failure.empty();
    }
};

// A table of the outcomes by controller and form (a program in several forms counts under each), and by
// controller and change.
inline std::string Summary(const std::vector<Outcome>& outcomes)
{
    std::map<std::pair<std::string, std::string>, Tally> byForm, byChange;
    Tally all;
    for (const Outcome& o : outcomes) {
        const std::string profile = InfoOf(o.P.P).Name;
        if (o.P.Forms.empty())
            byForm[{profile, "plain"}].Add(o);
        for (const Form f : o.P.Forms)
            byForm[{profile, FormName(f, o.P.P)}].Add(o);
        if (o.P.C != Change::None)
            byChange[{profile, ChangeName(o.P.C, o.P.P)}].Add(o);
        all.Add(o);
    }
    std::ostringstream s;
    char buf[256];
    std::snprintf(buf, sizeof buf, "%-9s %-34s %8s %9s %12s %5s %14s %8s %8s\n", "profile", "form", "programs",
                  "dangerous", "called clean", "safe", "called unclean", "refused", "harmless");
    s << buf;
    const auto row = [&](const std::string& profile, const std::string& what, const Tally& t) {
        std::snprintf(buf, sizeof buf, "%-9s %-34s %8zu %9zu %12zu %5zu %14zu %8zu %8zu\n", profile.c_str(),
                      what.c_str(), t.Programs, t.Dangerous, t.Misses, t.Safe, t.FalseAlarms, t.Refused, t.Harmless);
        s << buf;
    };
    for (const auto& [key, t] : byForm)
        row(key.first, key.second, t);
    row("all", "", all);
    s << "\n";
    std::snprintf(buf, sizeof buf, "%-9s %-34s %8s %9s %12s %8s %8s\n", "profile", "change", "programs", "dangerous",
                  "called clean", "refused", "harmless");
    s << buf;
    for (const auto& [key, t] : byChange) {
        std::snprintf(buf, sizeof buf, "%-9s %-34s %8zu %9zu %12zu %8zu %8zu\n", key.first.c_str(), key.second.c_str(),
                      t.Programs, t.Dangerous, t.Misses, t.Refused, t.Harmless);
        s << buf;
    }
    return s.str();
}

}  // namespace cylgen::test::differential
