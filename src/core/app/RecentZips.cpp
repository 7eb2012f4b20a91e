/*
 * Keeps the five-entry recent ZIP list in order and carries it to and from the settings store.
 * AddRecentZip changes the entries, and LoadRecentZips replays stored entries through it oldest
 * first so their order is rebuilt. SaveRecentZips writes only visible entries, scrambled, under
 * fixed position names.
 */
#include "core/app/RecentZips.h"

#include "core/app/AppState.h"
#include "core/app/Scrambler.h"
#include "core/app/SettingsStore.h"
#include "core/app/vellRegMgr.h"

namespace vz::app {

const std::array<QString, RecentZips::kCount>& RecentZips::valueNames()
{
    // Index i of this array names the stored value for entry i, so reordering or renaming these
    // names changes which stored value each position reads.
    static const std::array<QString, kCount> names{QStringLiteral("affinity"), QStringLiteral("central"),
                                                   QStringLiteral("fixed"), QStringLiteral("slack"),
                                                   QStringLiteral("sleep")};
    return names;
}

void RecentZips::AddRecentZip(AppState& state, const QString& zip)
{
    state.CurrentZip = zip;
    // Hidden entries are compared too, so an empty text matches the empty entry 0 of a new list.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].caption == zip) {
            m_entries[i].caption = m_entries[0].caption;
            m_entries[0].caption = zip;
            emit changed();
            return;
        }
    }
    // Shifts from position 3 down to 0 so each entry is copied before its slot is overwritten;
    // with A and B visible, adding C gives C, A, B, and a full list loses its fifth entry.
    for (int a = 3; a >= 0; --a) {
        const auto i = static_cast<std::size_t>(a);
        if (m_entries[i].visible) {
            m_entries[i + 1].visible = true;
            m_entries[i + 1].caption = m_entries[i].caption;
        }
    }
    m_entries[0].visible = true;
    m_entries[0].caption = zip;
    m_separatorVisible = true;
    emit changed();
}

void RecentZips::SaveRecentZips(const AppState& state, SettingsStore& store) const
{
    vellRegMgr reg(store, state.RegistryRoot ? state.RegistryRoot : HKEY_LOCAL_MACHINE_ROOT,
                   state.RegistryKey.isEmpty() ? kSettingsKey : state.RegistryKey);
    reg.SetValue(QStringLiteral("LastZip"), SettingsStore::RegSz, state.CurrentZip);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].visible)
            reg.SetValue(valueNames()[i], SettingsStore::RegSz, ScrambleText(m_entries[i].caption));
    }
}

void RecentZips::LoadRecentZips(AppState& state, SettingsStore& store)
{
    vellRegMgr reg(store, state.RegistryRoot ? state.RegistryRoot : HKEY_LOCAL_MACHINE_ROOT,
                   state.RegistryKey.isEmpty() ? kSettingsKey : state.RegistryKey);
    if (reg.keyExists())
        state.CurrentZip = reg.GetText(QStringLiteral("LastZip"));
    // Stored entries are replayed from position 4 down to 0: stored A, B, C at positions 0 to 2
    // are filed C, then B, then A, which leaves A on top.
    for (int i = kCount - 1; i >= 0; --i) {
        const QString zip = UnscrambleText(reg.GetText(valueNames()[static_cast<std::size_t>(i)]));
        if (!zip.isEmpty())
            AddRecentZip(state, zip);
    }
}

} // namespace vz::app
