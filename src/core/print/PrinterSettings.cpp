/*
 * Reads and writes the stored printer choice and translates the stored numbers. The two storage
 * functions each open a vellRegMgr over the given SettingsStore and do nothing unless its key
 * exists. The remaining functions map quality and paper-source numbers to the page setup window's
 * names and back, and map quality numbers to resolutions and back.
 */
#include "core/print/PrinterSettings.h"

#include "core/app/SettingsStore.h"
#include "core/app/vellRegMgr.h"

namespace vz::print {

std::optional<StoredPrinter> readStoredPrinter(app::SettingsStore& store)
{
    app::vellRegMgr reg(store);
    // No key means no stored choice; nothing is read.
    if (!reg.keyExists())
        return std::nullopt;
    StoredPrinter stored;
    stored.device = reg.GetText(QStringLiteral("PrinterDefault"));
    // An empty device counts as no stored choice, and the other three values are not read.
    if (stored.device.isEmpty())
        return std::nullopt;
    stored.orientation = reg.GetText(QStringLiteral("PrinterOrientation"));
    stored.source = reg.GetText(QStringLiteral("PrinterSource"));
    stored.quality = reg.GetText(QStringLiteral("PrinterQuality"));
    return stored;
}

bool writeStoredPrinter(app::SettingsStore& store, const QString& device, int orientation, int source, int quality)
{
    app::vellRegMgr reg(store);
    if (!reg.keyExists())
        return false;
    // The && chain stops at the first failed write, so the values written before it stay stored.
    // The device is stored as text and the three numbers as DWORDs.
    return reg.SetValue(QStringLiteral("PrinterDefault"), app::SettingsStore::RegSz, device) &&
           reg.SetValue(QStringLiteral("PrinterOrientation"), app::SettingsStore::RegDword, orientation) &&
           reg.SetValue(QStringLiteral("PrinterSource"), app::SettingsStore::RegDword, source) &&
           reg.SetValue(QStringLiteral("PrinterQuality"), app::SettingsStore::RegDword, quality);
}

QString qualityName(int quality)
{
    // -3 and any unknown number fall through to "Medium".
    if (quality == kQualityDraft)
        return QStringLiteral("Draft");
    if (quality == kQualityBest)
        return QStringLiteral("Best");
    return QStringLiteral("Medium");
}

int qualityNumber(const QString& name)
{
    // Unknown names give the medium quality number.
    if (name == u"Draft")
        return kQualityDraft;
    if (name == u"Best")
        return kQualityBest;
    return kQualityMedium;
}

QString sourceName(int source)
{
    return source == kSourceManual ? QStringLiteral("Manual Feed") : QStringLiteral("Automatic");
}

int sourceNumber(const QString& name)
{
    // Any name but "Manual Feed" gives the automatic source number.
    return name == u"Manual Feed" ? kSourceManual : kSourceAutomatic;
}

int qualityResolution(int quality)
{
    // -2 and any unknown number take the default of 300.
    switch (quality) {
    case kQualityDraft:
        return 150;
    case kQualityBestRefused:
        return 600;
    case kQualityBest:
        return 1200;
    default:
        return 300;
    }
}

// The four resolutions that qualityResolution returns round-trip: 150 gives -1, 300 gives -2, 600
// gives -3 and 1200 gives -4. In-between values go to the band above a threshold only when they
// exceed it; for example, 450 still gives medium.
int resolutionQuality(int dpi)
{
    if (dpi <= 200)
        return kQualityDraft;
    if (dpi <= 450)
        return kQualityMedium;
    if (dpi <= 900)
        return kQualityBestRefused;
    return kQualityBest;
}

} // namespace vz::print
