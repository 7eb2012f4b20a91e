#pragma once

#include <QObject>
#include <QString>

#include <array>

namespace vz::app {

struct AppState;
class SettingsStore;

/// The five recent-ZIP entries of the File menu (0 newest) and their separator. The menu mirrors
/// this list; an entry counts as used only while it is visible.
class RecentZips : public QObject
{
    Q_OBJECT
public:
    struct Entry
    {
        QString caption;
        bool visible = false;
    };
    static constexpr int kCount = 5;

    explicit RecentZips(QObject* parent = nullptr) : QObject(parent) {}

    const Entry& entry(int i) const { return m_entries.at(static_cast<std::size_t>(i)); }
    bool separatorVisible() const { return m_separatorVisible; }

    /// Makes zip the current code (unformatted) and files it: a code already listed trades places
    /// with the top entry; a new one pushes the others down and drops the fifth.
    void AddRecentZip(AppState& state, const QString& zip);

    /// Writes LastZip and the visible entries (scrambled) under their position names.
    void SaveRecentZips(const AppState& state, SettingsStore& store) const;
    /// Reads LastZip, then the stored entries oldest first, filing each non-empty one.
    void LoadRecentZips(AppState& state, SettingsStore& store);

    static const std::array<QString, kCount>& valueNames();

signals:
    void changed();

private:
    std::array<Entry, kCount> m_entries;
    bool m_separatorVisible = false;
};

} // namespace vz::app
