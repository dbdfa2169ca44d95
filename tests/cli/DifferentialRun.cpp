// The long run of the differential proof (Differential.h): thousands of programs with forms combined, seeded by
// the time unless a seed is given, every program called clean that rs274 cuts wrongly saved with both verdicts.
//
//   cylgen-differential [--programs N] [--seed S] [--jobs J] [--save FOLDER] [--each-form] [--verbose]
//
// --each-form runs the test's set instead: every controller and every form it reads alone, three programs with a
// dangerous change and one without each (--programs is then ignored); --verbose prints every program and both
// verdicts. Prints the seed first, so that a run can be repeated, and the table of outcomes last. Exit status 0 when no
// dangerous program was called clean, 1 when one was, 2 when the run itself failed. CYLGEN_CLI names another
// build's cylgen-cli to check.
#include "tests/cli/Differential.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

using namespace cylgen::test;
using namespace cylgen::test::differential;

namespace {

int Usage()
{
    std::cerr << "usage: cylgen-differential [--programs N] [--seed S] [--jobs J] [--save FOLDER] [--each-form] "
                 "[--verbose]\n";
    return 2;
}

// The program, what rs274 ran and both verdicts, in a folder of the miss's own.
void Save(const std::filesystem::path& folder, const Outcome& o)
{
    const auto dir = folder / ("miss-" + std::to_string(o.P.Seed) + "-" + std::to_string(o.P.Index));
    std::filesystem::create_directories(dir);
    WriteFile(dir / "program.nc", o.Program);
    WriteFile(dir / "rs274.ngc", o.Rs274Program);
    WriteFile(dir / "verdicts.txt", o.Describe(false));
}

}  // namespace

int main(int argc, char** argv)
{
    std::size_t programs = 3000, jobs = 2;
    std::uint64_t seed = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    std::filesystem::path save = "differential-misses";
    bool eachForm = false, verbose = false;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--each-form" || arg == "--verbose") {
            (arg == "--verbose" ? verbose : eachForm) = true;
            continue;
        }
        if (k + 1 >= argc)
            return Usage();
        const char* value = argv[++k];
        if (arg == "--programs")
            programs = std::strtoul(value, nullptr, 10);
        else if (arg == "--seed")
            seed = std::strtoull(value, nullptr, 10);
        else if (arg == "--jobs")
            jobs = std::max<std::size_t>(1, std::strtoul(value, nullptr, 10));
        else if (arg == "--save")
            save = value;
        else
            return Usage();
    }
    if (!Rs274Available()) {
        std::cerr << kRs274 << " is missing: install the Debian package linuxcnc-uspace\n";
        return 2;
    }
    std::vector<Plan> plans;
    if (eachForm)
        plans = EveryFormPlans(seed, 3, 1);
    else
        for (std::size_t i = 0; i < programs; ++i)
            plans.push_back(CombinedPlan(seed, i));
    std::cout << "seed " << seed << ", " << plans.size() << " programs, " << jobs << " at a time" << std::endl;

    const auto start = std::chrono::steady_clock::now();
    std::size_t done = 0, misses = 0, failures = 0;
    const std::vector<Outcome> outcomes = RunPlans(plans, jobs, [&](const Outcome& o) {
        ++done;
        if (verbose)
            std::cout << o.Describe(true) << "\n";
        if (!o.Failure.empty()) {
            ++failures;
            std::cout << "test failure: " << o.Describe(false) << std::flush;
        }
        if (o.Miss()) {
            ++misses;
            Save(save, o);
            std::cout << "called clean, rs274 cuts wrongly: " << o.Describe(false) << std::flush;
        }
        if (done % 250 == 0)
            std::cout << done << " programs, " << misses << " called clean that rs274 cuts wrongly" << std::endl;
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "\nseed " << seed << ": " << outcomes.size() << " programs in " << seconds << " s\n"
              << Summary(outcomes);
    if (misses)
        std::cout << misses << " programs rs274 cuts wrongly were called clean; saved in " << save.string() << "\n";
    return failures ? 2 : misses ? 1 : 0;
}
