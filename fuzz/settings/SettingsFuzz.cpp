// Random settings files: the loader never crashes, and a save of what it read reads back to the same
// structure (line counts, check states, item indexes) with the section at the end.
#include "settings/Settings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace cylgen;

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

bool SameStructure(const TGCodeInputs& a, const TGCodeInputs& b)
{
    return a.NumberLines == b.NumberLines && a.Waypoint == b.Waypoint && a.Units == b.Units &&
           a.MeasurementMode == b.MeasurementMode && a.FeedRateMode == b.FeedRateMode &&
           a.Header.size() == b.Header.size() && a.Footer.size() == b.Footer.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const TGCodeInputs loaded = ReadSettingsText(text);
    Check(loaded.Units >= -1 && loaded.Units <= 1);
    Check(loaded.Header.size() <= static_cast<std::size_t>(MaxSettingsLines));

    const std::string saved = RewriteSettingsText(text, loaded);
    Check(SameStructure(ReadSettingsText(saved), loaded));

    // The same bytes as one command-line --set line.
    const TGCodeInputs set = ReadSettingsText("", {std::string(text)});
    Check(set.FeedRateMode >= -1 && set.FeedRateMode <= 1);
    return 0;
}
