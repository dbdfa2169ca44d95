// The plausibility check (Plausibility.h).
#include "toolpath/Plausibility.h"

#include "base/Utf8.h"
#include "toolpath/Toolpath.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>

namespace cylgen {

namespace {

// No finite feed reaches infinity, so the two per-minute rows can give warnings but never a
// flagged finding.
constexpr double Never = std::numeric_limits<double>::infinity();

// [inches][per revolution]
constexpr TFeedLimits Limits[2][2] = {
    {{5.0, 10000.0, Never}, {0.01, 1.0, 2.0}},
    {{0.2, 400.0, Never}, {0.0004, 0.04, 0.08}},
};

std::string Minutes(const std::optional<double>& minutes, DecimalSeparator sep)
{
    return minutes ? FormatFloat(FloatPattern::Fixed2To4, Extended(*minutes), sep) + " min of cutting"
                   : std::string("a cutting time not known (no spindle speed)");
}

// A number as a program writes it: the shortest digits that read back as it, never in exponent form (up to
// 1e15; beyond, no program means it as a feed).
std::string Plain(double v, DecimalSeparator sep)
{
    // The negated test also sends NaN and infinities this way, which a plain "v >= 1e15" would
    // miss for NaN.
    if (!(std::fabs(v) < 1e15))
        return ShortestNumberText(v, sep);
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string text(buf, r.ptr);
    // std::to_chars writes "." whatever the locale, and a whole number has no point at all: 5.0
    // gives "5" and skips the replacement, 0.15 with a comma separator gives "0,15".
    const std::size_t point = text.find('.');
    if (point != std::string::npos) {
        std::string separator;
        AppendUtf8(separator, sep);
        text.replace(point, 1, separator);
    }
    return text;
}

std::string FeedText(const TFeedRun& run, DecimalSeparator sep)
{
    return "F" + Plain(run.Feed, sep) + (run.PerRev ? " per revolution" : " per minute");
}

TFinding Found(TSeverity severity, std::int32_t line, std::int64_t block, std::string text)
{
    TFinding f;
    f.Source = TFindingSource::Plausibility;
    f.Severity = severity;
    f.Line = line;
    f.Block = block;
    f.Text = std::move(text);
    return f;
}

// The feed run's finding, if any.
std::optional<TFinding> JudgeFeed(const TFeedRun& run, const std::optional<double>& minutes,
                                  const TControllerProfile& profile, DecimalSeparator sep)
{
    if (!(run.Feed > 0))
        return std::nullopt;  // the reader's notes and the controller check tell of these
    // The limits come in the run's own units and mode, so the feed is compared as written, without
    // conversion.
    const TFeedLimits& lim = FeedLimits(run.Inches, run.PerRev);
    const std::string unit = run.Inches ? " in" : " mm";
    // Flag lies above High, so this test has to come first, or a flagged feed would end as a mere
    // warning. In mm per revolution, 2.5 is unsafe, 1.5 gets the warning below, and exactly 1.0
    // passes because the bounds themselves are allowed.
    if (run.Feed >= lim.Flag)
        return Found(TSeverity::Unsafe, run.Line, run.Block,
                     FeedText(run, sep) + " moves the tool " + Plain(run.Feed, sep) + unit +
                         " on each turn of the spindle: is the feed mode right?");
    std::string bound;
    if (run.Feed > lim.High)
        bound = "more than " + Plain(lim.High, sep);
    else if (run.Feed < lim.Low)
        bound = "less than " + Plain(lim.Low, sep);
    else
        return std::nullopt;
    const std::string per = run.PerRev ? " a turn" : " a minute";
    // In the controller's own feed-mode words.
    const std::string other = run.PerRev ? "per minute (" + CodeFor(profile, TGMeaning::PerMinute) + ")"
                                         : "per revolution (" + CodeFor(profile, TGMeaning::PerRevolution) + ")";
    // For F0.15 per minute in mm, the text names "less than 5 mm a minute", the time, and per
    // revolution as the mode perhaps meant.
    return Found(TSeverity::Warning, run.Line, run.Block,
                 FeedText(run, sep) + " (" + bound + unit + per + ") gives " + Minutes(minutes, sep) +
                     ": is it meant " + other + "?");
}

}  // namespace

const TFeedLimits& FeedLimits(bool inches, bool perRev)
{
    return Limits[inches ? 1 : 0][perRev ? 1 : 0];
}

std::vector<TFinding> CheckPlausibility(const TToolpath& path)
{
    const DecimalSeparator sep = path.Separator;
    std::vector<TFinding> findings;

    // Each feed once: the runs with the same F, mode and units are one feed, its time their sum.
    struct Feed {
        // Points into path.FeedRuns, which stays unchanged during the call; its line and block
        // place the finding at the first run.
        const TFeedRun* First;
        std::optional<double> Minutes;
    };
    std::vector<Feed> feeds;
    // Maps each feed to its position in feeds. The vector keeps the order of the program, where
    // walking the map would give the feeds sorted by value.
    std::map<std::tuple<double, bool, bool>, std::size_t> index;
    for (const TFeedRun& run : path.FeedRuns) {
        // feeds.size() is the index the new entry is about to get; for a feed already present,
        // try_emplace leaves the stored index alone.
        const auto [it, added] = index.try_emplace({run.Feed, run.PerRev, run.Inches}, feeds.size());
        if (added)
            feeds.push_back({&run, 0.0});
        std::optional<double>& minutes = feeds[it->second].Minutes;
        // One run without a time makes the whole sum unknown, and it stays so: 2 min, unknown, 3
        // min ends as none, not as 3.
        if (minutes && run.Minutes)
            *minutes += *run.Minutes;
        else
            minutes.reset();
    }
    const TControllerProfile& profile = ProfileOf(path.ReadFor);
    for (const Feed& feed : feeds)
        if (std::optional<TFinding> f = JudgeFeed(*feed.First, feed.Minutes, profile, sep))
            findings.push_back(std::move(*f));

    const TFigures& fig = path.Figures;
    if (fig.RoughingPasses > MaxPlausibleRoughingPasses) {
        std::int32_t line = 0;
        std::int64_t block = NoBlockNumber;
        for (const TMove& m : path.Moves)
            if (m.Section == TMoveSection::Roughing && m.Kind == TMoveKind::Feed) {
                line = m.Line;
                block = m.Block;
                break;
            }
        std::string time = fig.CuttingMinutes
                               ? FormatFloat(FloatPattern::Fixed2To4, Extended(*fig.CuttingMinutes), sep) + " min"
                               : std::string("not known");
        findings.push_back(Found(TSeverity::Warning, line, block,
                                 std::to_string(fig.RoughingPasses) + " roughing passes, cutting time " + time +
                                     ": is the roughing depth of cut right?"));
    }

    if (path.UnlimitedSurfaceSpeedLine >= 0)
        findings.push_back(Found(TSeverity::Warning, path.UnlimitedSurfaceSpeedLine, path.UnlimitedSurfaceSpeedBlock,
                                 "constant surface speed (G96) without a spindle speed limit: on a small diameter "
                                 "the spindle runs up to its maximum; add the limit in revolutions a minute, e.g. "
                                 "G96 D2500 S180"));
    return findings;
}

}  // namespace cylgen
