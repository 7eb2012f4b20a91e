/*
 * Gives tests one program-wide AppContext and thin wrappers that call the program's own routines
 * with it. whenModal polls every 10 ms for a named modal window and acts on it once, which
 * startOnDefaultData uses to clear the start-up message before running Main.
 */
#include "GuiTestSupport.h"

#include "gui/app/AppContext.h"
#include "gui/app/AppRoutines.h"
#include "gui/app/MessageService.h"
#include "gui/app/frmMain.h"
#include "gui/app/Startup.h"

#include <QApplication>
#include <QCheckBox>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTest>
#include <QTimer>

void whenModal(QObject* context, const QString& name, std::function<void(QWidget*)> act)
{
    // Parented to context, so it is deleted with context if the window never shows.
    auto* timer = new QTimer(context);
    QObject::connect(timer, &QTimer::timeout, context, [timer, name, act] {
        QWidget* w = QApplication::activeModalWidget();
        // Other modal windows are left alone; polling goes on.
        if (!w || w->objectName() != name)
            return;
        // Stopped before act runs, so act runs only once.
        timer->stop();
        timer->deleteLater();
        act(w);
    });
    timer->start(10);
}

bool startOnDefaultData()
{
    vz::gui::messages().setRecording(true);
    QObject guard;
    whenModal(&guard, QStringLiteral("frmStartMessage"), [](QWidget* w) {
        w->findChild<QCheckBox*>(QStringLiteral("Check1"))->setChecked(false);
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("OKButton")), Qt::LeftButton);
    });
    return vz::gui::Main({QStringLiteral("vellzip")});
}

namespace vz::gui {

AppContext& ctx()
{
    // Made on first call, from the environment as it is at that moment.
    static std::unique_ptr<AppContext> context;
    if (!context)
        context =
            std::make_unique<AppContext>(app::Locations::fromEnvironment(QProcessEnvironment::systemEnvironment()));
    return *context;
}

MessageService& messages()
{
    return ctx().messages;
}

FileDialogService& fileDialog()
{
    return ctx().files;
}

app::SettingsStore& settings()
{
    return ctx().store;
}

frmMain* mainWindow()
{
    return ctx().mainWindow;
}

bool Main(const QStringList& arguments)
{
    return Main(ctx(), arguments);
}

void SetCurrentZip(const QString& zip)
{
    SetCurrentZip(ctx(), zip);
}

void AddRecentZip(const QString& zip)
{
    AddRecentZip(ctx(), zip);
}

void CloseAllChildren()
{
    CloseAllChildren(ctx());
}

bool runCommand(const QString& name, const QVariantMap& args)
{
    return ctx().windows.run(ctx(), name, args);
}

void registerWindow(const QString& name, std::function<QWidget*(const QVariantMap& args)> factory)
{
    // The test's factory ignores the context the registry passes.
    ctx().windows.addWindow(name, [factory](AppContext&, const QVariantMap& args) { return factory(args); });
    // Before start-up there is no main window to refresh.
    if (frmMain* m = mainWindow())
        m->refreshCommandAvailability();
}

void registerCommand(const QString& name, std::function<void(const QVariantMap& args)> handler)
{
    ctx().windows.addCommand(name, [handler](AppContext&, const QVariantMap& args) { handler(args); });
    if (frmMain* m = mainWindow())
        m->refreshCommandAvailability();
}

} // namespace vz::gui
