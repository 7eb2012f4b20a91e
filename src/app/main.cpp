#include "core/app/AppFolder.h"
#include "core/app/SingleInstance.h"
#include "core/geo/VectorState.h"
#include "gui/app/AppContext.h"
#include "gui/app/EndInOrder.h"
#include "gui/app/Startup.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

/// For timing start-up from outside: ends the process as soon as the main window has painted
/// for the first time, without tearing anything down.
class ExitAfterFirstPaint : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window()->objectName() == QLatin1String("frmMain")) {
            // Posted now, so it runs once this paint has ended.
            QMetaObject::invokeMethod(
                this,
                [] {
                    std::fflush(stdout);
                    _exit(0);
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    ExitAfterFirstPaint exitAfterFirstPaint;
    if (qEnvironmentVariableIsSet("VELLZIP_EXIT_AFTER_FIRST_PAINT"))
        application.installEventFilter(&exitAfterFirstPaint);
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
    // For checking an installation: start, show the main window once, end.
    if (!qEnvironmentVariableIsEmpty("VELLZIP_EXIT_AFTER_START"))
        vz::gui::exitAfterFirstPaint(context);
    if (!vz::gui::Main(context, QApplication::arguments()))
        return 0;
    return QApplication::exec();
}
