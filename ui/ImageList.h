// The five 16 x 16 menu pictures: 0 Save As, 1 Exit, 2 Copy, 3 Paste, 4 Help.
#pragma once

#include <QIcon>
#include <QList>

namespace cylgen {

class TImageList {
public:
    enum Picture { SaveAs = 0, Exit = 1, Copy = 2, Paste = 3, Help = 4, Count = 5 };

    // Each picture is the desktop theme's icon for the command where the theme has one, otherwise a small
    // drawing of our own, so the menu never shows a hole. A picture is looked up or drawn when it is first
    // shown, not at start-up: the menus are closed then.
    TImageList();

    QIcon Icon(int index) const { return icons_.value(index); }
    int Size() const { return static_cast<int>(icons_.size()); }

    // The picture itself, looked up or drawn now.
    static QIcon Picture(int index);

    // The drawing of our own for a picture (16 x 16, transparent background).
    static QIcon Drawn(int index);
    // The freedesktop icon name tried first for a picture.
    static const char* ThemeName(int index);

private:
    QList<QIcon> icons_;
};

}  // namespace cylgen
