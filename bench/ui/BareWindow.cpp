// The yardstick for cylgen's start-up: a bare Qt main window of the same size with nothing in it.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication app(qtArgc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare main window"));
    window.resize(659, 698);
    window.show();
    return app.exec();
}
