#include "ui/RadioGroup.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace cylgen {

namespace {

// An option button that takes a click anywhere in its rectangle, not only on its circle and caption, as the
// buttons of a platform option group do.
class TGroupButton : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

}  // namespace

// The caption starts this far in from the frame's left line.
constexpr int CaptionIndent = 8;

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QWidget(parent), caption_(caption), group_(new QButtonGroup(this))
{
    // The buttons share the room below the caption evenly, one column.
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    UpdateMargins();
    int id = 0;
    for (const QString& item : items) {
        auto* button = new TGroupButton(item, this);
        group_->addButton(button, id++);
        column->addWidget(button);
        buttons_.push_back(button);
    }
    // idToggled(id, true) comes once per change of the chosen item, never for a click on the chosen one.
    connect(group_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (!checked)
            return;
        UpdateTabStop();
        emit Click();
    });
    UpdateTabStop();
}

void TRadioGroup::UpdateMargins()
{
    layout()->setContentsMargins(8, CaptionRect().bottom() + 1, 8, 2);
}

QRect TRadioGroup::CaptionRect() const
{
    const QFontMetrics fm(font());
    return {CaptionIndent, 0, fm.horizontalAdvance(caption_), fm.height()};
}

int TRadioGroup::FrameTop() const
{
    // Through the middle of the caption.
    return CaptionRect().center().y();
}

void TRadioGroup::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        UpdateMargins();
    QWidget::changeEvent(event);
}

void TRadioGroup::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette::ColorGroup state = isEnabled() ? QPalette::Active : QPalette::Disabled;
    // An etched frame: a shadow line with a light line beside it, over the whole rectangle below the top line.
    const QRect frame(0, FrameTop(), width() - 2, height() - FrameTop() - 2);
    p.setPen(palette().color(state, QPalette::Mid));
    p.drawRect(frame);
    p.setPen(palette().color(state, QPalette::Light));
    p.drawRect(frame.translated(1, 1));
    // The caption interrupts the top line.
    const QRect caption = CaptionRect();
    p.fillRect(caption, palette().brush(state, QPalette::Window));
    p.setPen(palette().color(state, QPalette::WindowText));
    p.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption_);
}

void TRadioGroup::UpdateTabStop()
{
    // The Tab key stops at the chosen item, or at the first when none is chosen.
    const int stop = std::max(ItemIndex(), 0);
    for (int i = 0; i < ItemCount(); ++i) {
        QRadioButton* button = buttons_[static_cast<std::size_t>(i)];
        const Qt::FocusPolicy policy = button->focusPolicy();
        button->setFocusPolicy(i == stop ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                         : Qt::FocusPolicy(policy & ~Qt::TabFocus));
    }
}

int TRadioGroup::ItemIndex() const
{
    return group_->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    if (index >= 0 && index < ItemCount()) {
        buttons_[static_cast<std::size_t>(index)]->setChecked(true);
        return;
    }
    // An exclusive group cannot uncheck its last button; drop the exclusivity for the moment.
    if (QAbstractButton* checked = group_->checkedButton()) {
        group_->setExclusive(false);
        checked->setChecked(false);
        group_->setExclusive(true);
        UpdateTabStop();
    }
}

}  // namespace cylgen
