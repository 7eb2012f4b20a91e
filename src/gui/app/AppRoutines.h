#pragma once

#include <QString>

class QObject;

namespace vz::gui {

struct AppContext;

/// Makes zip the current ZIP code: formatted "00000" when numeric, shown in txtCurZip, filed
/// in the recent list.
void SetCurrentZip(AppContext& context, const QString& zip);

/// Files zip in the recent list and makes it current, unformatted; txtCurZip is not touched.
void AddRecentZip(AppContext& context, const QString& zip);

/// A lookup button: the finder's pick goes into target; the finder is opened, or brought forward
/// when it is open already.
void LookUpZipInto(AppContext& context, QObject* target);

/// Runs the default ZIP action for the current ZIP code.
void RunDefaultZipAction(AppContext& context);

/// Unloads every child window of the main window.
void CloseAllChildren(AppContext& context);

/// Clipboard copy of the focused control's whole text (or picture); nothing is removed.
void CopyActiveControl();
/// Replaces the focused text box's or editable combo box's text with the clipboard text.
void PasteIntoActiveControl();

/// A new empty "vell*.tmp" file in the system's temporary folder; empty text on failure.
QString MakeTempFileName();
/// The same in the application folder's Reports/.
QString MakeReportTempFileName(AppContext& context);
bool FileExists(const QString& path);

/// Shows the start message when warnings are on and an option is missing; silent on errors.
void StartupChecks(AppContext& context);

} // namespace vz::gui
