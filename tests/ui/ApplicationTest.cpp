// The error box's text and caption, and the guard that keeps exceptions out of Qt.
#include "tests/ui/FormFixture.h"

#ifndef _WIN32
#include "tests/common/ChildOutput.h"
#endif

#include "generator/Errors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTimer>

#include <stdexcept>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace cylgen::test {
namespace {

using ErrorBoxTest = FormTest;

// The title is the file name up to its first dot, with the first letter kept as it stands and the
// rest in lower case. "/x/ABC.DEF.G" is cut to "ABC" and becomes "Abc"; ".hidden" has its first
// dot at the very start, so its title is empty.
TEST(ApplicationTitle, IsTheFileNameCutBeforeItsFirstDotWithTheRestInLowerCase)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/local/bin/cylgen", "cylgen"},
        {"/opt/CylGen.Exe", "Cylgen"},
        {"/x/ABC.DEF.G", "Abc"},
        {"/x/.hidden", ""},
        {"relative/Q", "Q"},
    };
    for (const auto& [path, title] : cases)
        EXPECT_EQ(ApplicationTitleFor(QString::fromLatin1(path)), QString::fromLatin1(title)) << path;
}

TEST_F(ErrorBoxTest, ShowsTheInnermostMessageWithTheFullStopRule)
{
    struct Case {
        std::exception_ptr error;
        const char* text;
    };
    // std::throw_with_nested takes the exception being handled as the nested one, so the outer
    // error has to be thrown inside the handler of the inner one. The pointer returned keeps both
    // alive.
    const auto nested = [](const char* outer, const char* inner) {
        try {
            try {
                throw std::runtime_error(inner);
            } catch (...) {
                std::throw_with_nested(std::runtime_error(outer));
            }
        } catch (...) {
            return std::current_exception();
        }
        // Never reached, because the try block always throws; it gives the lambda a return on
        // every path.
        return std::exception_ptr();
    };
    // A full stop is added unless the text is empty or already ends in "." or ")". An empty inner
    // message falls back to the outer one, so ("outer", "") shows "outer.". The int 42 carries no
    // message, yet still gets a box, with empty text.
    const Case cases[] = {
        {std::make_exception_ptr(EZeroDivide()), "Floating point division by zero."},
        {std::make_exception_ptr(std::runtime_error("ends in a bracket)")), "ends in a bracket)"},
        {std::make_exception_ptr(std::runtime_error("done.")), "done."},
        {std::make_exception_ptr(std::runtime_error("")), ""},
        {nested("outer", "inner"), "inner."},
        {nested("outer", ""), "outer."},
        {std::make_exception_ptr(42), ""},
    };
    for (const Case& c : cases) {
        // The recorder only appends, so the list is emptied to make index 0 the box of this case.
        boxes.clear();
        ShowException(c.error);
        ASSERT_EQ(boxes.size(), 1u) << c.text;
        EXPECT_EQ(boxes[0].Text, QString::fromLatin1(c.text));
        EXPECT_EQ(boxes[0].Caption, ApplicationTitle());
    }
}

TEST_F(ErrorBoxTest, GuardedStopsEveryException)
{
    Guarded([] { throw EInvalidOp(); });
    // An int is not a std::exception, so a guard that caught only that type would let this one out
    // and end the test.
    Guarded([] { throw 7; });
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("Invalid floating point operation."));
}

TEST_F(ErrorBoxTest, AnExceptionThatReachesTheEventDispatchIsShownAndTheLoopGoesOn)
{
    QObject target;
    // Zero timers run from the event loop, so this throw comes out of Qt's dispatch with no
    // Guarded around it. The second timer, which does nothing, is queued behind it.
    QTimer::singleShot(0, &target, [] { throw std::runtime_error("escaped"); });
    QTimer::singleShot(0, &target, [] {});
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("escaped."));
}

// What a real message box showed; the box is closed by a timer as soon as it is shown.
struct SeenBox {
    // Stays false when no message box was the active modal window; the other fields then hold only
    // their defaults.
    bool Shown = false;
    QString Caption, Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QStringList Buttons;
    bool ButtonHasPicture = false;
};

// A modal box blocks inside show() in an event loop of its own. The timer is therefore queued
// first: it fires in that inner loop, reads the box and closes it, and only then does show()
// return.
template <typename Show>
SeenBox WatchRealBox(Show&& show)
{
    SeenBox seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.Shown = true;
        seen.Caption = box->windowTitle();
        seen.Text = box->text();
        seen.Icon = box->icon();
        for (QAbstractButton* b : box->buttons()) {
            // The ampersand marks the keyboard shortcut, so "&OK" and "OK" compare alike.
            seen.Buttons << b->text().remove(QLatin1Char('&'));
            seen.ButtonHasPicture = seen.ButtonHasPicture || !b->icon().isNull();
        }
        // Ends the box's own event loop; without it show() would wait for a user.
        box->accept();
    });
    show();
    return seen;
}

// A style that puts pictures on the standard buttons of dialogs, as some desktops' styles do.
class ButtonPictureStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override
    {
        // Only this hint is forced on; every other one is answered by the wrapped style.
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

TEST_F(ErrorBoxTest, TheRealBoxesHaveTheirIconAndOnePlainOkButton)
{
    // The name is read before the style is replaced, because setStyle deletes the old style object
    // and a new one has to be made from the name at the end.
    const QString styleName = QApplication::style()->name();
    // With this style a standard button gets a picture unless the box prevents it, so the check
    // for a plain button means something on every desktop. The application owns the style and the
    // proxy owns its base.
    QApplication::setStyle(new ButtonPictureStyle(QStyleFactory::create(styleName)));
    // The presenter is bypassed once for the error box.
    ErrorBoxPresenter recorder = SetErrorBoxPresenter({});
    // With an empty presenter the real box opens instead of being recorded. The text gains its
    // full stop here, while the help text below keeps its line end unchanged.
    const SeenBox error = WatchRealBox([] { ShowErrorMessage("Stream write error"); });
    SetErrorBoxPresenter(recorder);
    const SeenBox help = WatchRealBox([] { ShowHelpMessageBox(QStringLiteral("Text\n"), QStringLiteral("Title")); });
    QApplication::setStyle(QStyleFactory::create(styleName));

    struct Case {
        const char* name;
        const SeenBox& box;
        QString caption, text;
        QMessageBox::Icon icon;
    };
    const Case cases[] = {
        {"error box", error, ApplicationTitle(), QStringLiteral("Stream write error."), QMessageBox::Critical},
        {"help box", help, QStringLiteral("Title"), QStringLiteral("Text\n"), QMessageBox::Information},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.box.Shown) << c.name;
        EXPECT_EQ(c.box.Caption, c.caption) << c.name;
        EXPECT_EQ(c.box.Text, c.text) << c.name;
        EXPECT_EQ(c.box.Icon, c.icon) << c.name;
        EXPECT_EQ(c.box.Buttons, QStringList{QStringLiteral("OK")}) << c.name;
        EXPECT_FALSE(c.box.ButtonHasPicture) << c.name << ": the OK button is plain";
    }
}

#ifndef _WIN32
// A line on standard error quotes what the user or a file gave it (a path, a settings line): on a terminal
// its control characters are shown, not obeyed; a pipe or a file gets them as they are. (A terminal, with its
// control sequences, is a POSIX one: the window program on Windows has no console.)
TEST(StandardErrorLine, ControlCharactersReachATerminalInCaretNotationAndAPipeAsTheyAre)
{
    // The literal is split because a hex escape takes every hex digit that follows: "\x9b6n" would
    // read the 6 as part of the escape.
    const std::string text = "Unable to write to /tmp/\x1b]0;owned\x07\x1b[2J\xc2\x9b"
                             "6n.ini";
    const auto written = [&](int fd) {
        // Anything still buffered has to leave through the old descriptor before standard error is
        // pointed at fd.
        std::fflush(stderr);
        const int saved = ::dup(STDERR_FILENO);
        ::dup2(fd, STDERR_FILENO);
        WriteStandardErrorLine(text);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
    };
    const TRawTerminal terminal = OpenRawTerminal();
    written(terminal.Child);
    ::close(terminal.Child);
    std::string shown;
    char buffer[512];
    // Once the child end is closed, read gives what is left and then 0 or an error, depending on
    // the system; the test for n > 0 ends the loop on both.
    for (ssize_t n; (n = ::read(terminal.Test, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, static_cast<std::size_t>(n));
    ::close(terminal.Test);
    // Byte 0x1b shows as ^[ and 0x07 as ^G. The pair c2 9b is one control character, shown as
    // M-^[.
    EXPECT_EQ(shown, "cylgen: Unable to write to /tmp/^[]0;owned^G^[[2JM-^[6n.ini\n");

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // The line is written in full before anything is read, which works because it is far shorter
    // than a pipe's buffer. The write end is then closed, or the reading loop would wait forever.
    written(ends[1]);
    ::close(ends[1]);
    std::string piped;
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        piped.append(buffer, static_cast<std::size_t>(n));
    ::close(ends[0]);
    EXPECT_EQ(piped, "cylgen: " + text + "\n");
}
#endif

}  // namespace
}  // namespace cylgen::test
