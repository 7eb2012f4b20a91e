#pragma once

#include <QMargins>

#include <functional>
#include <optional>

class QMdiSubWindow;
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
/// twips. A top-level window's Left/Top is its frame's corner, the window manager's decoration
/// included; one that would leave its title bar off every screen is pulled onto the nearest.
/// An MDI child is positioned within the main window's workspace (see fitIntoWorkspace) and
/// never made smaller than its contents' minimum.
void RestoreWindowPosition(AppContext& context, QWidget* window);

/// Saves the position unless minimised or maximised; size only for the main window and sizable
/// windows. A top-level window's position is its frame's corner, as RestoreWindowPosition reads it.
void SaveWindowPosition(AppContext& context, QWidget* window);

/// Keeps a child window inside the workspace: shrunk to it when larger (never below its
/// minimum), moved back in when it reaches beyond an edge; with cascade, placed one title bar
/// below and right of the last other child shown, starting again at the corner when that would
/// not fit.
void fitIntoWorkspace(QMdiSubWindow* sub, bool cascade);

/// What tells the decoration a window manager draws around a shown top-level window (none when
/// not known yet). Tests stand in a window manager's frame offset with it; empty restores the
/// platform's own answer.
using DecorationProbe = std::function<std::optional<QMargins>(const QWidget*)>;
void setDecorationProbe(DecorationProbe probe);

} // namespace vz::gui
