#pragma once

class QWidget;

namespace vz::gui {

struct AppContext;

/// Border styles as the position store tells sizable windows from fixed ones.
enum BorderStyle
{
    FixedSingle = 1,
    Sizable = 2,
    FixedDialog = 3,
    FixedToolWindow = 4,
    SizableToolWindow = 5
};

/// Marks a window's border style (windows are sizable unless marked).
void setBorderStyle(QWidget* window, BorderStyle style);

/// Restores Left/Top (and Width/Height for sizable windows) from the window's subkey: its
/// objectName, and its "Tag" property when not blank. Sets the window icon. Positions are
/// twips; an MDI child is positioned within the main window's client area.
void RestoreWindowPosition(AppContext& context, QWidget* window);

/// Saves the position unless minimised or maximised; size only for the main window and sizable
/// windows.
void SaveWindowPosition(AppContext& context, QWidget* window);

} // namespace vz::gui
