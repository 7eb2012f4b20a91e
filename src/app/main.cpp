#include "core/app/AppFolder.h"
#include "core/app/SingleInstance.h"
#include "core/geo/VectorState.h"
#include "gui/app/AppContext.h"
#include "gui/app/EndInOrder.h"
#include "gui/app/Startup.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcessEnvironment>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Libraries loaded with the GUI leave the vector registers dirty, which slows every later
    // floating-point instruction of this thread several times over.
    vz::geo::clearUpperVectorState();
    QApplication::setApplicationName(QStringLiteral("vellZip Manager"));
    QApplication::setApplicationVersion(QStringLiteral(VELLZIP_VERSION));
    // The installed desktop entry's id, so that the desktop matches windows to it.
    QApplication::setDesktopFileName(QStringLiteral("org.vellzip.Manager"));
    QApplication::setQuitOnLastWindowClosed(true);
    // The environment is read here once; everything below is handed what it needs.
    const auto locations = vz::app::Locations::fromEnvironment(QProcessEnvironment::systemEnvironment());
    // One program per application folder: a second start brings the first one forward.
    vz::app::SingleInstance instance(locations.appFolder);
    switch (instance.claim(QApplication::arguments().mid(1))) {
    case vz::app::SingleInstance::Claim::HandedOver:
        return 0;
    case vz::app::SingleInstance::Claim::Failed:
        QMessageBox::warning(nullptr, QStringLiteral("vellZip Manager"), instance.errorText());
        return 1;
    case vz::app::SingleInstance::Claim::First:
        break;
    }
    vz::gui::AppContext context(locations);
    QObject::connect(&instance, &vz::app::SingleInstance::commandLineReceived, &application,
                     [&context](const QStringList& arguments) { vz::gui::commandLineFromLaterStart(context, arguments); });
    vz::gui::installTerminationHandler(context);
    // For checking an installation ("1") or timing start-up ("now"): start, show the main
    // window once, end.
    if (const QString check = qEnvironmentVariable("VELLZIP_EXIT_AFTER_START"); !check.isEmpty())
        vz::gui::exitAfterFirstPaint(context, check == QLatin1String("now") ? vz::gui::FirstPaintEnd::Immediately
                                                                             : vz::gui::FirstPaintEnd::InOrder);
    if (!vz::gui::Main(context, QApplication::arguments()))
        return 0;
    return QApplication::exec();
}
