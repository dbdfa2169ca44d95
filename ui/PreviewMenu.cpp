/*
 * Adds the menu item that opens the toolpath preview, and finds that window again. It is made at
 * the first trigger as a child of the form; later triggers find it among the form's children, so
 * no pointer to it is kept here.
 */
#include "ui/PreviewMenu.h"

#include "ui/Application.h"
#include "ui/CylinderForm.h"

#include <QAction>
#include <QMenu>

#include <utility>

namespace cylgen {

QAction* AddPreviewMenu(TCylinderForm& form, TPreviewHooks hooks)
{
    QMenu* view = form.AddMenuBeforeHelp(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("View1"));
    QAction* item = view->addAction(TPreviewWindow::Title());
    item->setObjectName(QStringLiteral("ToolpathPreview1"));
    // With the form as context the connection ends when the form goes, and the captured reference
    // with it.
    QObject::connect(item, &QAction::triggered, &form, [&form, hooks = std::move(hooks)] {
        Guarded([&] {
            TPreviewWindow* preview = PreviewOf(form);
            if (!preview) {
                TPreviewOwner owner;
                owner.Window = &form;
                owner.Session = &form.Session();
                owner.Settings = &form.Settings();
                owner.InputsFrame = [&form] { return form.InputsFrame(); };
                owner.SelectProgramLine = [&form](int line) { form.SelectProgramLine(line); };
                preview = new TPreviewWindow(std::move(owner), hooks);
            }
            preview->Open();
        });
    });
    return item;
}

TPreviewWindow* PreviewOf(const TCylinderForm& form)
{
    // The preview hands owner.Window, here the form, to QWidget as its parent.
    return form.findChild<TPreviewWindow*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace cylgen
