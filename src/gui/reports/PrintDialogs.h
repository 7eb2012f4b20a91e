#pragma once

#include <functional>

class QPrintDialog;

namespace vz::gui {

/// Shows a print dialog of the report windows; true when the user pressed OK.
bool execPrintDialog(QPrintDialog& dialog);

/// Test hook: when set, it stands in for showing the print dialog (it may set the printer up,
/// for example to write a PDF file) and answers whether OK was pressed.
std::function<bool(QPrintDialog&)>& printDialogHook();

} // namespace vz::gui
