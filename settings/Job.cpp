#include "settings/Job.h"

#include "settings/IniFile.h"
#include "settings/SettingsFile.h"

namespace cylgen {

TJobRead ReadJobText(std::string_view fileText, const std::vector<std::string>& extraLines)
{
    TJobRead read;
    TSettingsRead inputs = ReadSettings(fileText, extraLines);
    TSetupRead setup = ReadSetup(fileText, extraLines);
    read.Job.Inputs = std::move(inputs.Inputs);
    read.Job.Setup = std::move(setup.Setup);
    read.Job.Controller = ReadControllerName(fileText);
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
    if (job.Controller)
        text = RewriteSectionText(text, ControllerSection, {{std::string(ControllerKey), *job.Controller}});
    return text;
}

void SaveJob(const std::string& path, const TJob& job)
{
    ini::RewriteFile(path, [&](std::string_view old) { return RewriteJobText(old, job); });
}

}  // namespace cylgen
