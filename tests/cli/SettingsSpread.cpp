// Writes a seeded spread of settings files for comparing the programs of two builds of cylgen-cli byte for
// byte (tools/test-build.sh): 000.ini is the worked example, the others mix ordinary cuts in every
// direction with odd texts, huge and tiny values, zero depths and long pass lists.
//
//   cylgen-settings-spread FOLDER COUNT SEED
#include "settings/Settings.h"
#include "tests/common/WorkedExample.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <string>

using namespace cylgen;

namespace {

class Spread {
public:
    explicit Spread(unsigned seed) : rng_(seed) {}

    TGCodeInputs Inputs()
    {
        TGCodeInputs in;
        in.NumberLines = Chance(2);
        in.LineNumberIncrement = Pick({"10", "1", "5", "0", "-3", "$10", "0x1f", "7 ", "2147483647", "abc", ""});
        in.Units = Below(3) - (Chance(10) ? 1 : 0);
        in.MeasurementMode = Below(2);
        in.FeedRateMode = Below(2);
        in.Waypoint = Chance(2);
        in.WaypointX = Number();
        in.WaypointZ = Number();
        // Start and end in any order on both axes, so every direction occurs.
        const double startX = Magnitude(), endX = Magnitude();
        in.StartpointX = Chance(8) ? Number() : Text(startX);
        in.EndpointX = Chance(8) ? Number() : Text(endX);
        in.StartpointZ = Chance(8) ? Number() : Text(Signed(Magnitude()));
        in.EndpointZ = Chance(8) ? Number() : Text(Signed(Magnitude()));
        in.ClearanceX = Chance(6) ? Number() : Text(Real(0, 5));
        in.ClearanceZ = Chance(6) ? Number() : Text(Chance(10) ? 0 : Real(0, 5));
        in.Feedrate = Chance(6) ? Number() : Text(Real(0.01, 500));
        // Mostly a depth that gives up to a few hundred passes over the distance; sometimes anything.
        const double distance = std::abs(startX - endX) + 1e-9;
        in.RoughingDOC = Chance(6) ? Number() : Text(distance / (1 + Below(400)) * Real(0.5, 1.5));
        in.FinishDOC = Chance(6) ? Number() : Text(Chance(5) ? 0 : Real(0, 1));
        if (Chance(3))
            in.Header = {Pick({"m03 s800", "(größe ø)", "ǆ ß ﬁ straße", "", " ", "g54 (i̇stanbul)"}), "t0101"};
        if (Chance(3))
            in.Footer = {Pick({"m05", "m30", "(ende)", "% done ǅ"})};
        return in;
    }

private:
    bool Chance(unsigned oneIn) { return rng_() % oneIn == 0; }
    int Below(unsigned n) { return static_cast<int>(rng_() % n); }
    double Real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
    double Signed(double v) { return Chance(2) ? -v : v; }
    const char* Pick(std::initializer_list<const char*> texts) { return texts.begin()[rng_() % texts.size()]; }
    // An ordinary coordinate: a few digits and up to four decimals, sometimes more.
    double Magnitude()
    {
        const double v = Real(0, Chance(4) ? 2000 : 100);
        return Chance(3) ? std::round(v * 100) / 100 : v;
    }
    std::string Text(double v)
    {
        char buf[64];
        std::snprintf(buf, sizeof buf, Chance(2) ? "%.4f" : Chance(2) ? "%.17g" : "%g", v);
        return buf;
    }
    // Any number text: odd, huge, tiny or ordinary.
    std::string Number()
    {
        switch (Below(4)) {
        case 0:
            return Pick({"1,5", " 2.5mm", "abc",   "",   ".",  "-",  "1e5000",  "1e-5000",  "\u0663", "12 5",
                         "+.5", "0x10",   "1.2.3", "-0", "1e", "-.", "1,000.5", "0.5 feet", "1E+",    "  7  "});
        case 1:
            return Pick({"1e300", "-1e300", "1.7976931348623157e308", "1.8e308", "1e400", "8.98846567431158e307",
                         "1e-300", "4.9e-324", "2.2250738585072014e-308", "1e18", "-1e17", "99999999999999.99995",
                         "123456789012345.678", "0.00005", "-0.00004999", "1e-5", "0.03125"});
        case 2: return Text(Signed(std::pow(10.0, Real(-12, 30))));
        default: return Text(Signed(Magnitude()));
        }
    }

    std::mt19937_64 rng_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: cylgen-settings-spread FOLDER COUNT SEED\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int count = std::atoi(argv[2]);
    Spread spread(static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)));
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/%03d.ini", i);
        SaveSettings(folder + name, i == 0 ? test::WorkedExample() : spread.Inputs());
    }
    return 0;
}
