#include "app/Startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vellZip Manager"));
    QApplication::setApplicationVersion(QStringLiteral(VELLZIP_VERSION));
    QApplication::setQuitOnLastWindowClosed(true);
    vz::gui::installTerminationHandler();
    if (!vz::gui::Main(QApplication::arguments()))
        return 0;
    return QApplication::exec();
}
