#pragma once

#include "core/data/ColumnCatalog.h"

#include <QString>

namespace vz::app {

inline const QString kNoPasswordSentinel = QStringLiteral("YwphhNdljyejoGjehgk*!~+=");

/// The process-wide application state. One instance lives for the life of the program; core
/// routines are handed the parts they need.
struct AppState
{
    QString AppPassword;
    QString DbUserId;
    QString DbPassword;

    QString ZipProPath;
    QString ZipDemoPath;
    QString ZipShapePath;
    QString ZipWorkPath;

    bool MasterDbOpened = false;
    bool GeographyDbOpened = false;
    bool DemographicAvailable = false;
    bool MapPointAvailable = false;

    QString DefaultZipAction;
    QString CurrentZip;
    QString FindText;

    qint32 NetTimeoutSeconds = 30;
    qint16 NetRetryCount = 3;

    bool UseIEProxySettings = true;
    QString ProxyServer;
    qint32 ProxyPortNumber = 0;
    QString ProxyUserId;
    QString ProxyPassword;

    qint32 RegistryRoot = 0;
    QString RegistryKey;
    QString ScramblerKey;

    data::ColumnCatalog Catalog;

    /// Whether a password must be asked for at start.
    bool passwordSet() const { return !AppPassword.isEmpty() && AppPassword != kNoPasswordSentinel; }
};

} // namespace vz::app
