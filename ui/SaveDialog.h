// The file-save dialog of Save As: one object that lives as long as the window and remembers, for the rest of
// the run, the name and file type chosen last.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace cylgen {

class TSaveDialog {
public:
    QString Title;
    // Descriptions and patterns alternating, separated by "|".
    QString Filter;
    // The file type shown first, counting from 1; 0 also means the first.
    int FilterIndex = 0;
    // Added to a name typed without an extension (without the dot).
    QString DefaultExt;
    // The full name chosen last; the dialog opens with it (and in its folder) when it is not empty.
    QString FileName;

    // Shows the dialog modal over `owner`. True when the user chose a name: FileName and FilterIndex then
    // hold the choice; on cancel both are left as they were.
    bool Execute(QWidget* owner);

    // What Execute shows; tests replace it so that no modal dialog is ever opened. It gets the dialog, must
    // return true with FileName and FilterIndex set to a choice, or false for a cancel.
    using Executor = std::function<bool(TSaveDialog& dialog, QWidget* owner)>;
    Executor Executing;

    // The file types of Filter as (description, pattern) pairs.
    struct FileType {
        QString Description;
        QString Pattern;
    };
    QList<FileType> FileTypes() const;

private:
    bool ExecuteFileDialog(QWidget* owner);
};

}  // namespace cylgen
