// A second yardstick for cylgen's start-up: a main window of the same size holding the same kinds and numbers
// of Qt controls as cylgen's (labels, line edits, a check box, two radio groups, three text boxes, a menu bar
// with three menus) in the same font, and none of cylgen's own code. What cylgen costs beyond it is its own.
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>

int main(int argc, char** argv)
{
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("controls main window"));

    const QString tahoma = QStringLiteral("Tahoma");
    if (!QFontDatabase::families().contains(tahoma, Qt::CaseInsensitive))
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
    QFont font(tahoma);
    font.setPixelSize(11);
    window.setFont(font);

    auto* client = new QWidget(&window);
    window.setCentralWidget(client);
    for (int i = 0; i < 13; ++i)
        (new QLabel(QStringLiteral("Label %1").arg(i), client))->setGeometry(8, 8 + 24 * i, 120, 13);
    for (int i = 0; i < 12; ++i)
        (new QLineEdit(QString::number(0.5 * i), client))->setGeometry(392, 8 + 24 * i, 121, 21);
    (new QCheckBox(QStringLiteral("Line Numbers"), client))->setGeometry(160, 8, 120, 17);
    for (int g = 0; g < 2; ++g) {
        auto* group = new QGroupBox(QStringLiteral("Group %1").arg(g), client);
        group->setGeometry(160, 40 + 90 * g, 140, 80);
        for (int i = 0; i < 3; ++i) {
            auto* radio = new QRadioButton(QStringLiteral("Choice %1").arg(i), group);
            radio->setGeometry(8, 16 + 20 * i, 120, 17);
            radio->setChecked(i == 0);
        }
    }
    for (int i = 0; i < 3; ++i) {
        auto* box = new QPlainTextEdit(client);
        box->setGeometry(8 + 220 * i, 340, 210, 100);
        box->setPlainText(QStringLiteral("N1 G0 X12.5 Z1.0\nN2 G1 X11.5 F0.2\n"));
    }
    for (const char* title : {"File", "Edit", "Help"}) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromLatin1(title));
        menu->addAction(QStringLiteral("First"));
        menu->addAction(QStringLiteral("Second"));
    }

    window.resize(659, 698);
    window.show();
    return app.exec();
}
