/*
 * Cut and copy both only copy the focused control; every override answers true, so the command
 * counts as offered.
 */
#include "gui/app/ChildCommands.h"

#include "gui/app/AppRoutines.h"

namespace vz::gui {

bool EditCommands::fCut()
{
    CopyActiveControl();
    return true;
}

bool EditCommands::fCopy()
{
    CopyActiveControl();
    return true;
}

bool EditCommands::fPaste()
{
    PasteIntoActiveControl();
    return true;
}

} // namespace vz::gui
