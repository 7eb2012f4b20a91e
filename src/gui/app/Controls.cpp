/*
 * The button is made without a parent, so the layout it is added to takes ownership; autoDefault
 * is switched off.
 */
#include "gui/app/Controls.h"

#include <QPushButton>

namespace vz::gui {

QPushButton* makeButton(const QString& name, const QString& caption, const QString& toolTip)
{
    auto* button = new QPushButton(caption);
    button->setObjectName(name);
    if (!toolTip.isEmpty())
        button->setToolTip(toolTip);
    button->setAutoDefault(false);
    return button;
}

} // namespace vz::gui
