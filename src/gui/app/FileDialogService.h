#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace vz::gui {

/// The shared open/save dialog (the main window's common dialog). Properties as the program sets
/// them; the filter is written "Description|*.ext|...". Tests queue the next file name (an empty
/// name stands for Cancel) and no dialog appears.
class FileDialogService
{
public:
    QString FileName;
    QString DialogTitle;
    QString DefaultExt;
    QString Filter;
    QString InitDir;

    /// Shows the open dialog; false when cancelled (FileName then unchanged).
    bool ShowOpen(QWidget* parent);
    /// confirmOverwrite false leaves the overwrite question to the caller, which asks its own.
    bool ShowSave(QWidget* parent, bool confirmOverwrite = true);

    void setNextFileName(const QString& name) { m_next.append(name); }
    bool hasQueuedNames() const { return !m_next.isEmpty(); }
    /// Titles of the dialogs shown (or answered by the test hook), newest last.
    const QStringList& shownTitles() const { return m_titles; }

    /// "A|*.a|B|*.b" -> Qt's "A (*.a);;B (*.b)" form.
    static QString toQtFilter(const QString& filter);

private:
    bool show(QWidget* parent, bool save, bool confirmOverwrite);
    QStringList m_next;
    QStringList m_titles;
};

} // namespace vz::gui
