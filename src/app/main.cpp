#include "core/app/AppFolder.h"
#include "core/geo/VectorState.h"
#include "gui/app/AppContext.h"
#include "gui/app/Startup.h"

#include <QApplication>
#include <QProcessEnvironment>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Libraries loaded with the GUI leave the vector registers dirty, which slows every later
    // floating-point instruction of this thread several times over.
    vz::geo::clearUpperVectorState();
    QApplication::setApplicationName(QStringLiteral("vellZip Manager"));
    QApplication::setApplicationVersion(QStringLiteral(VELLZIP_VERSION));
    QApplication::setQuitOnLastWindowClosed(true);
    // The environment is read here once; everything below is handed what it needs.
    vz::gui::AppContext context(vz::app::Locations::fromEnvironment(QProcessEnvironment::systemEnvironment()));
    vz::gui::installTerminationHandler(context);
    if (!vz::gui::Main(context, QApplication::arguments()))
        return 0;
    return QApplication::exec();
}
