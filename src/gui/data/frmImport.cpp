/*
 * Runs the database import window, which holds a combo of import choices, a path box, and Browse,
 * OK and Close buttons. Picking a choice fills the path box from the saved state. OK checks the
 * path, asks for confirmation, validates the file, stores the path in both state and registry, and
 * then starts a Job that calls data::importDatabase. While the job runs, m_job is set and the
 * controls are disabled. The job's finished handler clears m_job, reports success or any error
 * other than a cancel, and calls importEnded to clear the results panel, restore the cursor and
 * re-enable the controls. Esc, closing the window or destroying it cancels the job.
 */
#include "gui/data/frmImport.h"

#include "gui/app/AppContext.h"
#include "gui/app/ChildWindow.h"
#include "gui/app/Controls.h"
#include "gui/app/FileDialogService.h"
#include "gui/app/MessageService.h"
#include "gui/app/WindowPosition.h"
#include "gui/app/frmMain.h"
#include "core/app/vellRegMgr.h"
#include "core/common/Formats.h"
#include "core/common/Job.h"
#include "core/data/Connections.h"
#include "core/data/DatabaseImport.h"
#include "core/data/DatabaseSource.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vz::gui {
frmImport::frmImport(AppContext& context, QWidget* parent) : QWidget(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(QStringLiteral("vellZip Manager - Database Import"));
    setBorderStyle(this, FixedDialog);
    // buildUi must run first, because it creates m_combo1 and the other controls that the
    // following lines use.
    buildUi();

    // Load: the choices, the first one selected (which fills in its path).
    m_combo1->addItems(data::importChoices());
    m_combo1->setCurrentIndex(0);
    // Called directly because QComboBox::activated fires only on a user pick, so setCurrentIndex
    // alone would leave the path box empty.
    comboClicked();

    // activated rather than currentIndexChanged: only a choice the user makes refills the path
    // box, so a typed path survives programmatic index changes.
    connect(m_combo1, &QComboBox::activated, this, &frmImport::comboClicked);
    connect(m_command1, &QPushButton::clicked, this, &frmImport::browseClicked);
    connect(m_okButton, &QPushButton::clicked, this, &frmImport::okClicked);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
}

frmImport::~frmImport()
{
    // A job still running is cancelled with it and rolls its transaction back on its own.
    if (m_job) {
        m_job->cancel();
        // Pops the wait cursor that okClicked pushed and clears the status panel; the finished
        // handler may never get to do that once the window is gone.
        importEnded();
    }
}

void frmImport::buildUi()
{
    m_combo1 = new QComboBox;
    m_combo1->setObjectName(QStringLiteral("Combo1"));
    m_txtdbLoc = new QLineEdit;
    m_txtdbLoc->setObjectName(QStringLiteral("txtdbLoc"));
    m_txtdbLoc->setMinimumWidth(360);
    m_command1 = makeButton(QStringLiteral("Command1"), QStringLiteral("Browse"));
    m_okButton = makeButton(QStringLiteral("OKButton"), QStringLiteral("OK"));
    m_closeButton = makeButton(QStringLiteral("CloseButton"), QStringLiteral("Close"));

    auto* frame = new QGroupBox(QStringLiteral(" Database Import "));
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* grid = new QGridLayout(frame);
    grid->addWidget(m_combo1, 0, 0, 1, 3);
    auto* label = new QLabel(QStringLiteral("Database Name:"));
    label->setObjectName(QStringLiteral("Label1"));
    label->setBuddy(m_txtdbLoc);
    grid->addWidget(label, 1, 0);
    grid->addWidget(m_txtdbLoc, 1, 1);
    grid->addWidget(m_command1, 1, 2);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
}

void frmImport::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Done once, on the first show; later shows keep wherever the window is now.
    if (!m_positionRestored) {
        m_positionRestored = true;
        RestoreWindowPosition(m_ctx, this);
    }
}

void frmImport::closeEvent(QCloseEvent* event)
{
    // Closing mid-import stops it; the rollback is quick, and the window reports the end before
    // it goes, so the status panel and the pointer are put back.
    if (m_job) {
        m_job->cancel();
        m_job->wait();
    }
    SaveWindowPosition(m_ctx, this);
    QWidget::closeEvent(event);
}

void frmImport::keyPressEvent(QKeyEvent* event)
{
    // Esc is taken only while a job runs. With the controls disabled, setControlsEnabled has given
    // the window the focus, so the key arrives here; otherwise it goes to the base class.
    if (m_job && event->key() == Qt::Key_Escape) {
        m_job->cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmImport::comboClicked()
{
    // importSourceOf yields an optional. A choice that names no source is empty and compares
    // unequal to both sources, so the path box is cleared.
    const auto source = data::importSourceOf(m_combo1->currentText());
    if (source == data::ImportSource::Register)
        m_txtdbLoc->setText(m_ctx.state.ZipProPath);
    else if (source == data::ImportSource::Census)
        m_txtdbLoc->setText(m_ctx.state.ZipDemoPath);
    else
        m_txtdbLoc->clear();
}

void frmImport::browseClicked()
{
    // The dialog service is shared through the context, so every field it reads is set here,
    // including clearing DefaultExt, rather than trusting what another window left behind.
    FileDialogService& dialog = m_ctx.files;
    dialog.DialogTitle = QStringLiteral("Open");
    dialog.Filter = QStringLiteral("Database Files (*.db)|*.db");
    dialog.FileName = m_txtdbLoc->text();
    dialog.DefaultExt.clear();
    // The path box changes only when ShowOpen returns true; a cancelled dialog keeps the old text.
    if (dialog.ShowOpen(this))
        m_txtdbLoc->setText(dialog.FileName);
}

void frmImport::okClicked()
{
    // A second OK while an import runs does nothing.
    if (m_job)
        return;
    const QString path = m_txtdbLoc->text();
    // A path of only blanks counts as empty. The box gets the focus so the user can type one.
    if (fmt::trimBlanks(path).isEmpty()) {
        m_ctx.messages.showMessage(QStringLiteral("You must enter a valid database name."), 2);
        m_txtdbLoc->setFocus();
        return;
    }
    if (m_ctx.messages.showMessage(QStringLiteral("Import ") + path +
                                       QStringLiteral("?\r\nThis may take several minutes on slower machines."),
                                   5, msgstyle::OkCancel) != msganswer::Ok)
        return;

    // The wait cursor is pushed before validation. Every way out from here pops it exactly once: a
    // failed validation, registerAndImport returning false, or importEnded when the job ends.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString choice = m_combo1->currentText();
    if (!data::ValidateExternalDb(choice, path, m_ctx.messages)) {
        QApplication::restoreOverrideCursor();
        return;
    }
    showInResults(m_ctx, QStringLiteral("Working..."));
    // False means no job was started, because the choice names no source, so the panel and cursor
    // are restored here instead of by importEnded.
    if (!registerAndImport(choice, path)) {
        showInResults(m_ctx, QString());
        QApplication::restoreOverrideCursor();
    }
}

bool frmImport::registerAndImport(const QString& choice, const QString& path)
{
    const auto source = data::importSourceOf(choice);
    // The choice may have changed text since the combo filled the path, so an unknown one stops
    // here before anything is stored.
    if (!source)
        return false;
    // The path is the source's from now on, whether or not the copy succeeds.
    app::vellRegMgr reg(m_ctx.store);
    if (*source == data::ImportSource::Register) {
        m_ctx.state.ZipProPath = path;
        // State and registry are updated together; comboClicked reads the state copy, so the next
        // pick of this choice shows the new path.
        reg.SetValue(QStringLiteral("ZipPro"), 1, path);
    } else {
        m_ctx.state.ZipDemoPath = path;
        reg.SetValue(QStringLiteral("ZipDemo"), 1, path);
    }

    // The master database is described by value (work path, workgroup, user, password), so the job
    // does not read m_ctx while it runs.
    const data::DatabaseSource master{m_ctx.state.ZipWorkPath, data::kMasterWorkgroup, m_ctx.state.DbUserId,
                                      m_ctx.state.DbPassword};
    auto* job = new Job(this);
    // Set before start so that importing() and okClicked's guard see the job at once.
    m_job = job;
    connect(job, &Job::finished, this, [this, job, path](const Status& status) {
        // m_job is cleared first so the window accepts a new OK. deleteLater is used because the
        // job is still emitting this signal.
        m_job = nullptr;
        job->deleteLater();
        // A cancelled import is not reported as an error; only other failures show
        // invalidDatabaseText with the path.
        if (status)
            m_ctx.messages.showMessage(
                QStringLiteral("Import complete. Please Compact the Database as soon as possible."), 1);
        else if (status.error() != jobCancelledError())
            m_ctx.messages.showMessage(data::invalidDatabaseText(path, status.error()), 2);
        importEnded();
    });
    // Disabling also moves the focus to the window itself, which lets keyPressEvent see Esc.
    setControlsEnabled(false);
    // The work lambda captures source, master and path by value and not this, so it touches
    // nothing of the window.
    job->start([source = *source, master, path](JobControl& control) {
        return data::importDatabase(source, master, path, control);
    });
    return true;
}

void frmImport::importEnded()
{
    showInResults(m_ctx, QString());
    QApplication::restoreOverrideCursor();
    setControlsEnabled(true);
}

void frmImport::setControlsEnabled(bool enabled)
{
    // The list covers every interactive control; the window itself stays enabled so it can still
    // take keys.
    for (QWidget* control : {static_cast<QWidget*>(m_combo1), static_cast<QWidget*>(m_txtdbLoc),
                             static_cast<QWidget*>(m_command1), static_cast<QWidget*>(m_okButton),
                             static_cast<QWidget*>(m_closeButton)})
        control->setEnabled(enabled);
    // With every control disabled, the window itself takes the keys, Esc among them.
    if (!enabled)
        setFocus();
}

// The opening arguments are ignored; each call makes a new window.
QWidget* frmImport::create(AppContext& context, const QVariantMap&)
{
    return new frmImport(context);
}

} // namespace vz::gui
