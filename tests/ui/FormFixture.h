// A window made on fixture settings in a fresh folder, with every modal box replaced by a recorder.
#pragma once

#include "generator/GCode.h"
#include "generator/TextLines.h"
#include "tests/common/FormControls.h"
#include "tests/common/WorkedExample.h"
#include "ui/Application.h"
#include "ui/CylinderForm.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace cylgen::test {

struct ShownBox {
    QString Caption;
    QString Text;
};

// The worked example as the settings section of Data.ini holds it.
inline std::string WorkedExampleIni()
{
    return "NumberLines=1\r\nLineNumberIncrement=10\r\nStartpointX=50\r\nStartpointZ=0\r\nEndpointX=48\r\n"
           "EndpointZ=-30\r\nClearanceX=1\r\nClearanceZ=1\r\nFeedrate=1\r\nRoughingDOC=0.5\r\nFinishDOC=0.05\r\n";
}

inline std::string ReadFileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll().toStdString();
}

inline void WriteFileBytes(const QString& path, const std::string& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

class FormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previous = SetErrorBoxPresenter([this](const QString& caption, const QString& text) {
            boxes.push_back({caption, text});
        });
    }
    void TearDown() override
    {
        form.reset();
        SetErrorBoxPresenter(previous);
    }

    QString IniPath() const { return dir.filePath(QStringLiteral("Data.ini")); }
    void WriteIni(const std::string& sectionBody) { WriteFileBytes(IniPath(), "[Quorvel]\r\n" + sectionBody); }

    // Hooks that open nothing modal; tests may change them before Open().
    TFormHooks Hooks()
    {
        TFormHooks hooks;
        hooks.SettingsPath = IniPath().toStdString();
        hooks.ShowHelpBox = [this](const QString& text, const QString& title) { helpBoxes.push_back({title, text}); };
        hooks.ExecuteSaveDialog = [](TSaveDialog&, QWidget*) {
            ADD_FAILURE() << "unexpected save dialog";
            return false;
        };
        hooks.DecimalPoint = [] { return QStringLiteral("."); };
        return hooks;
    }

    TCylinderForm& Open() { return Open(Hooks()); }
    TCylinderForm& Open(TFormHooks hooks)
    {
        form.reset();  // the old window saves its settings before the new one loads them
        form = TCylinderForm::Create(std::move(hooks));
        form->show();
        return *form;
    }

    std::string MemoText() const { return BoxText(Controls(*form).Memo1); }

    QTemporaryDir dir;
    std::unique_ptr<TCylinderForm> form;
    std::vector<ShownBox> boxes;
    std::vector<ShownBox> helpBoxes;
    ErrorBoxPresenter previous;
};

}  // namespace cylgen::test
