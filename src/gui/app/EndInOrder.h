#pragma once

namespace vz::gui {

struct AppContext;

/// The program's orderly end, as on SIGTERM: open modal windows are rejected, then the main
/// window closes (saving what it saves) and the event loop ends.
void endInOrder(AppContext& context);

/// Start check ($VELLZIP_EXIT_AFTER_START): once the main window has painted, print
/// "vellzip: main window shown: " and its title on standard output and end in order, status 0.
void exitAfterFirstPaint(AppContext& context);

} // namespace vz::gui
