/*
 * Implements the export wizard: a tab bar over three panels (options, SQL and fields) with a table
 * choice, an output file, a file type and heading switch, an editable SQL text and a checkable
 * field list. Choosing a table loads its field names, and every tick change rebuilds the SQL text
 * from currentSettings; option files save and restore the same settings. Export checks the table
 * and file, then runs exportTable in a ValueJob on a data source derived from the shared
 * connection, keeping the controls disabled until the job's finished handler calls exportEnded and
 * reports the outcome. An application-wide event filter gives the window Ctrl+Tab and, during an
 * export, the cancel key.
 */
#include "gui/export/frmExportWiz.h"

#include "gui/app/AppContext.h"
#include "gui/app/AppRoutines.h"
#include "gui/app/BusyCursor.h"
#include "gui/app/ChildWindow.h"
#include "gui/app/Controls.h"
#include "gui/app/FileDialogService.h"
#include "gui/app/MessageService.h"
#include "gui/app/WindowPosition.h"
#include "gui/app/frmMain.h"
#include "core/common/Formats.h"
#include "core/common/Job.h"
#include "core/data/Connections.h"
#include "core/data/DatabaseSource.h"
#include "core/export/TableExport.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QVBoxLayout>

namespace vz::gui {
namespace {

// Line break used inside the message texts, between a heading and an error description.
const QString kCrLf = QStringLiteral("\r\n");
// One filter shared by Save Options, Load Options and fGetFilter, so all three offer the same file
// type.
const QString kOptionsFilter = QStringLiteral("Export Options (*.exp)|*.exp");

} // namespace

// m_db takes the shared ZipDB connection when the window is built and holds it until closeEvent
// resets it; every database step checks it first.
frmExportWiz::frmExportWiz(AppContext& context, QWidget* parent)
    : QWidget(parent), m_ctx(context), m_db(m_ctx.connections.ZipDB)
{
    setObjectName(QStringLiteral("frmExportWiz"));
    setWindowTitle(QStringLiteral("vellZip Manager - Export Wizard"));
    setBorderStyle(this, FixedDialog);
    buildUi();

    connect(m_tbsOptions, &QTabBar::currentChanged, this, &frmExportWiz::selectTab);
    // activated fires only on a user pick, so showSettings setting the index does not reload the
    // field list and discard the ticks it shows.
    connect(m_combo1, &QComboBox::activated, this, [this](int index) { tableChosen(m_combo1->itemText(index)); });
    connect(m_list1, &QListWidget::itemChanged, this, &frmExportWiz::fieldTicked);
    // toggled fires on both checking and unchecking, so with the exclusive pair every change of
    // file type reaches fileTypeChosen.
    connect(m_optComma, &QRadioButton::toggled, this, &frmExportWiz::fileTypeChosen);
    connect(m_cmdBrowse, &QPushButton::clicked, this, &frmExportWiz::browseClicked);
    connect(m_cmdExport, &QPushButton::clicked, this, &frmExportWiz::exportClicked);
    connect(m_cmdTestSQL, &QPushButton::clicked, this, &frmExportWiz::testSqlClicked);
    connect(m_cmdSaveOption, &QPushButton::clicked, this, &frmExportWiz::saveOptionClicked);
    connect(m_cmdLoadOption, &QPushButton::clicked, this, &frmExportWiz::loadOptionClicked);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmExportWiz::closeClicked);

    selectTab(0);
    // Runs after selectTab so the Options panel is already showing if the table list fails and
    // reports an error.
    fillTableList();
    // The window sees keys first: Ctrl+Tab moves between the tabs, Esc stops an export.
    qApp->installEventFilter(this);
}

frmExportWiz::~frmExportWiz()
{
    // The filter is application-wide, so it must be removed before the window goes, or it would
    // keep receiving events.
    qApp->removeEventFilter(this);
    if (m_export)
        m_export->cancel();
}

QWidget* frmExportWiz::create(AppContext& context, const QVariantMap&)
{
    return new frmExportWiz(context);
}

void frmExportWiz::buildUi()
{
    m_tbsOptions = new QTabBar;
    m_tbsOptions->setObjectName(QStringLiteral("tbsOptions"));
    m_tbsOptions->setFocusPolicy(Qt::NoFocus);
    // Each tab carries a caption, a key stored as tab data (empty for Options) and a tool tip.
    const struct
    {
        const char* caption;
        const char* key;
        const char* toolTip;
    } tabs[] = {{"Options", "", "Select Export Options"},
                {"SQL", "SQL", "View or Edit Export SQL"},
                {"Fields", "FLDS", "Select Fields to Export"}};
    for (const auto& tab : tabs) {
        const int i = m_tbsOptions->addTab(QString::fromLatin1(tab.caption));
        m_tbsOptions->setTabData(i, QString::fromLatin1(tab.key));
        m_tbsOptions->setTabToolTip(i, QString::fromLatin1(tab.toolTip));
    }

    auto* panels = new QStackedWidget;
    // The panel order must match the tab order, because selectTab and the stack both index them by
    // the tab number.
    m_picOptions = {buildOptionsPanel(), buildSqlPanel(), buildFieldsPanel()};
    for (std::size_t i = 0; i < m_picOptions.size(); ++i) {
        m_picOptions[i]->setObjectName(QStringLiteral("picOptions_%1").arg(i));
        panels->addWidget(m_picOptions[i]);
    }
    // The stack follows the tab bar directly; the constructor's own connection to selectTab also
    // hides and disables the panels that are not current.
    connect(m_tbsOptions, &QTabBar::currentChanged, panels, &QStackedWidget::setCurrentIndex);

    m_cmdExport = makeButton(QStringLiteral("cmdExport"), QStringLiteral("Export"));
    m_cmdCancel = makeButton(QStringLiteral("cmdCancel"), QStringLiteral("Close"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cmdExport);
    buttons->addWidget(m_cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(m_tbsOptions);
    layout->addWidget(panels, 1);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setMinimumSize(460, 340);
}

QWidget* frmExportWiz::buildOptionsPanel()
{
    m_combo1 = new QComboBox;
    m_combo1->setObjectName(QStringLiteral("Combo1"));
    m_txtExport = new QLineEdit;
    m_txtExport->setObjectName(QStringLiteral("txtExport"));
    m_cmdBrowse = makeButton(QStringLiteral("cmdBrowse"), QStringLiteral("Browse"));
    m_optComma = new QRadioButton(QStringLiteral("Comma-delimited"));
    m_optComma->setObjectName(QStringLiteral("optComma"));
    // Comma-delimited is the starting type, which is why the heading switch below starts checked
    // and enabled.
    m_optComma->setChecked(true);
    m_optText = new QRadioButton(QStringLiteral("Fixed Length Fields"));
    m_optText->setObjectName(QStringLiteral("optText"));
    m_chkIncludeFieldNames = new QCheckBox(QStringLiteral("Include Field Names"));
    m_chkIncludeFieldNames->setObjectName(QStringLiteral("chkIncludeFieldNames"));
    m_chkIncludeFieldNames->setChecked(true);
    m_cmdSaveOption = makeButton(QStringLiteral("cmdSaveOption"), QStringLiteral("Save Options"));
    m_cmdLoadOption = makeButton(QStringLiteral("cmdLoadOption"), QStringLiteral("Load Options"));

    auto* source = new QGroupBox(QStringLiteral(" Select Database to Export "));
    auto* grid = new QGridLayout(source);
    grid->addWidget(new QLabel(QStringLiteral("Database:")), 0, 0);
    grid->addWidget(m_combo1, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Export To:")), 1, 0);
    grid->addWidget(m_txtExport, 1, 1);
    grid->addWidget(m_cmdBrowse, 1, 2);
    grid->setColumnStretch(1, 1);

    auto* type = new QGroupBox(QStringLiteral(" FileType"));
    auto* typeLayout = new QVBoxLayout(type);
    typeLayout->addWidget(m_optComma);
    typeLayout->addWidget(m_optText);

    auto* lower = new QHBoxLayout;
    lower->addWidget(type);
    auto* right = new QVBoxLayout;
    right->addWidget(m_chkIncludeFieldNames);
    right->addStretch();
    right->addWidget(m_cmdSaveOption);
    right->addWidget(m_cmdLoadOption);
    lower->addLayout(right);

    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(source);
    layout->addLayout(lower);
    layout->addStretch();
    return panel;
}

QWidget* frmExportWiz::buildSqlPanel()
{
    m_txtSQL = new QPlainTextEdit;
    m_txtSQL->setObjectName(QStringLiteral("txtSQL"));
    m_txtSQL->setTabChangesFocus(true);
    m_cmdTestSQL = makeButton(QStringLiteral("cmdTestSQL"), QStringLiteral("Test SQL"));

    auto* frame = new QGroupBox(QStringLiteral("Export  SQL "));
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(m_txtSQL, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_cmdTestSQL);
    layout->addLayout(row);

    auto* panel = new QWidget;
    auto* outer = new QVBoxLayout(panel);
    outer->addWidget(frame);
    return panel;
}

QWidget* frmExportWiz::buildFieldsPanel()
{
    m_list1 = new QListWidget;
    m_list1->setObjectName(QStringLiteral("List1"));
    auto* frame = new QGroupBox(QStringLiteral(" Fields to Export"));
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(m_list1);

    auto* panel = new QWidget;
    auto* outer = new QVBoxLayout(panel);
    outer->addWidget(frame);
    return panel;
}

void frmExportWiz::fillTableList()
{
    // Without an opened master database or a connection the combo stays empty, and exportClicked
    // then refuses to run.
    if (!m_ctx.state.MasterDbOpened || !m_db)
        return;
    const auto tables = exporting::exportTableNames(*m_db);
    if (!tables) {
        showDatabaseError(m_ctx.messages, tables.error(), 2);
        return;
    }
    m_combo1->addItems(*tables);
    // No table is preselected, so the user must pick one, and that pick is what loads its fields.
    m_combo1->setCurrentIndex(-1);
}

void frmExportWiz::selectTab(int index)
{
    if (m_tbsOptions->currentIndex() != index)
        m_tbsOptions->setCurrentIndex(index); // comes back here through currentChanged
    // Only the current panel is visible and enabled; disabled controls in the hidden panels cannot
    // take the focus.
    for (std::size_t i = 0; i < m_picOptions.size(); ++i) {
        const bool current = static_cast<int>(i) == index;
        m_picOptions[i]->setVisible(current);
        m_picOptions[i]->setEnabled(current);
    }
}

void frmExportWiz::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only now is the window inside its MDI frame, which is what carries the position.
    if (!m_positionRestored) {
        m_positionRestored = true;
        RestoreWindowPosition(m_ctx, this);
    }
}

void frmExportWiz::closeEvent(QCloseEvent* event)
{
    // Closing mid-export stops the export as Esc does; it ends on its own and says so.
    if (m_export)
        m_export->cancel();
    SaveWindowPosition(m_ctx, this);
    // After this, every m_db check fails, so any later action reports an unusable connection.
    m_db.reset();
    QWidget::closeEvent(event);
}

void frmExportWiz::closeClicked()
{
    // Closes through the MDI frame wrapper, so the frame goes with the window and closeEvent runs.
    ChildFrame(this).close();
}

// Returns nullopt after showing its own message, either with no connection or with a failed
// lookup; callers treat nullopt as "keep things as they are".
std::optional<QStringList> frmExportWiz::loadFieldNames(const QString& table)
{
    BusyCursor busy;
    if (!m_db) {
        m_ctx.messages.showMessage(
            QStringLiteral("Error Loading Database Fields") + kCrLf + connectionUnusableError().description, 2);
        return std::nullopt;
    }
    const auto names = exporting::exportFieldNames(*m_db, table);
    if (!names) {
        m_ctx.messages.showMessage(QStringLiteral("Error Loading Database Fields") + kCrLf + names.error().description,
                                   2);
        return std::nullopt;
    }
    return *names;
}

void frmExportWiz::tableChosen(const QString& table)
{
    // Adding and ticking each item emits itemChanged, which runs rebuildSql; the flag keeps those
    // partial rebuilds from warning about an empty selection.
    m_loading = true;
    // Cleared before loading, so a failed load leaves an empty list and an unchanged SQL text.
    m_list1->clear();
    if (const auto names = loadFieldNames(table)) {
        for (const QString& name : *names) {
            auto* item = new QListWidgetItem(name, m_list1);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
        // One final rebuild with every field ticked, e.g. three fields give a statement over all
        // three.
        rebuildSql();
    }
    m_loading = false;
}

void frmExportWiz::fieldTicked(QListWidgetItem*)
{
    rebuildSql();
}

void frmExportWiz::rebuildSql()
{
    const exporting::ExportSettings settings = currentSettings();
    const QStringList ticked = settings.tickedFields();
    // The SQL text is regenerated from the ticks each time, so hand edits in the SQL panel are
    // replaced by any tick change.
    m_txtSQL->setPlainText(exporting::exportSql(settings.tableName, ticked));
    if (ticked.isEmpty() && !m_loading)
        m_ctx.messages.showMessage(QStringLiteral("You must select at least one field to export."), 1);
}

void frmExportWiz::fileTypeChosen()
{
    // Fixed-length files get no heading line: the switch is forced off and locked, and it is
    // unlocked again only for comma-delimited files.
    if (m_optText->isChecked()) {
        m_chkIncludeFieldNames->setChecked(false);
        m_chkIncludeFieldNames->setEnabled(false);
    } else {
        m_chkIncludeFieldNames->setEnabled(true);
    }
}

exporting::ExportSettings frmExportWiz::currentSettings() const
{
    exporting::ExportSettings s;
    s.tableName = m_combo1->currentText();
    s.exportFileName = m_txtExport->text();
    s.fileType = m_optText->isChecked() ? exporting::ExportFileType::Text : exporting::ExportFileType::Comma;
    s.fieldHeadings = m_chkIncludeFieldNames->isChecked();
    // Fields are recorded in list order, each with its tick, including unticked ones, so an
    // options file can restore the whole list.
    for (int i = 0; i < m_list1->count(); ++i) {
        const QListWidgetItem* item = m_list1->item(i);
        s.fields.push_back({item->text(), item->checkState() == Qt::Checked});
    }
    return s;
}

void frmExportWiz::showSettings(const exporting::ExportSettings& settings)
{
    // findText gives -1 for a table the combo does not hold, which leaves no table selected.
    m_combo1->setCurrentIndex(m_combo1->findText(settings.tableName, Qt::MatchExactly | Qt::MatchCaseSensitive));
    m_txtExport->setText(settings.exportFileName);
    const bool comma = settings.fileType == exporting::ExportFileType::Comma;
    {
        // The switch shows what the file says, also a heading switch a file sets after the type.
        const QSignalBlocker block(m_optComma);
        (comma ? m_optComma : m_optText)->setChecked(true);
    }
    m_chkIncludeFieldNames->setChecked(settings.fieldHeadings);
    // The same rule as fileTypeChosen: the heading switch can be changed only for comma-delimited
    // files.
    m_chkIncludeFieldNames->setEnabled(comma);

    // The flag suppresses the empty-selection warning while the items are added; the single
    // rebuildSql below then warns if the loaded file ticks nothing.
    m_loading = true;
    m_list1->clear();
    for (const exporting::ExportField& f : settings.fields) {
        auto* item = new QListWidgetItem(f.name, m_list1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(f.ticked ? Qt::Checked : Qt::Unchecked);
    }
    rebuildSql();
    m_loading = false;
}

void frmExportWiz::browseClicked()
{
    FileDialogService& dialog = m_ctx.files;
    dialog.DialogTitle = QStringLiteral("vellZip Manager - Select Export File");
    dialog.Filter = QStringLiteral("Text Files (*.txt; *.csv)|*.txt; *.csv");
    dialog.FileName = m_txtExport->text();
    dialog.DefaultExt.clear();
    // The save style: the shared open style accepts only files that exist, and an export mostly
    // writes a new one. The overwrite question is the window's own.
    if (!dialog.ShowSave(this, false) || dialog.FileName.isEmpty())
        return;
    const QString fileName = dialog.FileName;
    // An existing file needs a confirmation; a refusal keeps the old export path.
    if (FileExists(fileName) &&
        m_ctx.messages.showMessage(QStringLiteral("Overwrite Existing File?"), 5) != msganswer::Ok)
        return;
    m_txtExport->setText(fileName);
}

void frmExportWiz::exportClicked()
{
    // The checks run in order: table, then file, then connection. The first failure shows the
    // Options tab and focuses the control concerned.
    if (fmt::trimBlanks(m_combo1->currentText()).isEmpty()) {
        m_ctx.messages.showMessage(QStringLiteral("You must select a database table to export."), 1);
        selectTab(0);
        m_combo1->setFocus();
        return;
    }
    const QString fileName = fmt::trimBlanks(m_txtExport->text());
    if (fileName.isEmpty()) {
        m_ctx.messages.showMessage(QStringLiteral("You must select a file to export data to."), 1);
        selectTab(0);
        m_txtExport->setFocus();
        return;
    }
    if (!m_db) {
        showDatabaseError(m_ctx.messages, connectionUnusableError(), 2);
        return;
    }

    exporting::ExportRequest request;
    // The exported SQL is the text in the SQL panel, edits included; the chosen table is checked
    // above but is not part of the request.
    request.sql = m_txtSQL->toPlainText();
    request.fileName = fileName;
    request.fileType = m_optText->isChecked() ? exporting::ExportFileType::Text : exporting::ExportFileType::Comma;
    request.fieldHeadings = m_chkIncludeFieldNames->isChecked();
    // The export reads through a connection of its own on a worker: the window stays responsive
    // and Options > Apply may replace the shared connection meanwhile.
    const data::DatabaseSource database =
        m_ctx.jobSource(*m_db);
    frmMain* main = m_ctx.mainWindow;
    // The job is parented to the main window when there is one, so it outlives this window if the
    // window is closed mid-export.
    auto* job = new ValueJob<exporting::TableExportOutcome>(main ? static_cast<QObject*>(main) : this);
    m_export = job;
    // The finished handler uses this guarded pointer to skip the window's part when the window is
    // already gone.
    const QPointer<frmExportWiz> self(this);
    // The context outlives every window and job: the lambdas may hold it.
    AppContext& context = m_ctx;
    showProgressInResults(*job, context);
    // The receiver is the job, not the window, so the report still reaches the user after the
    // window has closed.
    connect(job, &Job::finished, job, [&context, job, self, fileName](const Status& status) {
        if (self)
            self->exportEnded();
        // A failed status is turned into a Failed outcome carrying the error, so tellUser reports
        // every failure. A success without a value reports nothing.
        if (!status) {
            if (frmMain* m = context.mainWindow)
                m->setResultsText(QString());
            exporting::TableExportOutcome failed;
            failed.kind = exporting::TableExportOutcome::Failed;
            failed.error = status.error();
            (void)exporting::tellUser(failed, fileName, context.messages);
        } else if (job->value()) {
            (void)exporting::tellUser(*job->value(), fileName, context.messages);
        }
        job->deleteLater();
    });

    // From here until exportEnded, only the event filter's cancel key can act on the export.
    setControlsEnabled(false);
    setCursor(Qt::WaitCursor);
    // The work lambda captures copies of the data source and request and not this, so it never
    // touches the window.
    job->start([database, request](JobControl& control) -> Result<exporting::TableExportOutcome> {
        return exporting::exportTable(database, request, control);
    });
}

void frmExportWiz::exportEnded()
{
    // Cleared first, so the event filter stops claiming the cancel key and Ctrl+Tab switches tabs
    // again.
    m_export = nullptr;
    setControlsEnabled(true);
    unsetCursor();
}

bool frmExportWiz::ownsKeyEvent(QObject* watched) const
{
    // Disabling the controls may push the focus out of this window, e.g. into the ZIP bar.
    auto* target = qobject_cast<QWidget*>(watched);
    const frmMain* main = m_ctx.mainWindow;
    // With an active MDI child, the key belongs here only when this window is that child and the
    // target, if any, sits in the same top-level window; otherwise only when the target is this
    // window or inside it.
    if (main && main->activeChild())
        return main->activeChild() == this && (!target || target->window() == window());
    return target && (target == this || isAncestorOf(target));
}

bool frmExportWiz::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool ctrlTab = key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier;
    const bool cancelKey = isJobCancelKey(*key);
    // Only Ctrl+Tab, or the cancel key while an export runs, is considered, and only for keys that
    // belong to this window.
    if (!(ctrlTab || (cancelKey && m_export)) || !ownsKeyEvent(watched))
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Claims the key from shortcuts, so that it arrives as a key press.
        event->accept();
        return true;
    }
    // Ctrl+Tab wraps around: with three tabs, index 2 goes to (2+1)%3 = 0. During an export it is
    // still consumed, but nothing changes.
    if (ctrlTab && !m_export)
        selectTab((m_tbsOptions->currentIndex() + 1) % m_tbsOptions->count());
    else if (cancelKey && m_export)
        m_export->cancel();
    return true;
}

void frmExportWiz::setControlsEnabled(bool enabled)
{
    const QList<QWidget*> controls = {
        m_tbsOptions,    m_combo1,        m_txtExport, m_cmdBrowse,  m_optComma, m_optText,   m_chkIncludeFieldNames,
        m_cmdSaveOption, m_cmdLoadOption, m_txtSQL,    m_cmdTestSQL, m_list1,    m_cmdExport, m_cmdCancel};
    for (QWidget* control : controls)
        control->setEnabled(enabled);
    // Re-enabling everything would unlock the heading switch, so the fixed-length rule is applied
    // again.
    if (enabled && m_optText->isChecked())
        m_chkIncludeFieldNames->setEnabled(false);
}

void frmExportWiz::testSqlClicked()
{
    if (!m_db) {
        showDatabaseError(m_ctx.messages, connectionUnusableError(), 2);
        return;
    }
    Status tested;
    {
        BusyCursor busy;
        frmMain* main = m_ctx.mainWindow;
        // The check is one step of the statement; the panel is painted now rather than by
        // letting other events run meanwhile.
        if (main) {
            main->setResultsText(QStringLiteral("Validating SQL..."));
            main->statusBar()->repaint();
        }
        // Runs on the shared connection in the window's own thread, holding the busy cursor until
        // it returns.
        tested = exporting::testExportSql(*m_db, m_txtSQL->toPlainText());
        if (main)
            main->setResultsText(QString());
    }
    if (tested)
        m_ctx.messages.showMessage(QStringLiteral("No Errors Found"), 1);
    else
        m_ctx.messages.showMessage(exporting::testSqlErrorText(tested.error()), 1);
}

void frmExportWiz::saveOptionClicked()
{
    FileDialogService& dialog = m_ctx.files;
    // The name is cleared so the dialog does not suggest whatever file another caller left there.
    dialog.FileName.clear();
    dialog.DialogTitle = QStringLiteral("vellZip Manager - Save Export Options");
    dialog.DefaultExt = QStringLiteral(".exp");
    dialog.Filter = kOptionsFilter;
    if (!dialog.ShowSave(this) || dialog.FileName.isEmpty())
        return;
    (void)SaveOptions(dialog.FileName);
}

bool frmExportWiz::SaveOptions(const QString& fileName)
{
    // Writes the window's current settings, and reports both failure (with the error description)
    // and success.
    if (const Status written = exporting::writeOptionsFile(fileName, currentSettings()); !written) {
        m_ctx.messages.showMessage(
            QStringLiteral("Unable to create Options File ") + fileName + kCrLf + written.error().description, 2);
        return false;
    }
    m_ctx.messages.showMessage(QStringLiteral("Options Saved."), 1);
    return true;
}

void frmExportWiz::loadOptionClicked()
{
    FileDialogService& dialog = m_ctx.files;
    dialog.FileName.clear();
    dialog.DialogTitle = QStringLiteral("vellZip Manager - Select Export Options File");
    dialog.DefaultExt = QStringLiteral(".exp");
    dialog.Filter = kOptionsFilter;
    if (!dialog.ShowOpen(this) || dialog.FileName.isEmpty())
        return;
    (void)LoadOptions(dialog.FileName);
}

bool frmExportWiz::LoadOptions(const QString& fileName)
{
    QStringList tables;
    // The combo's table names are handed to readOptionsFile along with the file name.
    for (int i = 0; i < m_combo1->count(); ++i)
        tables.append(m_combo1->itemText(i));
    const auto lines = exporting::readOptionsFile(fileName, tables);
    if (!lines) {
        // An unreadable file shows the read error; every other error is treated as a corrupted
        // file that should be deleted.
        if (lines.error().kind == exporting::OptionsFileError::Unreadable)
            m_ctx.messages.showMessage(
                QStringLiteral("Unable to open Options File ") + fileName + kCrLf + lines.error().error.description, 2);
        else
            m_ctx.messages.showMessage(QStringLiteral("This Option file has been corrupted and is no longer usable.") +
                                           kCrLf + QStringLiteral("Please delete it."),
                                       2);
        return false;
    }
    // The settings are seeded from the window's current state before the file's lines are applied
    // to them.
    exporting::ExportSettings settings = currentSettings();
    // A table named by the file is selected in the combo, and its fields are returned; nullopt
    // comes back after loadFieldNames has shown its message.
    exporting::applyOptionLines(settings, *lines, [this](const QString& table) {
        m_combo1->setCurrentIndex(m_combo1->findText(table, Qt::MatchExactly | Qt::MatchCaseSensitive));
        return loadFieldNames(table);
    });
    // Redraws every control from the merged settings and rebuilds the SQL text.
    showSettings(settings);
    return true;
}

bool frmExportWiz::fGetFilter(QString& filter)
{
    filter = kOptionsFilter;
    return true;
}

// Saving through the main window's commands writes the options to the given name without a dialog.
bool frmExportWiz::fSave(const QString& fileName)
{
    return SaveOptions(fileName);
}

} // namespace vz::gui
