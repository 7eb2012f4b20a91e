#pragma once

#include <QString>

#include <optional>

namespace vz::app {
class SettingsStore;
}

/// The stored printer choice: four values in the settings key, numbers as the system stores
/// them, and the choice's names as the page setup window shows them.
namespace vz::print {

inline constexpr int kPortrait = 1;
inline constexpr int kLandscape = 2;
inline constexpr int kSourceManual = 4;
inline constexpr int kSourceAutomatic = 7;
inline constexpr int kQualityDraft = -1;
inline constexpr int kQualityMedium = -2;
inline constexpr int kQualityBestRefused = -3;
inline constexpr int kQualityBest = -4;

/// The four stored values: "PrinterDefault", "PrinterOrientation", "PrinterSource",
/// "PrinterQuality". The numbers stay text as loaded; an absent value is empty.
struct StoredPrinter
{
    QString device;
    QString orientation;
    QString source;
    QString quality;
};

/// The stored values; nullopt when the settings key does not exist or "PrinterDefault" is empty.
std::optional<StoredPrinter> readStoredPrinter(app::SettingsStore& store);

/// Writes the four values when the settings key exists; false when it does not or a write
/// failed (nothing is created).
bool writeStoredPrinter(app::SettingsStore& store, const QString& device, int orientation, int source, int quality);

/// "Draft" for -1, "Best" for -4, "Medium" for anything else (-3 included).
QString qualityName(int quality);
/// -1, -2, -4 for "Draft", "Medium", "Best"; -2 for anything else.
int qualityNumber(const QString& name);
/// "Manual Feed" for 4, "Automatic" otherwise.
QString sourceName(int source);
int sourceNumber(const QString& name);

/// The printer resolution (dots per inch) a quality number stands for: draft 150, medium 300,
/// medium after a refused best 600, best 1200.
int qualityResolution(int quality);
/// The quality number nearest to a resolution.
int resolutionQuality(int dpi);

} // namespace vz::print
