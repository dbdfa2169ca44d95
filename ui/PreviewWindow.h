// The toolpath preview: a window beside the main one that draws the program the window shows against the
// stock of its inputs, lists the safety check's findings and the reader's notes, shows the figures, and
// saves the picture as PNG or SVG. It follows the window's program session, so every regeneration and every
// edit of the output box at once; while it is closed it does not follow, and does no work at all.
#pragma once

#include "settings/SettingsFile.h"
#include "toolpath/Toolpath.h"
#include "ui/PreviewCanvas.h"
#include "ui/ProgramSession.h"

#include <QMetaObject>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <string>

class QBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;

namespace cylgen {

// Asks for the file a picture is saved to; returns its path, or an empty text when the user cancels.
// `selectedFilter` comes in as the filter to show chosen and goes out as the one the user chose.
using PictureFileChooser = std::function<QString(QWidget* parent, const QString& title, const QString& suggestedPath,
                                                 const QString& filters, QString* selectedFilter)>;

// What the preview takes from its surroundings; each member left empty means the real thing.
struct TPreviewHooks {
    PictureFileChooser ChoosePictureFile;  // the platform's save dialog
};

// The main window the preview belongs to, as the preview sees it.
struct TPreviewOwner {
    // The main window: the preview is a window of its own, placed beside it, closed when it is closed and
    // destroyed with it.
    QWidget* Window = nullptr;
    // The program the main window shows, which the preview follows while it is open.
    TProgramSession* Session = nullptr;
    // The settings file, whose section PreviewPlaceSection keeps where the user last put the preview; none:
    // the place is neither read nor kept.
    TSettingsFile* Settings = nullptr;
    // The main window's title bar, menu and inputs on the screen, which the preview leaves in sight.
    std::function<QRect()> InputsFrame;
    // Selects a program line (from 0) in the main window's output box and scrolls it into view.
    std::function<void(int line)> SelectProgramLine;
};

class TPreviewWindow : public QWidget {
    Q_OBJECT
public:
    // A window of the owner's main window, hidden until Open().
    explicit TPreviewWindow(TPreviewOwner owner, TPreviewHooks hooks = {});
    ~TPreviewWindow() override;

    // Shows the window beside the main window the first time, raises it every time.
    void Open();

    // The toolpath drawn now; empty while the window is closed.
    const TToolpath& Toolpath() const { return path_; }

    // The "Save Picture" command: asks for a file and writes the picture there, PNG or SVG by the file's
    // extension (without one, by the chosen file type, whose extension is added). Throws on a failed write.
    void SavePicture();

    TPreviewCanvas* Canvas;
    QLabel* Pointer;  // the coordinates under the mouse pointer
    // The findings, then the reader's notes, each wrapped to the list's width; a click selects the row's
    // program line. Beside the figures, or above them in a narrow window.
    QListWidget* Findings;
    QLabel* Figures;
    QPushButton* SavePictureButton;

    static QString Title() { return QStringLiteral("Toolpath Preview"); }
    // The program line a row of the findings list is about (Qt::UserRole), when it is about one.
    static constexpr int LineRole = Qt::UserRole;

    // At most this many findings and notes are listed; a last row counts the rest.
    static constexpr int MaxListed = 1000;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Rebuild(const std::string& program, const TGCodeInputs& inputs, DecimalSeparator separator,
                 const std::string& generationError);
    void FillLists();
    // Puts the figures beside the findings where the width allows, else below them, and fits the list.
    void ArrangeLists();
    // Makes the findings list as high as its wrapped rows, within bounds.
    void FitFindings();
    void PlaceBesideOwner();
    bool PlaceAsRemembered();
    void RememberPlace();

    TPreviewOwner owner_;
    TPreviewHooks hooks_;
    QBoxLayout* lists_ = nullptr;
    TToolpath path_;
    QMetaObject::Connection following_;
    bool placed_ = false;
    QString lastPicture_;
    QString lastFilter_;
};

}  // namespace cylgen
