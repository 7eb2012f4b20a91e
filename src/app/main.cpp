#include "gui/app/Startup.h"
#include "core/geo/VectorState.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Libraries loaded with the GUI leave the vector registers dirty, which slows every later
    // floating-point instruction of this thread several times over.
    vz::geo::clearUpperVectorState();
    QApplication::setApplicationName(QStringLiteral("vellZip Manager"));
    QApplication::setApplicationVersion(QStringLiteral(VELLZIP_VERSION));
    QApplication::setQuitOnLastWindowClosed(true);
    vz::gui::installTerminationHandler();
    if (!vz::gui::Main(QApplication::arguments()))
        return 0;
    return QApplication::exec();
}
