// A seeded spread of ordinary jobs: turning and boring, towards the chuck and the tailstock, millimetres and
// inches, diameter and radius, feed per minute and per revolution, numbered or not, with or without a way
// point; every number typed with up to five decimals, so that rounding to the written digits is exercised.
// Each job has a header that starts the spindle and a footer that ends the program.
#pragma once

#include "generator/GCode.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace cylgen::test {

class SeededJobs {
public:
    explicit SeededJobs(std::uint64_t seed) : rng_(seed) {}

    TGCodeInputs Next()
    {
        TGCodeInputs in;
        in.Units = Chance(4) ? 1 : 0;
        in.MeasurementMode = Chance(4) ? 1 : 0;
        in.FeedRateMode = Chance(2) ? 1 : 0;
        const double scale = in.Units == 0 ? 1.0 : 1.0 / 25.4;
        const bool bore = Chance(3), tail = Chance(3);
        const double startX = Uniform(10, 120) * scale;
        const double depth = Uniform(0.1, 6) * scale;
        const double endX = bore ? startX + depth : startX - depth;
        const double length = Uniform(1, 60) * scale;
        in.StartpointX = Text(startX);
        in.EndpointX = Text(endX);
        in.StartpointZ = Text(tail ? -length : 0);
        in.EndpointZ = Text(tail ? 0 : -length);
        in.ClearanceX = Text(Uniform(0.3, 3) * scale);
        in.ClearanceZ = Text(Uniform(0.3, 3) * scale);
        in.RoughingDOC = Text(Uniform(0.2, 2) * scale);
        in.FinishDOC = Text(Uniform(0, 0.3) * scale);
        in.Feedrate = Text(in.FeedRateMode == 0 ? Uniform(20, 400) * scale : Uniform(0.04, 0.4) * scale);
        in.NumberLines = Chance(2);
        in.LineNumberIncrement = std::to_string(1 + rng_() % 10);
        in.Waypoint = Chance(2);
        in.WaypointX = Text(bore ? 0 : startX + Uniform(5, 20) * scale);
        in.WaypointZ = Text(Uniform(5, 40) * scale);
        in.Header = {"S800 M3"};
        in.Footer = {"M5", "M30"};
        return in;
    }

private:
    bool Chance(unsigned oneIn) { return rng_() % oneIn == 0; }
    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
    // The number as a user types it: up to five decimals, as many as a number other than zero needs not to
    // read as zero.
    std::string Text(double v)
    {
        int decimals = static_cast<int>(rng_() % 6);
        char buf[64];
        do
            std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
        while (v != 0 && std::strtod(buf, nullptr) == 0 && ++decimals <= 5);
        return buf;
    }

    std::mt19937_64 rng_;
};

}  // namespace cylgen::test
