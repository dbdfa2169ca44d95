// A multi-line text box that shows when it has the keyboard focus: its frame is drawn in the highlight
// colour then, as the edit boxes' frames are.
#pragma once

#include <QPlainTextEdit>

namespace cylgen {

class TTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TTextBox(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace cylgen
