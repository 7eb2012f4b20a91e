#pragma once

#include <QStringList>

namespace vz::gui {

struct AppContext;

/// The program from nothing to a shown main window; answers false when the user cancelled the
/// login (the program then ends at once, having saved nothing).
bool Main(AppContext& context, const QStringList& arguments);

/// A later start's command line, handed over by that start: the main window comes to the
/// front, and "/D" switches the error log on.
void commandLineFromLaterStart(AppContext& context, const QStringList& arguments);

/// Orderly end when the desktop session asks the program to stop (SIGTERM, SIGINT).
void installTerminationHandler(AppContext& context);

} // namespace vz::gui
