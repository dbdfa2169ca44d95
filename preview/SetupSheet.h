// The set-up sheet: one page that goes to the machine with the program, as a PDF. A title, sections of
// captioned values in two columns (the job, the set-up, the passes and the cycle time), and the toolpath's
// picture below them.
#pragma once

#include "toolpath/Toolpath.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace cylgen {

struct TSheetSection {
    QString Caption;
    std::vector<std::pair<QString, QString>> Rows;  // a caption and its value
};

struct TSetupSheet {
    QString Title;
    // The first section fills the left column, the others follow one another in the right one.
    std::vector<TSheetSection> Sections;
    TToolpath Path;  // drawn below the sections, without its lists
};

// The sheet as the bytes of a one-page A4 PDF. What does not fit its column is cut off at the page's end.
QByteArray SetupSheetPdf(const TSetupSheet& sheet);

// Writes the sheet to a file in one step (a temporary file in the same folder, renamed over the file): on
// failure the old file is left as it was and Exception is thrown ("Cannot create file "<full path>". <the
// system's description>").
void SaveSetupSheet(const std::string& path, const TSetupSheet& sheet);

}  // namespace cylgen
