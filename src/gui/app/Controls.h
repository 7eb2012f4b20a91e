#pragma once

#include <QString>

class QPushButton;

namespace vz::gui {

/// A named push button that never becomes a window's default button, so Return in a text box
/// does not press it.
QPushButton* makeButton(const QString& name, const QString& caption, const QString& toolTip = {});

} // namespace vz::gui
