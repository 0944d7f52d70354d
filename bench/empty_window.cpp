// The floor for a program's start: Qt shows an empty window and quits as soon as it is up. With
// "--label" the window shows one Chinese caption: the floor of any window with Chinese text, which
// has the system's fonts looked up and a Chinese one loaded.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(240, 320);
    if (QCoreApplication::arguments().contains(QStringLiteral("--label")))
        new QLabel(QStringLiteral("彩信编辑器"), &window);
    window.show();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return QApplication::exec();
}
