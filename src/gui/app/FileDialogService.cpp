/*
 * Wraps QFileDialog for open and save, driven by the public properties set before each call. Both
 * entry points share show(), which records the title and, when names are queued, answers from the
 * queue without a dialog; otherwise the dialog is built from Filter, DefaultExt, FileName and
 * InitDir, and the pick is written to FileName.
 */
#include "gui/app/FileDialogService.h"

#include <QFileDialog>
#include <QFileInfo>

namespace vz::gui {

QString FileDialogService::toQtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Pairs are read two at a time; a trailing description with no pattern is dropped. "Text
    // (*.txt)|*.txt;*.csv" gives "Text (*.txt *.csv)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // Qt reads the patterns from the parentheses, separated by blanks.
        QString description = parts[i];
        // An existing "(...)" is cut off so it is not doubled; paren > 0 keeps a description that
        // begins with "(".
        if (const qsizetype paren = description.lastIndexOf(QLatin1Char('(')); paren > 0)
            description = description.left(paren).trimmed();
        QString pattern = parts[i + 1];
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << description + QStringLiteral(" (") + pattern + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

bool FileDialogService::show(QWidget* parent, bool save, bool confirmOverwrite)
{
    m_titles << DialogTitle;
    if (!m_next.isEmpty()) {
        const QString name = m_next.takeFirst();
        // A queued empty name acts as Cancel and leaves FileName as it was.
        if (name.isEmpty())
            return false;
        FileName = name;
        return true;
    }
    QFileDialog dialog(parent, DialogTitle);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    if (!Filter.isEmpty())
        dialog.setNameFilter(toQtFilter(Filter));
    if (!DefaultExt.isEmpty())
        dialog.setDefaultSuffix(DefaultExt);
    if (!FileName.isEmpty()) {
        const QFileInfo info(FileName);
        // The folder is used only for a path containing '/' whose folder exists; otherwise only
        // the bare name is preselected.
        if (info.dir().exists() && FileName.contains(QLatin1Char('/')))
            dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    } else if (!InitDir.isEmpty()) {
        dialog.setDirectory(InitDir);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = dialog.selectedFiles().constFirst();
    return true;
}

bool FileDialogService::ShowOpen(QWidget* parent)
{
    return show(parent, false, false);
}

bool FileDialogService::ShowSave(QWidget* parent, bool confirmOverwrite)
{
    return show(parent, true, confirmOverwrite);
}

} // namespace vz::gui
