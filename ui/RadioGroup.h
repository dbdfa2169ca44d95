// An option group: a captioned frame holding one column of mutually exclusive option buttons, with an item
// index (0 for the first item, -1 when no item is chosen). The frame fills the group's rectangle; its caption
// stands on the frame's top line, near the left, interrupting it.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QButtonGroup;
class QRadioButton;

namespace cylgen {

class TRadioGroup : public QWidget {
    Q_OBJECT
public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent);

    QString title() const { return caption_; }
    // The rectangle of the caption and the height of the frame's top line, in the group's pixels.
    QRect CaptionRect() const;
    int FrameTop() const;

    int ItemIndex() const;
    // Chooses an item; -1 (or any index outside the items) shows no chosen item.
    void SetItemIndex(int index);

    int ItemCount() const { return static_cast<int>(buttons_.size()); }
    QRadioButton* Button(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }

signals:
    // The chosen item changed (by the user or by SetItemIndex). Choosing the item that is already chosen does
    // not emit it, and neither does clearing the choice to -1.
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void UpdateTabStop();
    void UpdateMargins();

    QString caption_;

    QButtonGroup* group_;
    std::vector<QRadioButton*> buttons_;
};

}  // namespace cylgen
