/*
 * Shows print dialogs through one replaceable hook: a set hook answers in place of the modal
 * dialog, otherwise exec() decides.
 */
#include "gui/reports/PrintDialogs.h"

#include <QPrintDialog>

namespace vz::gui {

std::function<bool(QPrintDialog&)>& printDialogHook()
{
    static std::function<bool(QPrintDialog&)> hook;
    return hook;
}

bool execPrintDialog(QPrintDialog& dialog)
{
    if (printDialogHook())
        return printDialogHook()(dialog);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace vz::gui
