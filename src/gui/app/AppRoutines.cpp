/*
 * Free routines over the shared context: setting and filing the current ZIP code, opening the ZIP
 * finder for a text box, running the default ZIP action, closing children, clipboard copy and
 * paste of the focused control, temporary file names and the start check. Whatever needs the main
 * window goes through context.mainWindow, a guarded pointer that may be null, and each routine
 * checks it before use.
 */
#include "gui/app/AppRoutines.h"

#include "gui/app/AppContext.h"
#include "gui/app/ChildWindow.h"
#include "gui/app/WindowRegistry.h"
#include "gui/app/frmMain.h"
#include "gui/app/frmStartMessage.h"
#include "core/app/Settings.h"
#include "core/common/Formats.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace vz::gui {

void SetCurrentZip(AppContext& context, const QString& zip)
{
    QString formatted = zip;
    // Numeric input goes through the "00000" picture; any other text is kept as given.
    if (fmt::isNumeric(zip))
        formatted = fmt::picture(fmt::numericValue(zip), u"00000");
    context.state.CurrentZip = formatted;
    // State is updated even with no main window; only the display is skipped.
    if (frmMain* m = context.mainWindow.data())
        m->showCurrentZip(formatted);
    // The formatted code, not the raw input, is what the recent list receives.
    AddRecentZip(context, formatted);
}

void AddRecentZip(AppContext& context, const QString& zip)
{
    context.recent.AddRecentZip(context.state, zip);
}

void LookUpZipInto(AppContext& context, QObject* target)
{
    // The target is stored before the main-window check, so it is set even when no finder can be
    // opened.
    context.ZipLookupTarget = target;
    frmMain* main = context.mainWindow;
    if (!main)
        return;
    // An open finder is brought forward instead of a second one being opened.
    if (QWidget* finder = main->findChildWindow(QStringLiteral("frmZipFind")))
        ChildFrame(finder).activate();
    else
        main->openChild(QStringLiteral("frmZipFind"));
}

void RunDefaultZipAction(AppContext& context)
{
    const QString action = context.state.DefaultZipAction;
    frmMain* m = context.mainWindow.data();
    if (action == QStringLiteral("None") || !m)
        return;
    // An action matching none of these branches does nothing; for the ".htm" case the action text
    // itself is passed as the report template.
    if (action == QStringLiteral("Display TIGER Map"))
        m->openChild(QStringLiteral("frmTigerMapper"));
    else if (action == QStringLiteral("Display MapPoint Map"))
        m->openChild(QStringLiteral("DlgMap"));
    else if (action.endsWith(QStringLiteral(".htm")))
        context.windows.run(context, QStringLiteral("GenerateReport"),
                            {{QStringLiteral("zip"), context.state.CurrentZip}, {QStringLiteral("template"), action}});
}

void CloseAllChildren(AppContext& context)
{
    if (frmMain* m = context.mainWindow.data())
        m->CloseAllChildren();
}

void CopyActiveControl()
{
    QClipboard* clip = QApplication::clipboard();
    // Cleared first, so an unsupported or missing focus widget leaves the clipboard empty.
    clip->clear();
    QWidget* w = QApplication::focusWidget();
    if (!w)
        return;
    if (auto* e = qobject_cast<QLineEdit*>(w))
        clip->setText(e->text());
    else if (auto* c = qobject_cast<QComboBox*>(w))
        clip->setText(c->currentText());
    else if (auto* l = qobject_cast<QListWidget*>(w))
        clip->setText(l->currentItem() ? l->currentItem()->text() : QString());
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        clip->setText(p->toPlainText());
    else if (auto* t = qobject_cast<QTextEdit*>(w))
        clip->setText(t->toPlainText());
    else if (auto* pic = qobject_cast<QLabel*>(w); pic && !pic->pixmap().isNull())
        clip->setPixmap(pic->pixmap());
}

void PasteIntoActiveControl()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    QWidget* w = QApplication::focusWidget();
    // A null focus widget fails every qobject_cast, so nothing is pasted.
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        if (e->isEnabled() && !e->isReadOnly())
            e->setText(data->text());
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (c->isEnabled() && c->isEditable())
            c->setEditText(data->text());
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        if (p->isEnabled() && !p->isReadOnly())
            p->setPlainText(data->text());
    }
}

QString MakeTempFileName()
{
    // QDir::tempPath has no trailing separator, so one is added before the file name is made.
    return app::makeTempFileIn(QDir::tempPath() + QLatin1Char('/'));
}

QString MakeReportTempFileName(AppContext& context)
{
    // The application folder ends in a separator, so "Reports/" is appended directly.
    return app::makeTempFileIn(context.appFolder + QStringLiteral("Reports/"));
}

bool FileExists(const QString& path)
{
    // Empty text answers false without asking the file system.
    return !path.isEmpty() && QFileInfo::exists(path);
}

void StartupChecks(AppContext& context)
{
    AppContext& c = context;
    if (!c.connections.ZipDB)
        return;
    const auto warning = app::readCoWarning(*c.connections.ZipDB);
    // No warning value, or warnings switched off, ends the check quietly.
    if (!warning || !*warning)
        return;
    // The message appears only when MapPoint or the demographic data, or both, are unavailable.
    if (!c.state.MapPointAvailable || !c.state.DemographicAvailable) {
        frmStartMessage message(context, context.mainWindow.data());
        message.exec();
    }
}

} // namespace vz::gui
