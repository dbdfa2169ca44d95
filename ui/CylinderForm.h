// The one window of the program: the inputs of a straight cylinder cut, the generated G-code program in the
// output box Memo1, and the menu commands that work on it.
#pragma once

#include "generator/Convert.h"
#include "generator/GCode.h"
#include "settings/SettingsFile.h"
#include "ui/FormLayout.h"
#include "ui/ImageList.h"
#include "ui/ProgramSession.h"
#include "ui/RadioGroup.h"
#include "ui/SaveDialog.h"

#include <QMainWindow>
#include <QMetaObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;

namespace cylgen {

// What the window takes from its surroundings; each member left empty means the real thing. Tests fill them
// so that no modal window opens and no file beside the test executable is touched.
struct TFormHooks {
    // Full path of the settings file; empty: the one SettingsFileFor names for the running executable (read at
    // the start from where SettingsFileForStart says).
    std::string SettingsPath;
    // Shows the save dialog (see TSaveDialog::Executor).
    TSaveDialog::Executor ExecuteSaveDialog;
    // Shows the help box.
    std::function<void(const QString& text, const QString& title)> ShowHelpBox;
    // The user's decimal symbol; empty: QLocale::system().decimalPoint().
    std::function<QString()> DecimalPoint;
    // Asks for the file of a job or a set-up sheet (`save`: one to write); returns its path, or an empty text
    // when the user cancels. Empty: the platform's file dialog.
    std::function<QString(QWidget* parent, const QString& title, const QString& suggestedPath, const QString& filter,
                          bool save)>
        ChooseFile;
    // Shows what a command did not do as asked (a conversion's notes).
    std::function<void(const QString& text, const QString& title)> ShowNotes;
};

// The decimal separator for a locale's decimal symbol: the symbol when it is one character, else ".".
DecimalSeparator DecimalSeparatorFrom(const QString& decimalPoint);

// A multi-line box's text with every line break as "\n" (Qt keeps paragraph breaks as U+2029 inside; other
// characters, no-break spaces included, are returned as they are), in UTF-8.
std::string BoxText(const QPlainTextEdit* box);
// A header or footer box's lines as the generator and the settings file read them (no empty last line, 4096
// characters a line).
std::vector<std::string> ReadBoxLines(const QPlainTextEdit* box);

// Where a window's outer frame of the size `outer` stands centred in the screen's available area; a window
// larger than the area keeps its top (the title bar) and left edge on it.
QPoint CentredWindowPosition(const QRect& available, const QSize& outer);

// The background colours the state rules give an edit box.
enum class TColor { clWindow, clBtnFace };

// The window's components, in the order of the layout, named as the layout names them: an input control by
// its key in the settings file, the others numbered by kind. Only the window itself reaches them (and, for the
// tests and benchmarks, TFormControlsAccess); whoever else needs something of the window asks the window.
struct TFormControls {
    QPlainTextEdit* Memo1;
    QCheckBox* NumberLines;
    TRadioGroup* Units;
    TRadioGroup* MeasurementMode;
    QCheckBox* Waypoint;
    QLabel* Label1;
    QLineEdit* WaypointX;
    QLabel* X;
    QLabel* Label2;
    QLineEdit* WaypointZ;
    QLabel* Label3;
    QLineEdit* StartpointX;
    QLineEdit* StartpointZ;
    QLabel* Label4;
    QLineEdit* EndpointX;
    QLineEdit* EndpointZ;
    TRadioGroup* FeedRateMode;
    QLabel* Label5;
    QLineEdit* LineNumberIncrement;
    QLabel* Label6;
    QLineEdit* Feedrate;
    QLineEdit* ClearanceX;
    QLineEdit* ClearanceZ;
    QLabel* Label7;
    QLineEdit* RoughingDOC;
    QLabel* Label8;
    QLineEdit* FinishDOC;
    QLabel* Label9;
    QLabel* Label10;
    QPlainTextEdit* Header;
    QLabel* Label11;
    QPlainTextEdit* Footer;
    QGroupBox* GroupBox1;  // the machine set-up; its controls are found by their fields' names
    QMenuBar* MainMenu1;
    QMenu* File;
    QAction* OpenJob1;
    QAction* SaveJob1;
    QAction* SaveJobAs1;
    QAction* N3;
    QAction* Exit1;
    QAction* SaveAs1;
    QAction* SetupSheet1;
    QAction* N1;
    QMenu* Edit1;
    QAction* Copy1;
    QAction* Paste1;
    QAction* N2;
    QAction* SelectAll1;
    QAction* N4;
    QAction* ConvertToInches1;
    QAction* ConvertToMillimetres1;
    QAction* ConvertToRadius1;
    QAction* ConvertToDiameter1;
    QMenu* Help1;
    QAction* Help2;
    TImageList ImageList1;
    TSaveDialog SaveDialog1;
};

class TCylinderForm : public QMainWindow, private TFormControls {
    Q_OBJECT
public:
    // Builds the window and every control from the layout; runs no handler.
    explicit TCylinderForm(TFormHooks hooks = {}, QWidget* parent = nullptr);
    // Hides the window and runs FormDestroy (which saves the settings); an error goes to the error box.
    ~TCylinderForm() override;

    // Builds the window, then runs FormCreate (an error escaping it goes to the error box; the window is
    // created all the same). This is how the program and the tests make the window.
    static std::unique_ptr<TCylinderForm> Create(TFormHooks hooks = {});

    // Handlers. Each may throw; whoever calls it from Qt catches at the top and shows the error box.
    void FormCreate(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void NumberLinesClick(QObject* Sender);
    void UnitsClick(QObject* Sender);
    void WaypointClick(QObject* Sender);
    void ClearanceXChange(QObject* Sender);
    void SaveAs1Click(QObject* Sender);
    void Exit1Click(QObject* Sender);
    void Edit1Click(QObject* Sender);
    void Copy1Click(QObject* Sender);
    void Paste1Click(QObject* Sender);
    void SelectAll1Click(QObject* Sender);
    void Help2Click(QObject* Sender);
    void OpenJob1Click(QObject* Sender);
    void SaveJob1Click(QObject* Sender);
    void SaveJobAs1Click(QObject* Sender);
    void SetupSheet1Click(QObject* Sender);

    // Edit › Convert Inputs to ...: every length, feed and surface speed of the inputs and the set-up converted
    // (ConvertJob), then the option set, and the program regenerated once. What was not converted as it stood
    // is shown (ShowNotes).
    void ConvertInputs(TConversion conversion);
    // Whether the job is already in the units or mode of the conversion (its menu item is greyed then).
    bool ConvertedAlready(TConversion conversion) const;

    // File › Open Job: the inputs, the set-up and the controller of a job file put into the window, and the
    // program regenerated. A file that cannot be read, or holds no inputs, throws, and the window is left as it
    // was.
    void OpenJob(const std::string& path);
    // File › Save Job (As): the job as the window holds it written into the file, in one step (a failed write
    // throws and leaves the old file as it was). The file becomes the open job.
    void SaveJobTo(const std::string& path);
    // The job file opened or saved last; empty while there is none.
    const std::string& JobPath() const { return jobPath_; }
    // The controller's name the settings file kept at start when it names no controller; empty when none.
    const std::string& UnknownController() const { return unknownController_; }
    // File › Set-up Sheet: a one-page PDF of the job, the set-up, the controller, the sizes, the passes and the
    // cycle time, and the toolpath's picture, written in one step.
    void WriteSetupSheetTo(const std::string& path);

    // What every handler calls after its own work: runs the generator on the inputs as they are now, puts
    // the program into Memo1 and hands it to the session. On failure Memo1 and the session keep the lines
    // written before the error, and the error is thrown on.
    void Regenerate();

    // Gives every input its tooltip, in the unit, feed mode and diameter or radius mode chosen now; nothing to
    // do while those stay as they were at the last call.
    void UpdateToolTips();

    // The inputs as the controls hold them now.
    TGCodeInputs Snapshot() const;
    // Puts inputs into the controls (the edit texts, check states, item indexes and the box lines).
    void PutInputs(const TGCodeInputs& inputs);
    // The machine set-up as its controls hold it now, and put into them.
    TMachineSetup SetupSnapshot() const;
    void PutSetup(const TMachineSetup& setup);

    DecimalSeparator Separator() const { return session_.Separator(); }
    // The program shown, for the views that follow it.
    TProgramSession& Session() { return session_; }
    const TProgramSession& Session() const { return session_; }
    // The settings file: the inputs are saved into it at the end, and the window's own sections (the
    // controller chosen, where the preview was) are kept in it by name.
    TSettingsFile& Settings() { return settings_; }
    const TSettingsFile& Settings() const { return settings_; }
    // Whether the change handlers are attached (from the end of FormCreate on).
    bool Wired() const { return !wiring_.empty(); }

    // The help box's title and text.
    static QString HelpTitle();
    static QString HelpText();

    // Adds a menu to the menu bar just before Help, for the commands of another window (the toolpath
    // preview's View menu).
    QMenu* AddMenuBeforeHelp(const QString& caption);

    // Places the window in the middle of its screen's free area, its title bar always on it.
    void CentreOnScreen();

    // The title bar, the menu and the inputs on the screen: the outer frame down to where the output box
    // begins.
    QRect InputsFrame() const;
    // Selects the program line (from 0) in the output box and scrolls it into view; a line the box does not
    // hold selects nothing.
    void SelectProgramLine(int line);

signals:
    // After every regeneration of Memo1, successful or not, once the session has announced it.
    void Regenerated();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct TFormControlsAccess;
    class TMemoSink;

    void BuildControls(QWidget* client);
    void BuildMenus();
    void SetTabOrder();
    void FindInputControls();
    // Puts a whole job into the controls with the handlers detached, applies the check boxes' rules and
    // regenerates once.
    void PutJob(const TGCodeInputs& inputs, const TMachineSetup& setup);
    QString ChooseFile(const QString& title, const QString& suggested, const QString& filter, bool save);
    void ShowJobInTitle();
    void AttachHandlers();
    void DetachHandlers();
    void ReadDecimalSeparator();
    void BoxChanged(const QPlainTextEdit* box, QString& lastText);
    static void SetColor(QLineEdit* edit, TColor color);

    TFormHooks hooks_;
    TSettingsFile settings_;
    // The inputs as the settings file gave them, so that a box the user left as it was saves them unchanged.
    TGCodeInputs loaded_;
    QWidget* client_;
    std::unique_ptr<TMemoSink> sink_;
    TProgramSession session_;
    bool regenerating_ = false;
    // Each input's control, in the order of InputRows; made once, with the window.
    struct TInputControl {
        const TInputRow* Row;
        QWidget* Control;
        QString LastText;  // a multi-line box: its text when it last changed
    };
    std::vector<TInputControl> inputControls_;
    // Each set-up field's control, in the order of SetupRows.
    struct TSetupControl {
        const TSetupRow* Row;
        QWidget* Control;
    };
    std::vector<TSetupControl> setupControls_;
    std::string jobPath_;
    std::string unknownController_;
    QString lastSheet_;
    // Every control of the layout with its row, in the layout's order; made once, with the window.
    struct TLaidOutControl {
        const TControlRow* Row;
        QWidget* Control;
    };
    std::vector<TLaidOutControl> controls_;
    // The choices the tooltips were last given for; none before the first time.
    std::optional<TToolTipChoices> toolTipsFor_;
    std::vector<QMetaObject::Connection> wiring_;
    QMetaObject::Connection memoEdits_;
};

}  // namespace cylgen
