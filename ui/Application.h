// The process-wide pieces of the window program: the application title, the one error box, the help box and
// the application object that keeps exceptions from unwinding through Qt's event dispatch.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace cylgen {

// The application title, from an executable's path: its file name without the folder, cut before the first
// ".", every character after the first turned to lower case, the first left as it is.
QString ApplicationTitleFor(const QString& executablePath);

// The title of this process (from the running executable's path).
QString ApplicationTitle();

// The message an error box shows for an exception: for nested exceptions the innermost non-empty message,
// otherwise what() itself. Anything that is not a std::exception has no message.
std::string ExceptionMessage(std::exception_ptr error);

// Shows the one error box: the caption is ApplicationTitle(), the text ErrorBoxText(message), a stop icon and
// an OK button, modal over the active window. Every handler that catches an error ends here. A failed save
// of the settings also writes the operating system's reason to standard error, which the box leaves out.
void ShowException(std::exception_ptr error);
void ShowErrorMessage(std::string_view message);

// Writes one line to standard error, "cylgen: " before it and a line break after it. When standard error is a
// terminal, control characters in it are shown in caret notation, so that a path or a line of the settings
// file cannot drive the terminal.
void WriteStandardErrorLine(std::string_view text);

// From now on errors are written to standard error, one line each ("cylgen: <text>"), instead of being shown
// in a box: the session has ended and nobody is there to close one. Returns whether any error was reported
// that way since.
void ReportErrorsOnStandardError();
bool ErrorsReportedOnStandardError();

// Calls `action`; an exception that leaves it goes to the error box and goes no further. Every Qt slot of the
// window is wrapped in this, so nothing unwinds through Qt.
template <typename F>
void Guarded(F&& action) noexcept
{
    try {
        action();
    } catch (...) {
        ShowException(std::current_exception());
    }
}

// What actually draws the error box; tests replace it so that no modal window is ever opened. Returns the
// previous presenter. An empty function restores the real message box.
using ErrorBoxPresenter = std::function<void(const QString& caption, const QString& text)>;
ErrorBoxPresenter SetErrorBoxPresenter(ErrorBoxPresenter presenter);

// The help box: information icon, one OK button, modal over the active window.
void ShowHelpMessageBox(const QString& text, const QString& title);

// A message box with the icon, one plain OK button (no picture on it, whatever the style), modal over the
// active window; returns when it is dismissed.
void ShowMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text);

// The program's QApplication: an exception that still reaches the event dispatch (which no handler should
// let happen) is shown in the error box instead of ending the process. The entry point hands it only the
// program name, so the command line is not read.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The window font: Tahoma, 11 pixels high (8 points at 96 dpi). Tahoma is taken from the installed fonts,
// else from the copy that Debian's fonts-wine ships, else the nearest sans-serif font is used.
QFont WindowFont();

}  // namespace cylgen
