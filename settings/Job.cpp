/*
 * Gathers a whole job from one settings text and writes it back. Reading hands the same text to a
 * separate reader for each part and collects the results in one TJobRead. Saving chains the
 * rewriters, each working on the text the previous one returned, inside ini::RewriteFile, which
 * supplies the file's current text.
 */
#include "settings/Job.h"

#include "generator/NumberText.h"
#include "settings/IniFile.h"
#include "settings/SettingsFile.h"

namespace cylgen {

namespace {

// A trailing CR goes too, since extra lines reach this code without passing through the section
// reader.
std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

bool RoughingCycleOn(std::string_view value)
{
    // Text that is no integer falls back to 0, so "yes" is off while " 2 " is on.
    return StrToIntDef(Trimmed(value), 0) != 0;
}

std::optional<bool> ReadRoughingCycle(std::string_view fileText, const std::vector<std::string>& extraLines)
{
    std::optional<bool> cycle;
    const auto take = [&](std::string_view key, std::string_view value) {
        if (ini::EqualsNoCase(Trimmed(key), RoughingCycleKey))
            cycle = RoughingCycleOn(value);
    };
    for (auto& [key, value] : ReadSectionText(fileText, ControllerSection))
        take(key, value);
    // Taken after the file's keys, so an extra line wins: RoughingCycle=1 in the file and
    // "RoughingCycle=0" here give false. A line without '=' is skipped.
    for (const std::string& line : extraLines)
        if (const std::size_t eq = line.find('='); eq != std::string::npos)
            take(std::string_view(line).substr(0, eq), std::string_view(line).substr(eq + 1));
    return cycle;
}

TJobRead ReadJobText(std::string_view fileText, const std::vector<std::string>& extraLines)
{
    TJobRead read;
    TSettingsRead inputs = ReadSettings(fileText, extraLines);
    TSetupRead setup = ReadSetup(fileText, extraLines);
    read.Job.Inputs = std::move(inputs.Inputs);
    read.Job.Setup = std::move(setup.Setup);
    // Takes no extra lines, so the controller's name comes from the file alone.
    read.Job.Controller = ReadControllerName(fileText);
    read.Job.RoughingCycle = ReadRoughingCycle(fileText, extraLines);
    read.HasInputs = inputs.HasSection;
    read.Notes = std::move(inputs.Notes);
    read.Notes.insert(read.Notes.end(), setup.Notes.begin(), setup.Notes.end());
    return read;
}

TJobRead LoadJob(const std::string& path)
{
    return ReadJobText(ReadSettingsFile(path));
}

std::string RewriteJobText(std::string_view oldText, const TJob& job)
{
    std::string text = RewriteSetupText(RewriteSettingsText(oldText, job.Inputs), job.Setup);
    // The section is replaced as a whole, so a name the job leaves unset is carried over from the
    // old text.
    TSectionKeys keys;
    if (job.Controller)
        keys.emplace_back(std::string(ControllerKey), *job.Controller);
    else if (const std::optional<std::string> name = ReadControllerName(oldText))
        keys.emplace_back(std::string(ControllerKey), *name);
    if (job.RoughingCycle)
        keys.emplace_back(std::string(RoughingCycleKey), *job.RoughingCycle ? "1" : "0");
    if (!keys.empty())
        text = RewriteSectionText(text, ControllerSection, keys);
    return text;
}

void SaveJob(const std::string& path, const TJob& job)
{
    // A file that does not exist yet arrives as empty text, so a first save creates it.
    ini::RewriteFile(path, [&](std::string_view old) { return RewriteJobText(old, job); });
}

}  // namespace cylgen
