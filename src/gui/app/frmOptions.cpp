/*
 * Builds the three-tab options dialog, fills it from the settings store, the application state and
 * the Master table of the ZIP database, and writes everything back in a fixed order on OK or
 * Apply. The constructor ends with load(), which fills every widget, reads the master row through
 * readMasterSettings (recording in m_masterRead whether that worked), then brings the proxy fields
 * and the tab pages into line. Apply checks that the two passwords match, writes each store value
 * through a lambda that stops at the first refusal, reopens the databases with the new paths, then
 * saves the master and proxy settings. OK closes the dialog only when Apply succeeds, and done()
 * saves the window position on every close.
 */
#include "gui/app/frmOptions.h"

#include "gui/app/AppContext.h"
#include "gui/app/AppRoutines.h"
#include "gui/app/BusyCursor.h"
#include "gui/app/FileDialogService.h"
#include "gui/app/MessageService.h"
#include "gui/app/WindowPosition.h"
#include "core/app/Scrambler.h"
#include "core/app/Settings.h"
#include "core/app/vellRegMgr.h"
#include "core/common/Formats.h"
#include "core/data/Connections.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>

namespace vz::gui {
namespace {

// Store value names for the four database paths. They are index-matched to m_paths and to the
// label order on the Database tab, so Apply writes path i under kPathValues[i].
const std::array<QString, 4> kPathValues{QStringLiteral("ZipPro"), QStringLiteral("ZipDemo"),
                                         QStringLiteral("ZipShape"), QStringLiteral("ZipWork")};

// Creates a named line edit owned by parent. A masked one uses password echo, as both password
// pairs and the proxy password do.
QLineEdit* lineEdit(QWidget* parent, const QString& name, bool masked = false)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    if (masked)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

} // namespace

frmOptions::frmOptions(AppContext& context, QWidget* parent) : QDialog(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("vellZip Manager - Options"));
    setBorderStyle(this, FixedDialog);
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tbsOptions"));
    layout->addWidget(m_tabs);

    // Tab 1: general options and security.
    auto* page0 = new QWidget;
    page0->setObjectName(QStringLiteral("picOptions0"));
    auto* p0 = new QVBoxLayout(page0);
    auto* general = new QGroupBox(QStringLiteral(" General Options "), page0);
    auto* g = new QVBoxLayout(general);
    m_check1 = new QCheckBox(QStringLiteral("Display Startup Warnings"), general);
    m_check1->setObjectName(QStringLiteral("Check1"));
    g->addWidget(m_check1);
    // The Security box sits inside the General Options box, between the warnings check box and the
    // action combo.
    auto* security = new QGroupBox(QStringLiteral(" Security "), general);
    auto* s = new QFormLayout(security);
    m_password = lineEdit(security, QStringLiteral("txtPassword"), true);
    m_rePassword = lineEdit(security, QStringLiteral("txtRePW"), true);
    s->addRow(QStringLiteral("Password"), m_password);
    s->addRow(QStringLiteral("Re-Enter Password"), m_rePassword);
    g->addWidget(security);
    auto* action = new QFormLayout;
    m_combo1 = new QComboBox(general);
    m_combo1->setObjectName(QStringLiteral("Combo1"));
    m_combo1->setEditable(true);
    action->addRow(QStringLiteral("Zip Code Selection Action:"), m_combo1);
    g->addLayout(action);
    p0->addWidget(general);
    p0->addStretch();
    m_tabs->addTab(page0, QStringLiteral("Options"));

    // Tab 2: database locations.
    auto* page1 = new QWidget;
    page1->setObjectName(QStringLiteral("picOptions1"));
    auto* p1 = new QVBoxLayout(page1);
    auto* location = new QGroupBox(QStringLiteral("Database Location"), page1);
    auto* grid = new QGridLayout(location);
    const std::array<QString, 4> labels{
        QStringLiteral("zevaziri ZipCode Register"), QStringLiteral("zevaziri ZipCode Census"),
        QStringLiteral("zevaziri Geography Database"), QStringLiteral("vellZip Manager Master Database")};
    // Each database takes two grid rows: its label spans both columns on row 2i, and the path edit
    // and Browse button share row 2i+1. For example, i = 2 puts its label on row 4 and its edit on
    // row 5. The lambda captures i by value, so each button browses its own path.
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(labels[static_cast<std::size_t>(i)], location), i * 2, 0, 1, 2);
        auto* path = lineEdit(location, QStringLiteral("Text1_%1").arg(i));
        path->setMinimumWidth(360);
        auto* browseButton = new QPushButton(QStringLiteral("Browse"), location);
        browseButton->setObjectName(QStringLiteral("Command1_%1").arg(i));
        connect(browseButton, &QPushButton::clicked, this, [this, i] { browse(i); });
        grid->addWidget(path, i * 2 + 1, 0);
        grid->addWidget(browseButton, i * 2 + 1, 1);
        m_paths[static_cast<std::size_t>(i)] = path;
    }
    p1->addWidget(location);
    p1->addStretch();
    m_tabs->addTab(page1, QStringLiteral("Database"));

    // Tab 3: proxy server.
    auto* page2 = new QWidget;
    page2->setObjectName(QStringLiteral("picOptions2"));
    auto* p2 = new QVBoxLayout(page2);
    auto* proxy = new QGroupBox(QStringLiteral(" Proxy Server Settings"), page2);
    auto* pf = new QFormLayout(proxy);
    m_chkIE = new QCheckBox(QStringLiteral("Use Internet Explorer Settings"), proxy);
    m_chkIE->setObjectName(QStringLiteral("chkIE"));
    pf->addRow(m_chkIE);
    m_address = lineEdit(proxy, QStringLiteral("txtAddress"));
    m_port = lineEdit(proxy, QStringLiteral("txtPort"));
    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(m_address, 1);
    addressRow->addWidget(new QLabel(QStringLiteral("Port:"), proxy));
    m_port->setMaximumWidth(80);
    addressRow->addWidget(m_port);
    pf->addRow(QStringLiteral("Address:"), addressRow);
    m_userId = lineEdit(proxy, QStringLiteral("txtUserID"));
    m_proxyPassword = lineEdit(proxy, QStringLiteral("txtProxyPW"), true);
    pf->addRow(QStringLiteral("User ID:"), m_userId);
    pf->addRow(QStringLiteral("Password:"), m_proxyPassword);
    p2->addWidget(proxy);
    p2->addStretch();
    m_tabs->addTab(page2, QStringLiteral("Internet Options"));
    m_tabs->setTabToolTip(2, QStringLiteral("Internet Connection Settings"));
    // clicked fires only on user clicks, so load() calls chkIEClicked itself after it sets the box
    // from the store.
    connect(m_chkIE, &QCheckBox::clicked, this, &frmOptions::chkIEClicked);
    // Once the user has chosen, the box is a plain on/off box again.
    connect(m_check1, &QCheckBox::clicked, this, [this] {
        if (m_check1->isTristate()) {
            m_check1->setTristate(false);
            m_check1->setChecked(true);
        }
    });
    // Only the page of the current tab stays enabled. tabClick reruns on every tab change.
    connect(m_tabs, &QTabWidget::currentChanged, this, &frmOptions::tabClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* apply = new QPushButton(QStringLiteral("Apply"), this);
    apply->setObjectName(QStringLiteral("cmdApply"));
    for (QPushButton* b : {ok, cancel, apply}) {
        // With autoDefault off on all three buttons, none of them becomes the default button, so
        // Enter in a field presses no button.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &frmOptions::cmdOKClicked);
    // Cancel closes the dialog without Apply, but it still passes through done(), which saves the
    // window position.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, &frmOptions::cmdApplyClicked);

    // Ctrl+Tab and Ctrl+Shift+Tab step through the tabs, wrapping at either end.
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    connect(next, &QShortcut::activated, this,
            [this] { m_tabs->setCurrentIndex((m_tabs->currentIndex() + 1) % m_tabs->count()); });
    // Both shortcuts wrap through modular arithmetic. With three tabs, next from index 2 gives
    // (2+1)%3 = 0, and previous from index 0 gives (0+3-1)%3 = 2.
    auto* previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this);
    connect(previous, &QShortcut::activated, this,
            [this] { m_tabs->setCurrentIndex((m_tabs->currentIndex() + m_tabs->count() - 1) % m_tabs->count()); });

    // Runs last, so the values it fills and the chkIEClicked and tabClick calls it makes act on
    // widgets that are fully built and connected.
    load();
}

frmOptions::~frmOptions() = default;

void frmOptions::load()
{
    RestoreWindowPosition(m_ctx, this);
    AppContext& c = m_ctx;
    app::vellRegMgr reg(m_ctx.store);

    // The action list is rebuilt on each load: three fixed entries first, then each .htm file of
    // the templates folder sorted by name. The combo is editable, so any other text can be typed.
    m_combo1->clear();
    m_combo1->addItems(
        {QStringLiteral("None"), QStringLiteral("Display TIGER Map"), QStringLiteral("Display MapPoint Map")});
    m_combo1->addItems(
        QDir(c.appFolder + QStringLiteral("templates")).entryList({QStringLiteral("*.htm")}, QDir::Files, QDir::Name));

    // The paths shown come from the application state, not straight from the store.
    m_paths[0]->setText(c.state.ZipProPath);
    m_paths[1]->setText(c.state.ZipDemoPath);
    m_paths[2]->setText(c.state.ZipShapePath);
    m_paths[3]->setText(c.state.ZipWorkPath);

    // The password is stored scrambled. Both fields get the same text, so an unchanged dialog
    // passes Apply's match check.
    const QString password = app::UnscrambleText(reg.GetText(QStringLiteral("Threshold")));
    m_password->setText(password);
    m_rePassword->setText(password);

    // Runs before the proxy fields are filled. On failure it leaves the check box and the action
    // showing as unknown.
    m_masterRead = readMasterSettings();

    // A stored 0 means use the system settings and ticks the box, and any other value clears it.
    // Apply writes 0 or -1 to match.
    m_chkIE->setChecked(reg.GetValue(QStringLiteral("IEOptions")).toInt() == 0);
    m_address->setText(reg.GetText(QStringLiteral("Proxy")));
    m_port->setText(reg.GetText(QStringLiteral("ProxyPort")));
    m_userId->setText(reg.GetText(QStringLiteral("UserID")));
    // The proxy password is kept scrambled under Report1, which is also the name Apply writes it
    // to.
    m_proxyPassword->setText(app::UnscrambleText(reg.GetText(QStringLiteral("Report1"))));
    chkIEClicked();
    tabClick();
}

bool frmOptions::readMasterSettings()
{
    AppContext& c = m_ctx;
    // Without a ZipDB connection, the failure path is the same as for a failed query.
    auto rs = c.connections.ZipDB ? c.connections.ZipDB->query(QStringLiteral("Select * from Master"))
                                  : Result<data::RecordSet>{std::unexpected(connectionUnusableError())};
    if (!rs) {
        // Unknown, not "off" and "None": the box shows neither ticked nor cleared until the user
        // decides, and the action stays blank, so Apply keeps what is stored.
        m_check1->setTristate(true);
        m_check1->setCheckState(Qt::PartiallyChecked);
        m_combo1->setCurrentIndex(-1);
        m_combo1->setEditText(QString());
        return false;
    }
    m_check1->setTristate(false);
    // An empty Master table still counts as read. Both controls keep what they showed before.
    if (rs->RecordCount() > 0) {
        const QVariant warning = rs->value(QStringLiteral("CoWarning"));
        // A missing or null CoWarning shows as unticked.
        m_check1->setChecked(warning.isValid() && warning.toBool());
        m_combo1->setEditText(data::FieldText(rs->value(QStringLiteral("CoZipDefault"))));
    }
    return true;
}

void frmOptions::tabClick()
{
    for (int i = 0; i < m_tabs->count(); ++i)
        m_tabs->widget(i)->setEnabled(i == m_tabs->currentIndex());
}

void frmOptions::chkIEClicked()
{
    const bool useSystem = m_chkIE->isChecked();
    m_address->setEnabled(!useSystem);
    m_port->setEnabled(!useSystem);
}

void frmOptions::browse(int index)
{
    // The file dialog service is shared through the context, so every field it uses is set again
    // here. Cancelling leaves the path edit as it was.
    FileDialogService& dialog = m_ctx.files;
    dialog.DialogTitle = QStringLiteral("Open");
    // The filter uses the description|pattern form.
    dialog.Filter = QStringLiteral("Database Files (*.db)|*.db");
    dialog.DefaultExt.clear();
    dialog.FileName = m_paths[static_cast<std::size_t>(index)]->text();
    if (dialog.ShowOpen(this))
        m_paths[static_cast<std::size_t>(index)]->setText(dialog.FileName);
}

bool frmOptions::Apply()
{
    AppContext& c = m_ctx;
    // The match check runs before any write, so a mismatch saves nothing. The Options page is then
    // shown and enabled so the user can re-enter.
    if (m_password->text() != m_rePassword->text()) {
        m_ctx.messages.showMessage(QStringLiteral("Passwords do not match.  Please re-enter."), 2);
        m_tabs->setCurrentIndex(0);
        tabClick();
        m_password->setFocus();
        return false;
    }
    app::vellRegMgr reg(m_ctx.store);
    // A write the store refuses ends Apply at once with a message: the window stays open with
    // what the user typed, and nothing after the failed value is written or applied. A blank
    // text is never written, by design, and is no failure.
    auto write = [&](const QString& name, qint32 type, const QVariant& value) {
        if (reg.SetValue(name, type, value))
            return true;
        // A blank string that the store refuses still counts as written.
        if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
            return true;
        return reportUnsaved(name);
    };
    // Deletes the value, then reads it back: the removal counts as done only if the value is gone,
    // otherwise the user is told.
    auto remove = [&](const QString& name) {
        reg.setValueName(name);
        reg.DeleteValue();
        return !reg.GetValue(name).isValid() || reportUnsaved(name);
    };

    // An empty password is stored as the sentinel, scrambled like any other text, rather than as a
    // blank.
    if (!write(QStringLiteral("Threshold"), app::SettingsStore::RegSz,
               app::ScrambleText(m_password->text().isEmpty() ? app::kNoPasswordSentinel : m_password->text())))
        return false;

    std::array<QString, 4> paths;
    for (std::size_t i = 0; i < 4; ++i) {
        // Paths are trimmed before they are written and copied to state, so the databases reopen
        // with trimmed paths.
        paths[i] = fmt::trimBlanks(m_paths[i]->text());
        if (!write(kPathValues[i], app::SettingsStore::RegSz, paths[i]))
            return false;
    }
    // State takes the new paths only after all four were written. A refusal partway leaves the
    // earlier paths written to the store while state keeps the old ones.
    c.state.ZipProPath = paths[0];
    c.state.ZipDemoPath = paths[1];
    c.state.ZipShapePath = paths[2];
    c.state.ZipWorkPath = paths[3];
    if (!write(QStringLiteral("RunOnce"), app::SettingsStore::RegSz, QStringLiteral("Y")))
        return false;

    // Child windows close before the databases reopen with the new paths, and StartupChecks then
    // runs against the reopened connections.
    CloseAllChildren(m_ctx);
    data::OpenDatabases(c.state, c.connections, m_ctx.messages);
    StartupChecks(m_ctx);

    // Writes to the reopened ZipDB. A failure here shows its own message but neither stops Apply
    // nor changes its result.
    saveMasterSettings();

    c.state.UseIEProxySettings = m_chkIE->isChecked();
    if (!write(QStringLiteral("IEOptions"), app::SettingsStore::RegDword, m_chkIE->isChecked() ? 0 : -1))
        return false;

    c.state.ProxyServer = fmt::trimBlanks(m_address->text());
    // An empty trimmed address deletes the Proxy value rather than writing a blank.
    if (!(c.state.ProxyServer.isEmpty()
              ? remove(QStringLiteral("Proxy"))
              : write(QStringLiteral("Proxy"), app::SettingsStore::RegSz, c.state.ProxyServer)))
        return false;

    // Port text that yields no 32-bit integer becomes 0, and that 0 is still written, as the text
    // "0".
    c.state.ProxyPortNumber = fmt::roundToInt32(fmt::numericValue(m_port->text())).value_or(0);
    if (!write(QStringLiteral("ProxyPort"), app::SettingsStore::RegSz, QString::number(c.state.ProxyPortNumber)))
        return false;

    c.state.ProxyUserId = fmt::trimBlanks(m_userId->text());
    // An empty trimmed user ID deletes the value. Otherwise the text is written as typed, while
    // state holds the trimmed form.
    if (!(c.state.ProxyUserId.isEmpty() ? remove(QStringLiteral("UserID"))
                                        : write(QStringLiteral("UserID"), app::SettingsStore::RegSz, m_userId->text())))
        return false;

    c.state.ProxyPassword = m_proxyPassword->text();
    // The result of this last step is Apply's result.
    return c.state.ProxyPassword.isEmpty()
               ? remove(QStringLiteral("Report1"))
               : write(QStringLiteral("Report1"), app::SettingsStore::RegSz, app::ScrambleText(c.state.ProxyPassword));
}

bool frmOptions::reportUnsaved(const QString& valueName)
{
    // The store's own text names the store and what is wrong with it.
    QString why = m_ctx.store.lastError();
    // Falls back to naming the store's path when the store gives no error text.
    if (why.isEmpty())
        why = QStringLiteral("The settings store ") + m_ctx.store.path() + QStringLiteral(" refused the change.");
    m_ctx.messages.showMessage(
        QStringLiteral("Unable to save the setting \"") + valueName + QStringLiteral("\".\r\n") + why, 2);
    return false;
}

bool frmOptions::saveMasterSettings()
{
    AppContext& c = m_ctx;
    // PartiallyChecked only survives while the box shows unknown and has not been clicked. It
    // passes nullopt, so app::saveMasterSettings receives no warning value.
    const std::optional<bool> warning = m_check1->checkState() == Qt::PartiallyChecked
                                            ? std::nullopt
                                            : std::optional<bool>(m_check1->isChecked());
    Status saved = c.connections.ZipDB
                       ? app::saveMasterSettings(*c.connections.ZipDB, m_combo1->currentText(), warning)
                       : Status{std::unexpected(connectionUnusableError())};
    if (!saved) {
        m_ctx.messages.showMessage(QStringLiteral("Unable to update Default Zip Code Action.\r\nError ") +
                                       QString::number(saved.error().number) + QLatin1Char(' ') +
                                       saved.error().description,
                                   2);
        return false;
    }
    // A blank action leaves the DefaultZipAction in state as it was.
    if (!fmt::trimBlanks(m_combo1->currentText()).isEmpty())
        c.state.DefaultZipAction = m_combo1->currentText();
    // Values shown as unknown show what the reopened master database holds now.
    if (!m_masterRead)
        m_masterRead = readMasterSettings();
    return true;
}

void frmOptions::cmdApplyClicked()
{
    // Apply's result is not needed here, because every failure has already been shown in a message
    // and the window stays open either way.
    BusyCursor busy;
    Apply();
}

void frmOptions::cmdOKClicked()
{
    // A refused Apply keeps the window, so what the user typed is not lost.
    bool applied = false;
    {
        // The scope ends the busy cursor before accept() closes the dialog.
        BusyCursor busy;
        applied = Apply();
    }
    if (applied)
        accept();
}

void frmOptions::done(int result)
{
    // Accept, reject and closing the window all pass through here, so the position is saved
    // however the dialog ends.
    SaveWindowPosition(m_ctx, this);
    QDialog::done(result);
}

} // namespace vz::gui
