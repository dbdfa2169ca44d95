// The menu commands: Save As, the Edit menu and its enabling, Exit and Help.
#include "tests/ui/FormFixture.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <cerrno>
#include <cstring>

namespace cylgen::test {
namespace {

// Fixture that stands in for the save dialog. SaveAs stores the answer and triggers the menu item,
// the hook records how the dialog was set up and hands the answer back, and the test then looks at
// the record, the file written and the message boxes.
class MenuTest : public FormTest {
protected:
    // Saves through the menu with a chooser that picks `name` in the test folder and the given file type.
    void SaveAs(const QString& path, int filterIndex = 1)
    {
        // Both are set before the trigger, because the hook reads them while the command is
        // running.
        chosenPath = path;
        chosenFilter = filterIndex;
        Controls(*form).SaveAs1->trigger();
    }
    TFormHooks SavingHooks()
    {
        TFormHooks hooks = Hooks();
        // The state is recorded before the answer is written into the dialog, so each entry shows
        // what the user would have seen on opening.
        hooks.ExecuteSaveDialog = [this](TSaveDialog& dialog, QWidget* owner) {
            shown.push_back(
                {dialog.Title, dialog.FileName, dialog.FilterIndex, dialog.DefaultExt, dialog.FileTypes(), owner});
            // An empty path plays the part of Cancel: the hook leaves without touching the
            // dialog's fields, as a cancelled dialog must.
            if (chosenPath.isEmpty())
                return false;
            dialog.FileName = chosenPath;
            dialog.FilterIndex = chosenFilter;
            return true;
        };
        return hooks;
    }
    // A copy of the dialog's settings at the moment it was shown, so later changes to the dialog
    // do not alter earlier entries.
    struct Shown {
        QString Title;
        QString FileName;
        int FilterIndex;
        QString DefaultExt;
        QList<TSaveDialog::FileType> Types;
        QWidget* Owner;
    };
    std::vector<Shown> shown;
    QString chosenPath;
    // Counted from 1 as in the dialog: 1 is the G Code type, 2 is All Files.
    int chosenFilter = 1;
};

// Counts without overlap, stepping past each match: "a\r\nb\r\n" holds "\r\n" twice. The text
// looked for must not be empty, or the search would stay on one spot for ever.
std::size_t Count(const std::string& text, std::string_view what)
{
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

TEST_F(MenuTest, SaveAsWritesEveryLineWithCrLfAndChangesNothing)
{
    WriteIni(WorkedExampleIni());
    TCylinderForm& f = Open(SavingHooks());
    TFormControls& ui = Controls(f);
    // Set up after the window has opened, so a generation during opening is not counted.
    QSignalSpy regenerations(&f, &TCylinderForm::Regenerated);
    // The caret is moved away from its starting place so that a save which resets it would be
    // noticed.
    ui.Memo1->moveCursor(QTextCursor::End);
    const std::string before = MemoText();
    const QString path = dir.filePath(QStringLiteral("part.nc"));
    SaveAs(path);

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Title, QStringLiteral("Save G Code"));
    EXPECT_TRUE(shown[0].FileName.isEmpty());
    EXPECT_LE(shown[0].FilterIndex, 1);
    EXPECT_EQ(shown[0].DefaultExt, QStringLiteral("nc"));
    EXPECT_EQ(shown[0].Owner, &f);
    ASSERT_EQ(shown[0].Types.size(), 2);
    EXPECT_EQ(shown[0].Types[0].Description, QStringLiteral("G Code (*.nc)"));
    EXPECT_EQ(shown[0].Types[0].Pattern, QStringLiteral("*.nc"));
    EXPECT_EQ(shown[0].Types[1].Description, QStringLiteral("All Files (*.*)"));
    EXPECT_EQ(shown[0].Types[1].Pattern, QStringLiteral("*.*"));

    const std::string bytes = ReadFileBytes(path);
    const std::vector<std::string> lines = SplitBoxLines(before);
    // The worked example has 39 lines numbered in tens, so the last is N390, which is looked for
    // below.
    ASSERT_EQ(lines.size(), 39u);
    EXPECT_EQ(Count(bytes, "\r\n"), lines.size());
    // As many line feeds as CR LF pairs means that no line feed stands alone, and the number
    // equals the lines in the box, so the last line is ended too.
    EXPECT_EQ(Count(bytes, "\n"), lines.size());
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // test of the prefix.
    EXPECT_EQ(bytes.rfind("N10 (Start Point X50.0000 Z0.0000)\r\nN20 ", 0), 0u);
    EXPECT_NE(bytes.find("N390 G00 X51.0000 Z1.0000\r\n"), std::string::npos);

    EXPECT_EQ(MemoText(), before);
    // Qt counts the closing paragraph mark as a character, so the caret's last position is one
    // less than the count.
    EXPECT_EQ(ui.Memo1->textCursor().position(), ui.Memo1->document()->characterCount() - 1);
    EXPECT_EQ(regenerations.count(), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MenuTest, SecondSaveAsStartsWithTheLastChoiceAndReplacesWithoutAsking)
{
    TCylinderForm& f = Open(SavingHooks());
    TFormControls& ui = Controls(f);
    const QString path = dir.filePath(QStringLiteral("part.nc"));
    SaveAs(path, 2);
    // The box gets another text between the two saves, so the file's content tells which of them
    // wrote it.
    ui.Memo1->setPlainText(QStringLiteral("G00 X0"));
    SaveAs(path, 2);
    ASSERT_EQ(shown.size(), 2u);
    // The second dialog opens on the file chosen in the first, although the test did not put it
    // there.
    EXPECT_EQ(shown[1].FileName, path);
    EXPECT_EQ(shown[1].FilterIndex, 2);
    EXPECT_EQ(ReadFileBytes(path), "G00 X0\r\n");

    // A cancelled dialog changes neither the file nor the remembered choice.
    chosenPath.clear();
    // Triggered directly, because the SaveAs helper would set a path again and undo the cancel.
    ui.SaveAs1->trigger();
    ASSERT_EQ(shown.size(), 3u);
    SaveAs(dir.filePath(QStringLiteral("other.nc")));
    // Entry 2 is the cancelled dialog and entry 3 the one after it. Entry 3 was recorded before
    // other.nc was filled in, so it shows the choice that outlived the cancel.
    EXPECT_EQ(shown[3].FileName, path);
    EXPECT_EQ(ReadFileBytes(path), "G00 X0\r\n");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MenuTest, SavedFileHoldsTheBoxAsItIsNow)
{
    WriteIni(WorkedExampleIni());
    TCylinderForm& f = Open(SavingHooks());
    TFormControls& ui = Controls(f);
    const QString path = dir.filePath(QStringLiteral("p.nc"));

    ui.Memo1->moveCursor(QTextCursor::Start);
    QTest::keyClicks(ui.Memo1, "%");
    // Makes "%" a line of its own above N10, an edit that just the box knows of; the file has to
    // be written from the box and not from a newly generated program.
    QTest::keyClick(ui.Memo1, Qt::Key_Return);
    SaveAs(path);
    EXPECT_EQ(ReadFileBytes(path).rfind("%\r\nN10 ", 0), 0u);

    ui.Feedrate->setText(QStringLiteral("2"));  // a regeneration drops the edit
    SaveAs(path);
    EXPECT_EQ(ReadFileBytes(path).rfind("N10 ", 0), 0u);

    ui.Memo1->clear();
    SaveAs(path);
    // An empty box gives a file of no bytes, not one with a single line end.
    EXPECT_EQ(ReadFileBytes(path), "");

    // Characters beyond ASCII, no-break spaces among them, are written as UTF-8 without byte-order mark.
    ui.Memo1->setPlainText(QString::fromUtf8("(Ma\xc3\x9f\xc2\xa0"
                                             "1)\n\n"));
    SaveAs(path);
    // The two line feeds become two line ends and no third is added. The literals are split after
    // \xa0 because a hex escape takes in each hex digit that follows, so the 1 would become part
    // of it.
    EXPECT_EQ(ReadFileBytes(path), "(Ma\xc3\x9f\xc2\xa0"
                                   "1)\r\n\r\n");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MenuTest, FailedSaveAsShowsTheErrorAndLeavesNoFile)
{
    struct Case {
        QString path;
        QString message;
    };
    // A folder with the name of the target file makes creation fail although the path itself
    // exists.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.nc")));
    const QString missing = dir.filePath(QStringLiteral("no/such/part.nc"));
    const QString folder = dir.filePath(QStringLiteral("taken.nc"));
#ifdef _WIN32
    // The path as Windows writes it, then Windows' own description, in whatever words the system has.
    const Case cases[] = {
        {missing, QStringLiteral("Cannot create file \"%1\". ").arg(QDir::toNativeSeparators(missing))},
        {folder, QStringLiteral("Cannot create file \"%1\". ").arg(QDir::toNativeSeparators(folder))},
    };
    // The system's wording is not known here, so the start is compared and then at least one more
    // character and a closing full stop are asked for.
    const auto expectShown = [](const QString& text, const QString& start) {
        EXPECT_TRUE(text.startsWith(start) && text.size() > start.size() + 1 && text.endsWith(QLatin1Char('.')))
            << text.toStdString();
    };
#else
    const Case cases[] = {
        // The system's own description (English in the C locale: "No such file or directory", "Is a directory").
        {missing,
         QStringLiteral("Cannot create file \"%1\". %2.").arg(missing, QString::fromLocal8Bit(std::strerror(ENOENT)))},
        {folder,
         QStringLiteral("Cannot create file \"%1\". %2.").arg(folder, QString::fromLocal8Bit(std::strerror(EISDIR)))},
        {QStringLiteral("/dev/full"), QStringLiteral("Stream write error.")},
    };
    // Here the full message can be foretold, since the expected text takes the system's own
    // description from strerror. /dev/full differs from the others: it opens and then refuses the
    // data, hence the write error.
    const auto expectShown = [](const QString& text, const QString& message) { EXPECT_EQ(text, message); };
#endif
    Open(SavingHooks());
    const std::string program = MemoText();
    for (const Case& c : cases) {
        // Cleared for each case, so the one box expected belongs to the path just tried.
        boxes.clear();
        SaveAs(c.path);
        ASSERT_EQ(boxes.size(), 1u) << c.path.toStdString();
        expectShown(boxes[0].Text, c.message);
        EXPECT_EQ(boxes[0].Caption, ApplicationTitle());
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Hidden entries are listed too, so a half-written or temporary file would be found. The
    // folder made above is the sole entry expected.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("taken.nc")});
    EXPECT_EQ(MemoText(), program);
}

TEST_F(MenuTest, EditMenuEnablesCopyAndPasteWhenItOpens)
{
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Emits the signal Qt sends just before a menu appears, so the states are worked out without a
    // popup on the screen.
    const auto openEditMenu = [&ui] { emit ui.Edit1->aboutToShow(); };

    ui.StartpointX->selectAll();  // a selection elsewhere does not count
    // The clipboard belongs to the whole system session and may still hold something from before,
    // so it is emptied to get a known start.
    clipboard->clear();
    openEditMenu();
    EXPECT_FALSE(ui.Copy1->isEnabled());
    EXPECT_FALSE(ui.Paste1->isEnabled());
    EXPECT_TRUE(ui.SelectAll1->isEnabled());

    // The states are worked out only when the menu opens.
    ui.Memo1->selectAll();
    clipboard->setText(QStringLiteral("G04"));
    // Text is selected and the clipboard is filled, yet Copy keeps its earlier state until the
    // menu is opened again.
    EXPECT_FALSE(ui.Copy1->isEnabled());
    openEditMenu();
    EXPECT_TRUE(ui.Copy1->isEnabled());
    EXPECT_TRUE(ui.Paste1->isEnabled());

    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // A picture puts no text on the clipboard, so Paste has to go off again although the clipboard
    // is not empty.
    clipboard->setImage(picture);
    openEditMenu();
    EXPECT_FALSE(ui.Paste1->isEnabled());
    EXPECT_TRUE(ui.SelectAll1->isEnabled());
}

TEST_F(MenuTest, SelectAllAndCopyTakeTheWholeProgramWithoutFocus)
{
    WriteIni(WorkedExampleIni());
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    f.activateWindow();
    // Focus is checked further down, and Qt reports a focus widget just while a window of the
    // application is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    ui.StartpointX->setFocus();
    QSignalSpy regenerations(&f, &TCylinderForm::Regenerated);
    ui.SelectAll1->trigger();
    ui.Copy1->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), MemoText());
    EXPECT_EQ(QApplication::focusWidget(), ui.StartpointX);
    // The selection starts at the first character even though the focus stayed in an input field,
    // so the command acted on the box and not on the focused control.
    EXPECT_EQ(ui.Memo1->textCursor().selectionStart(), 0);
    EXPECT_EQ(regenerations.count(), 0);
}

TEST_F(MenuTest, CopyPutsTheSelectionOnTheClipboardAsItIs)
{
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("before"));
    ui.Memo1->setPlainText(QString::fromUtf8("G0\xc2\xa0X1\nM30\n"));
    ui.Copy1->trigger();  // nothing selected: the clipboard stays as it was
    EXPECT_EQ(clipboard->text(), QStringLiteral("before"));

    ui.SelectAll1->trigger();
    ui.Copy1->trigger();
    // Plain text alone, the no-break space kept, every line break a line feed.
    EXPECT_EQ(clipboard->mimeData()->formats(), QStringList{QStringLiteral("text/plain")});
    // Qt's selected text has U+2029 between paragraphs, so the line feeds seen here have to be put
    // in by the copying.
    EXPECT_EQ(clipboard->text().toStdString(), "G0\xc2\xa0X1\nM30\n");
}

TEST_F(MenuTest, PasteGoesIntoTheOutputBoxWhereverTheFocusIs)
{
    WriteIni(WorkedExampleIni());
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    ui.StartpointX->setFocus();
    const std::string program = MemoText();
    QSignalSpy regenerations(&f, &TCylinderForm::Regenerated);
    // A second spy on the session: pasting has to announce a changed program there without causing
    // a regeneration, which would wipe the pasted lines.
    QSignalSpy changes(&f.Session(), &TProgramSession::Changed);

    QGuiApplication::clipboard()->setText(QStringLiteral("%\r\nO1000\r\n"));
    ui.Paste1->trigger();
    // The caret is still at the start, so the paste lands above the program, and each CR LF from
    // the clipboard becomes one line break.
    EXPECT_EQ(MemoText(), "%\nO1000\n" + program);
    EXPECT_EQ(ui.StartpointX->text(), QStringLiteral("50"));
    EXPECT_EQ(QApplication::focusWidget(), ui.StartpointX);
    EXPECT_EQ(regenerations.count(), 0);
    EXPECT_GE(changes.count(), 1);

    // A selection in the box is replaced.
    ui.SelectAll1->trigger();
    QGuiApplication::clipboard()->setText(QStringLiteral("M30"));
    ui.Paste1->trigger();
    EXPECT_EQ(MemoText(), "M30");
}

TEST_F(MenuTest, HelpShowsItsBoxAndExitClosesTheWindow)
{
    TCylinderForm& f = Open();
    TFormControls& ui = Controls(f);
    ui.Help2->trigger();
    ASSERT_EQ(helpBoxes.size(), 1u);
    EXPECT_EQ(helpBoxes[0].Caption, QStringLiteral("Help on G Code Quorvel Toolpath Generation Program"));
    EXPECT_EQ(helpBoxes[0].Text, QStringLiteral("This program generates G Code for a CNC lathe to cut a cylinder\n\n"
                                                "To operate, fill in all the data and copy/save the G Code\n"));
    EXPECT_TRUE(f.isVisible());
    ui.Exit1->trigger();
    // Closing hides the window but the fixture still owns it, so the reference can still be asked.
    EXPECT_FALSE(f.isVisible());
}

}  // namespace
}  // namespace cylgen::test

namespace cylgen::test {
namespace {

TEST(SaveDialog, RealDialogShowsTheTitleAndBothFileTypesAndAsksNothingOnReplace)
{
    TSaveDialog dialog;
    dialog.Title = QStringLiteral("Save G Code");
    dialog.Filter = QStringLiteral("G Code (*.nc)|*.nc|All Files (*.*)|*.*");
    dialog.DefaultExt = QStringLiteral("nc");
    dialog.FileName = QStringLiteral("/tmp/last.nc");
    // Starts on the second type, so that the shown type and the index after the cancel can be told
    // from a default of 1.
    dialog.FilterIndex = 2;

    QString title, suffix, shownType;
    QStringList shownTypes;
    // Starts as true, the opposite of what is expected, so the check cannot pass unless the dialog
    // was really inspected.
    bool asksOnReplace = true;
    bool found = false;
    // The modal dialog is inspected and cancelled as soon as it runs.
    QTimer::singleShot(0, [&] {
        // Runs from the dialog's own event loop, so the timer has to be set before Execute, which
        // does not return until the dialog is closed.
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d)
            return;
        found = true;
        title = d->windowTitle();
        suffix = d->defaultSuffix();
        asksOnReplace = !d->testOption(QFileDialog::DontConfirmOverwrite);
        // This is the object name in Qt's own file dialog. Without that list the type texts stay
        // empty and the comparisons below fail.
        if (auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
            for (int i = 0; i < types->count(); ++i)
                shownTypes << types->itemText(i);
            shownType = types->currentText();
        }
        // Ends the modal loop; without it Execute would wait for a user.
        d->reject();
    });
    EXPECT_FALSE(dialog.Execute(nullptr));
    // Asserted first, since the values compared next were filled in by the timer's callback and
    // mean nothing if it found no dialog.
    ASSERT_TRUE(found);
    EXPECT_EQ(title, QStringLiteral("Save G Code"));
    EXPECT_EQ(suffix, QStringLiteral("nc"));
    EXPECT_FALSE(asksOnReplace);
    EXPECT_EQ(shownTypes, (QStringList{QStringLiteral("G Code (*.nc)"), QStringLiteral("All Files (*.*)")}));
    EXPECT_EQ(shownType, QStringLiteral("All Files (*.*)"));
    // A cancel keeps the last choice.
    EXPECT_EQ(dialog.FileName, QStringLiteral("/tmp/last.nc"));
    EXPECT_EQ(dialog.FilterIndex, 2);
}

}  // namespace
}  // namespace cylgen::test
