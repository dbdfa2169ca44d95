// The error box's text and caption, and the guard that keeps exceptions out of Qt.
#include "FormFixture.h"

#include "Errors.h"

#include <QMessageBox>
#include <QTimer>

#include <stdexcept>

namespace cylgen::test {
namespace {

using ErrorBoxTest = FormTest;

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
        return std::exception_ptr();
    };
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
    Guarded([] { throw 7; });
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("Invalid floating point operation."));
}

TEST_F(ErrorBoxTest, AnExceptionThatReachesTheEventDispatchIsShownAndTheLoopGoesOn)
{
    QObject target;
    QTimer::singleShot(0, &target, [] { throw std::runtime_error("escaped"); });
    QTimer::singleShot(0, &target, [] {});
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("escaped."));
}

TEST_F(ErrorBoxTest, TheRealBoxHasTheStopIconAndOneOkButton)
{
    // The presenter is bypassed once: the real box is closed by a timer as soon as it is shown.
    ErrorBoxPresenter recorder = SetErrorBoxPresenter({});
    QMessageBox* seen = nullptr;
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    QTimer::singleShot(0, [&] {
        seen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!seen)
            return;
        caption = seen->windowTitle();
        text = seen->text();
        icon = seen->icon();
        buttons = static_cast<int>(seen->buttons().size());
        seen->accept();
    });
    ShowErrorMessage("Stream write error");
    SetErrorBoxPresenter(recorder);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(caption, ApplicationTitle());
    EXPECT_EQ(text, QStringLiteral("Stream write error."));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, 1);
}

} // namespace
} // namespace cylgen::test
