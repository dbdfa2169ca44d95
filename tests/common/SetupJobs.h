// A seeded spread of machine set-ups filled in as a machinist fills them for a controller: a tool, a fixed
// spindle speed or a constant surface speed with its limit, a finishing feed and speed now and then, coolant,
// a return (home, second home or a park position clear of the stock) and the program end; and the seeded
// jobs made into jobs that controller runs, their header and footer lines left to the set-up.
#pragma once

#include "generator/GCode.h"
#include "generator/MachineSetup.h"
#include "toolpath/ControllerProfile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace cylgen::test {

// The job in the modes the controller writes (Fanuc: diameter; Grbl: radius and feed per minute; grblHAL:
// feed per minute, since feed per revolution needs a spindle encoder there), without header or footer lines.
inline TGCodeInputs JobForProfile(TGCodeInputs in, TController controller)
{
    if (controller == TController::Fanuc)
        in.MeasurementMode = 0;
    if (controller == TController::Grbl)
        in.MeasurementMode = 1;
    if ((controller == TController::Grbl || controller == TController::GrblHal) && in.FeedRateMode != 0) {
        // Per revolution at 1000 rpm, per minute.
        in.FeedRateMode = 0;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.4f", std::stod(in.Feedrate) * 1000);
        in.Feedrate = buf;
    }
    in.Header.clear();
    in.Footer.clear();
    return in;
}

class SetupJobs {
public:
    explicit SetupJobs(std::uint64_t seed) : rng_(seed) {}

    TMachineSetup For(const TGCodeInputs& in, TController controller)
    {
        const bool inches = in.Units != 0;
        TMachineSetup s;
        if (Chance(2))
            s.ProgramNumber = std::to_string(1 + rng_() % 9999);
        s.ToolNumber = std::to_string(1 + rng_() % 8);
        if (Chance(3))
            s.ToolOffset = std::to_string(1 + rng_() % 8);
        if (Chance(2)) {
            const double metres = Uniform(60, 300);
            s.SurfaceSpeed = Text(inches ? metres / 0.3048 : metres, 0);
            s.MaxSpindleSpeed = Text(Uniform(1500, 4000), 0);
            if (Chance(2))
                s.FinishSpeed = Text((inches ? metres / 0.3048 : metres) * 1.25, 0);
        } else {
            const double rpm = Uniform(300, 3000);
            s.SpindleSpeed = Text(rpm, 0);
            if (Chance(2))
                s.FinishSpeed = Text(rpm * 1.25, 0);
        }
        s.SpindleDirection = Chance(4) ? 1 : 0;
        if (Chance(2))
            s.FinishFeedrate = Text(std::stod(in.Feedrate) / 2, 5);
        s.Coolant = static_cast<int>(rng_() % (controller == TController::Grbl ? 2 : 3));
        s.Return = static_cast<int>(rng_() % 4);
        // Clear of the stock: beyond both X (as written, a diameter or a radius), and beyond the start Z on the
        // side the tool comes from (the end Z's shoulder lies on the other).
        const double scale = inches ? 1 / 25.4 : 1;
        const double x = std::max(std::fabs(std::stod(in.StartpointX)), std::fabs(std::stod(in.EndpointX)));
        const double startZ = std::stod(in.StartpointZ), endZ = std::stod(in.EndpointZ);
        s.ParkX = Text(x + Uniform(5, 40) * scale, 3);
        s.ParkZ = Text(startZ + (startZ < endZ ? -1 : 1) * Uniform(5, 60) * scale, 3);
        s.ProgramEnd = true;
        return s;
    }

private:
    bool Chance(unsigned oneIn) { return rng_() % oneIn == 0; }
    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
    static std::string Text(double v, int decimals)
    {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
        return buf;
    }

    std::mt19937_64 rng_;
};

}  // namespace cylgen::test
