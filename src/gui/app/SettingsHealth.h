#pragma once

class QWidget;

namespace vz::gui {

struct AppContext;

/// At start: tells the user once, by name, what keeps the settings store from being used (in
/// use by another program, read-only, damaged, not to be opened). A damaged store is set aside
/// under a dated name and a fresh one started only when the user agrees.
void checkSettingsStore(AppContext& context);

/// The main window's saves at shutdown (its position, the recent ZIP codes), waiting for
/// another program's lock on the store for a bounded time in all. What could not be saved goes
/// to the error log, and to a message while the program is still interactive.
void saveAtShutdown(AppContext& context, QWidget* mainWindow);

} // namespace vz::gui
