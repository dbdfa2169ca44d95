// The toolpath preview: a window beside the main one that draws the program the window shows against the
// stock of its inputs, lists the safety check's findings and the reader's notes, shows the figures, and
// saves the picture as PNG or SVG. It follows the window's program session, so every regeneration and every
// edit of Memo1 at once; while it is closed it does not follow, and does no work at all.
#pragma once

#include "Toolpath.h"
#include "ToolpathPicture.h"

#include <QMetaObject>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QAction;
class QLabel;
class QListWidget;
class QPushButton;

namespace cylgen {

class TCylinderForm;

// Asks for the file a picture is saved to; returns its path, or an empty text when the user cancels.
// `selectedFilter` comes in as the filter to show chosen and goes out as the one the user chose.
using PictureFileChooser = std::function<QString(QWidget* parent, const QString& title, const QString& suggestedPath,
                                                 const QString& filters, QString* selectedFilter)>;

// What the preview takes from its surroundings; each member left empty means the real thing.
struct TPreviewHooks {
    PictureFileChooser ChoosePictureFile;  // the platform's save dialog
};

// The drawing: zoomed to fit at every new toolpath; the wheel zooms about the mouse pointer, dragging with
// the left button pans, a double click fits again.
class TPreviewCanvas : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewCanvas(const TToolpath& path, QWidget* parent = nullptr);

    const TPreviewOptions& Options() const { return options_; }
    // Where the drawing is now, for the widget's size and font.
    TPreviewLayout Layout() const;

    void FitView();
    // Zooms by `factor` keeping the point under `position` (widget pixels) where it is.
    void ZoomAt(QPointF position, double factor);
    void PanBy(QPointF delta);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    const TToolpath& path_;
    TPreviewOptions options_;
    std::optional<QPoint> dragFrom_;
};

class TPreviewWindow : public QWidget {
    Q_OBJECT
public:
    // A window of the form's (closed with it, destroyed with it), hidden until Open().
    explicit TPreviewWindow(TCylinderForm& form, TPreviewHooks hooks = {});
    ~TPreviewWindow() override;

    // Shows the window beside the form the first time, raises it every time.
    void Open();

    // The toolpath drawn now; empty while the window is closed.
    const TToolpath& Toolpath() const { return path_; }

    // The "Save Picture" command: asks for a file and writes the picture there, PNG or SVG by the file's
    // extension (without one, by the chosen file type, whose extension is added). Throws on a failed write.
    void SavePicture();

    TPreviewCanvas* Canvas;
    QListWidget* Findings;   // the findings, then the reader's notes
    QLabel* Figures;
    QPushButton* SavePictureButton;

    static QString Title() { return QStringLiteral("Toolpath Preview"); }
    // At most this many findings and notes are listed; a last row counts the rest.
    static constexpr int MaxListed = 1000;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Rebuild(const std::string& program, const TGCodeInputs& inputs, DecimalSeparator separator);
    void FillLists();
    void PlaceBesideForm();

    TCylinderForm& form_;
    TPreviewHooks hooks_;
    TToolpath path_;
    QMetaObject::Connection following_;
    bool placed_ = false;
    QString lastPicture_;
    QString lastFilter_;
};

// Adds the menu "View" with the item "Toolpath Preview" just before Help; the item opens the preview (made
// on first use) or raises it. Returns the item.
QAction* AddPreviewMenu(TCylinderForm& form, TPreviewHooks hooks = {});

// The form's preview window; nullptr until it is first opened.
TPreviewWindow* PreviewOf(const TCylinderForm& form);

} // namespace cylgen
