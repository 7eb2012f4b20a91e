/*
 * Loads the program's settings into the application state and keeps the smaller pieces of
 * persisted state: window positions in the settings store, the CoWarning flag and CoZipDefault in
 * the master database's first row, the start message text and temporary files. Store access goes
 * through a vellRegMgr made per call over a SettingsStore, each bound to one root and key.
 * Database access uses queries with positional parameters, and saveMasterSettings runs all of its
 * steps in one Transaction. Database failures come back as Result or Status values.
 */
#include "core/app/Settings.h"

#include "core/app/AppState.h"
#include "core/app/Scrambler.h"
#include "core/app/SettingsStore.h"
#include "core/app/vellRegMgr.h"
#include "core/common/Formats.h"
#include "core/data/Database.h"
#include "core/data/Transaction.h"

#include <QDir>
#include <QTemporaryFile>

namespace vz::app {

void LoadSettings(AppState& state, SettingsStore& store, const QString& appFolder)
{
    // Defaults are set before anything is read, so they are in place even when the store yields
    // nothing.
    state.NetTimeoutSeconds = 30;
    state.NetRetryCount = 3;
    state.RegistryRoot = HKEY_LOCAL_MACHINE_ROOT;
    state.RegistryKey = kSettingsKey;
    state.ScramblerKey = kScrambleKey;

    vellRegMgr reg(store, state.RegistryRoot, state.RegistryKey);
    // Threshold and Report1 hold scrambled text; an empty text unscrambles to an empty text, so a
    // missing password stays empty.
    state.AppPassword = UnscrambleText(reg.GetText(QStringLiteral("Threshold")), state.ScramblerKey);
    state.ProxyUserId = reg.GetText(QStringLiteral("UserID"));
    state.ProxyPassword = UnscrambleText(reg.GetText(QStringLiteral("Report1")), state.ScramblerKey);
    // Bitwise not: only a stored -1 (all bits set) gives false, while a value that reads as 0
    // gives true.
    state.UseIEProxySettings = ~reg.GetValue(QStringLiteral("IEOptions")).toInt() != 0;
    state.ProxyServer = reg.GetText(QStringLiteral("Proxy"));
    // The port is taken only when the stored text yields a 32-bit integer; otherwise
    // ProxyPortNumber keeps the value it had.
    if (const auto port = fmt::roundToInt32(fmt::numericValue(reg.GetText(QStringLiteral("ProxyPort")))))
        state.ProxyPortNumber = *port;

    // appFolder is joined without a separator, so it must end with a slash; every *.tmp file
    // directly in Reports is deleted, and a missing folder gives an empty list.
    QDir reports(appFolder + QStringLiteral("Reports"));
    for (const QString& name : reports.entryList({QStringLiteral("*.tmp")}, QDir::Files))
        reports.remove(name);
}

// Example: window " Main " with tag " 2 " gives kSettingsKey + "Main\2"; with a blank tag it gives
// kSettingsKey + "Main". No separator is put between the settings key and the name.
QString windowPositionKey(const QString& windowName, const QString& tag)
{
    QString key = kSettingsKey + fmt::trimBlanks(windowName);
    const QString t = fmt::trimBlanks(tag);
    if (!t.isEmpty())
        key += QLatin1Char('\\') + t;
    return key;
}

StoredPosition readWindowPosition(SettingsStore& store, const QString& windowName, const QString& tag)
{
    vellRegMgr reg(store, HKEY_LOCAL_MACHINE_ROOT, windowPositionKey(windowName, tag));
    // Each part is read on its own: an invalid QVariant, as for a value never written, becomes an
    // absent part, and any other value becomes its toInt().
    auto read = [&reg](const QString& name) -> std::optional<qint32> {
        const QVariant v = reg.GetValue(name);
        if (!v.isValid())
            return std::nullopt;
        return v.toInt();
    };
    return StoredPosition{read(QStringLiteral("Left")), read(QStringLiteral("Top")), read(QStringLiteral("Width")),
                          read(QStringLiteral("Height"))};
}

void writeWindowPosition(SettingsStore& store, const QString& windowName, const QString& tag, qint32 left, qint32 top,
                         qint32 width, qint32 height, bool withSize)
{
    vellRegMgr reg(store, HKEY_LOCAL_MACHINE_ROOT, windowPositionKey(windowName, tag));
    // Written as 32-bit numbers; without withSize the stored Width and Height are left as they
    // were.
    reg.SetValue(QStringLiteral("Left"), SettingsStore::RegDword, left);
    reg.SetValue(QStringLiteral("Top"), SettingsStore::RegDword, top);
    if (withSize) {
        reg.SetValue(QStringLiteral("Width"), SettingsStore::RegDword, width);
        reg.SetValue(QStringLiteral("Height"), SettingsStore::RegDword, height);
    }
}

Result<bool> readCoWarning(data::Database& master)
{
    // Only the first row returned is used; an empty table is reported as error 3021 with the
    // message of a recordset that has no current record.
    auto rs = master.query(QStringLiteral("Select * from Master"));
    if (!rs)
        return std::unexpected(rs.error());
    if (rs->RecordCount() == 0)
        return fail(3021, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                         "Requested operation requires a current record."));
    const QVariant v = rs->value(QStringLiteral("CoWarning"));
    // A null or missing CoWarning reads as false.
    return v.isValid() && v.toBool();
}

Status writeCoWarning(data::Database& master, bool warning)
{
    // Only the row with the lowest rowid changes; RETURNING yields one row per updated row, so a
    // record count of 0 means the table was empty.
    auto rs = master.query(QStringLiteral("UPDATE Master SET coWarning = ?1 WHERE rowid = (SELECT min(rowid) FROM "
                                          "Master) RETURNING rowid"),
                           {warning});
    if (!rs)
        return std::unexpected(rs.error());
    if (rs->RecordCount() == 0)
        return fail(3021, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. "
                                         "Requested operation requires a current record."));
    return {};
}

Status saveMasterSettings(data::Database& master, const QString& coZipDefault, std::optional<bool> coWarning)
{
    auto transaction = data::Transaction::begin(master);
    if (!transaction)
        return std::unexpected(transaction.error());
    // Leaving on an error rolls the transaction back: the row keeps both old values.
    auto n = master.count(QStringLiteral("Select * from Master"));
    if (!n)
        return std::unexpected(n.error());
    // With no row yet, one is added first so the UPDATEs below have a row to change; its CoWarning
    // is null when no value was given.
    if (*n == 0) {
        const QVariant warning = coWarning ? QVariant(*coWarning) : QVariant();
        if (auto ins = master.query(QStringLiteral("INSERT INTO Master(CoWarning) VALUES(?1)"), {warning}); !ins)
            return std::unexpected(ins.error());
    }
    const QString where = QStringLiteral(" WHERE rowid = (SELECT min(rowid) FROM Master)");
    // A blank default ZIP keeps the stored one instead of clearing it.
    if (!fmt::trimBlanks(coZipDefault).isEmpty()) {
        auto up = master.query(QStringLiteral("UPDATE Master SET CoZipDefault = ?1") + where, {coZipDefault});
        if (!up)
            return std::unexpected(up.error());
    }
    if (coWarning) {
        if (auto up = master.query(QStringLiteral("UPDATE Master SET CoWarning = ?1") + where, {*coWarning}); !up)
            return std::unexpected(up.error());
    }
    // The commit's own status is returned, so a refused COMMIT is reported as a failure.
    return transaction->commit();
}

// When both features are present the text is empty; when both are missing the two paragraphs are
// joined by a blank line (CR LF CR LF).
QString startMessageText(bool mapPointAvailable, bool demographicAvailable)
{
    QString text;
    if (!mapPointAvailable)
        text += QStringLiteral("Microsoft MapPoint is not installed on your system. "
                               "Certain mapping features will not be available until MapPoint is installed. "
                               "If you need these features, obtain a MapPoint license from vell Software or your "
                               "software vendor.\r\n\r\n");
    if (!demographicAvailable)
        text += QStringLiteral("The zevaZiri ZipCode Census database is not installed on your system. "
                               "Certain demographic data will not be available until the zevaZiri ZipCode Census "
                               "database is installed. "
                               "If you need this data obtain a license for zevaZiri ZipCode Census from vell "
                               "Software.");
    return text;
}

QString makeTempFileIn(const QString& folder)
{
    // QTemporaryFile replaces the XXXXXX with characters that make the name unique; folder is
    // joined as it is, so it needs its trailing slash.
    QTemporaryFile file(folder + QStringLiteral("vellXXXXXX.tmp"));
    // Without this the file would be deleted when the object goes out of scope at return, leaving
    // a name with no file behind it.
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    return file.fileName();
}

} // namespace vz::app
