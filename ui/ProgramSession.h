// The program the window shows, for whoever views it: the inputs it was generated from, the decimal
// separator, and its text.
//
// A keystroke's road: the change handler calls TCylinderForm::Regenerate, which takes the inputs from the
// controls, runs the generator into the output box Memo1, and hands the text and the inputs to the session;
// the session announces them to its followers (the toolpath preview). An edit of Memo1 by hand is announced
// too, with the box's text and the inputs of the last regeneration.
#pragma once

#include "generator/GCode.h"
#include "toolpath/ControllerProfile.h"

#include <QObject>

#include <functional>
#include <string>

namespace cylgen {

class TProgramSession : public QObject {
    Q_OBJECT
public:
    // `readBox` gives the output box's text as it is now; it is asked only when someone wants the text and
    // the session does not hold it.
    explicit TProgramSession(std::function<std::string()> readBox, QObject* parent = nullptr);

    // The inputs of the last regeneration.
    const TGCodeInputs& Inputs() const { return inputs_; }
    // The machine set-up of the last regeneration.
    const TMachineSetup& Setup() const { return setup_; }
    // The decimal separator of the window's locale.
    DecimalSeparator Separator() const { return separator_; }
    // The program as it stands: after a regeneration the generator's text (every line followed by "\n"),
    // after an edit by hand the box's text. While nobody follows, the session keeps no copy of the program:
    // the text is then read from the box when asked for.
    const std::string& Text() const;

    // Whether anyone follows Changed.
    bool Followed() const;

    // A new locale: the next regeneration writes numbers with this separator. Announces nothing.
    void SetSeparator(DecimalSeparator separator) { separator_ = separator; }

    // The controller the program is written and checked for. A new one announces nothing: the window
    // regenerates.
    TController Controller() const { return controller_; }
    void SetController(TController controller) { controller_ = controller; }
    // Whether the roughing is written as the controller's own cycle (G71/G70) where the controller has one.
    bool RoughingCycle() const { return roughingCycle_; }
    void SetRoughingCycle(bool on) { roughingCycle_ = on; }
    // The words the program is written in: the controller's, the roughing as its cycle when asked and it has one.
    TProgramDialect Dialect() const
    {
        TProgramDialect dialect = ProfileOf(controller_).Dialect;
        dialect.RoughingCycle = roughingCycle_ && dialect.CycleWords != TCycleWords::None;
        return dialect;
    }

    // The error that stopped the last regeneration short of the program's end, as the error box words it
    // before its full stop; empty when it ran to the end. An edit by hand does not change it: the lines the
    // failed run left are still short of the end.
    const std::string& GenerationError() const { return generationError_; }

    // A regeneration put `text`, generated from `inputs` and `setup`, into the output box (when it failed, the
    // lines written before the error, and the error's message). Announces the change.
    void Generated(std::string text, TGCodeInputs inputs, std::string error = {}, TMachineSetup setup = {});

    // The output box was edited by hand. Announces the change when someone follows.
    void Edited();

signals:
    // The program changed: its text, the inputs and separator it is read with, and the error that stopped
    // its generation short of the end (GenerationError; empty when it ran to the end).
    void Changed(const std::string& text, const TGCodeInputs& inputs, DecimalSeparator separator,
                 const std::string& generationError);

private:
    std::function<std::string()> readBox_;
    TGCodeInputs inputs_;
    TMachineSetup setup_;
    DecimalSeparator separator_ = U'.';
    TController controller_ = TController::LinuxCnc;
    bool roughingCycle_ = false;
    mutable std::string text_;
    mutable bool textInBox_ = false;  // text_ is out of date: the box's text counts
    std::string generationError_;
};

}  // namespace cylgen
