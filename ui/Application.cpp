#include "ui/Application.h"

#include "base/TerminalText.h"
#include "generator/Errors.h"
#include "settings/Settings.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

#include <unistd.h>

namespace cylgen {

namespace {

ErrorBoxPresenter& Presenter()
{
    static ErrorBoxPresenter presenter;
    return presenter;
}

// Text for standard error, in caret notation when that is a terminal.
void PutOnStandardError(std::string text)
{
    if (::isatty(STDERR_FILENO))
        text = ShownOnTerminal(text);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// Whether errors go to standard error instead of a box, and whether one went there.
bool toStandardError = false;
bool reportedOnStandardError = false;

// The failure with the system's reason, for a failed save of the settings; empty for any other error.
std::string SaveFailureLine(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EIniFileException& e) {
        return SaveFailureText(e);
    } catch (...) {
        return {};
    }
}

void ShowRealErrorBox(const QString& caption, const QString& text)
{
    if (!QApplication::instance()) {
        PutOnStandardError((caption + QStringLiteral(": ") + text + QLatin1Char('\n')).toLocal8Bit().toStdString());
        return;
    }
    ShowMessageBox(QMessageBox::Critical, caption, text);
}

}  // namespace

void WriteStandardErrorLine(std::string_view text)
{
    std::string line = "cylgen: ";
    line += text;
    line += "\n";
    PutOnStandardError(line);
}

QString ApplicationTitleFor(const QString& executablePath)
{
    QString name = QFileInfo(executablePath).fileName();
    const auto dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() <= 1)
        return name;
    return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle()
{
    return ApplicationTitleFor(QCoreApplication::applicationFilePath());
}

std::string ExceptionMessage(std::exception_ptr error)
{
    std::string message;
    while (error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            // Going inwards, each non-empty message replaces the outer one.
            if (*e.what() != '\0')
                message = e.what();
            const auto* nested = dynamic_cast<const std::nested_exception*>(&e);
            error = nested ? nested->nested_ptr() : nullptr;
        } catch (...) {
            error = nullptr;
        }
    }
    return message;
}

void ShowErrorMessage(std::string_view message)
{
    if (toStandardError) {
        WriteStandardErrorLine(ErrorBoxText(message));
        reportedOnStandardError = true;
        return;
    }
    const QString text = QString::fromStdString(ErrorBoxText(message));
    const QString caption = QApplication::instance() ? ApplicationTitle() : QStringLiteral("cylgen");
    if (Presenter())
        Presenter()(caption, text);
    else
        ShowRealErrorBox(caption, text);
}

void ShowException(std::exception_ptr error)
{
    // The error box must never itself let an exception out (it is called from catch blocks and destructors).
    try {
        const std::string message = ExceptionMessage(error);
        const std::string line = SaveFailureLine(error);
        if (!line.empty()) {
            WriteStandardErrorLine(line);
            if (toStandardError) {
                reportedOnStandardError = true;
                return;
            }
        }
        ShowErrorMessage(message);
    } catch (...) {
        std::fputs("cylgen: the error box could not be shown\n", stderr);
    }
}

void ReportErrorsOnStandardError()
{
    toStandardError = true;
}

bool ErrorsReportedOnStandardError()
{
    return reportedOnStandardError;
}

ErrorBoxPresenter SetErrorBoxPresenter(ErrorBoxPresenter presenter)
{
    std::swap(Presenter(), presenter);
    return presenter;
}

void ShowHelpMessageBox(const QString& text, const QString& title)
{
    ShowMessageBox(QMessageBox::Information, title, text);
}

void ShowMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, QApplication::activeWindow());
    // A plain OK button: some styles put a picture on the standard buttons.
    if (QAbstractButton* ok = box.button(QMessageBox::Ok))
        ok->setIcon(QIcon());
    box.exec();
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
        return false;
    }
}

QFont WindowFont()
{
    const QString tahoma = QStringLiteral("Tahoma");
    bool haveTahoma = QFontDatabase::families().contains(tahoma, Qt::CaseInsensitive);
    if (!haveTahoma) {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
        haveTahoma = id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(tahoma, Qt::CaseInsensitive);
    }
    QFont font = haveTahoma ? QFont(tahoma) : QFont(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    // A pixel height rather than a point size: the layout is in pixels at 96 dpi, and a point size would grow
    // the text against the fixed control sizes wherever the X server reports another font resolution. Qt's
    // high-dpi scaling enlarges text and layout together.
    font.setPixelSize(11);
    return font;
}

}  // namespace cylgen
