#include "ui/SaveDialog.h"

#include <QFileDialog>

namespace cylgen {

QList<TSaveDialog::FileType> TSaveDialog::FileTypes() const
{
    QList<FileType> types;
    const QStringList parts = Filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        types.append({parts[i], parts[i + 1]});
    return types;
}

bool TSaveDialog::Execute(QWidget* owner)
{
    return Executing ? Executing(*this, owner) : ExecuteFileDialog(owner);
}

bool TSaveDialog::ExecuteFileDialog(QWidget* owner)
{
    QFileDialog dialog(owner, Title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(DefaultExt);

    // Qt takes a type's patterns from the parentheses at the end of its name, where "*.*" would hide every
    // file without an extension. So each name carries its real pattern in a second pair of parentheses, and
    // the dialog shows only the part before it: exactly the description.
    const QList<FileType> types = FileTypes();
    QStringList nameFilters;
    for (const FileType& type : types) {
        QString pattern = type.Pattern;
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        if (pattern == QLatin1String("*.*"))
            pattern = QStringLiteral("*");
        nameFilters << type.Description + QStringLiteral(" (") + pattern + QLatin1Char(')');
    }
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(nameFilters);
    const int shown = FilterIndex >= 1 && FilterIndex <= nameFilters.size() ? FilterIndex - 1 : 0;
    if (!nameFilters.isEmpty())
        dialog.selectNameFilter(nameFilters[shown]);
    if (!FileName.isEmpty())
        dialog.selectFile(FileName);

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = dialog.selectedFiles().first();
    const auto chosen = nameFilters.indexOf(dialog.selectedNameFilter());
    FilterIndex = chosen >= 0 ? static_cast<int>(chosen) + 1 : 1;
    return true;
}

}  // namespace cylgen
