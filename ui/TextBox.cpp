#include "ui/TextBox.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

namespace cylgen {

TTextBox::TTextBox(QWidget* parent) : QPlainTextEdit(parent) {}

bool TTextBox::event(QEvent* event)
{
    const bool handled = QPlainTextEdit::event(event);
    // The box's own paint event draws its frame (the text is painted by the viewport inside it); the focus
    // frame goes over it, as wide as the frame.
    if (event->type() == QEvent::Paint && hasFocus()) {
        QPainter p(this);
        p.setPen(palette().color(QPalette::Active, QPalette::Highlight));
        const int width = std::max(1, frameWidth());
        for (int i = 0; i < width; ++i)
            p.drawRect(rect().adjusted(i, i, -1 - i, -1 - i));
    }
    return handled;
}

void TTextBox::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    update();
}

void TTextBox::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    update();
}

}  // namespace cylgen
