#pragma once

class QPrinter;
class QWebEngineView;
class QWidget;

namespace vz::gui {

/// Printing a web page with Qt's own print dialog and print preview: kept apart from the window
/// so the page can move onto the program's shared print path as a whole.

/// Lays the page out on printer and waits (events still running) until the engine has drawn
/// it; false when the engine failed or did not answer.
bool printWebPage(QWebEngineView& view, QPrinter& printer);
/// The print dialog (its test hook included), then the page printed when OK was pressed.
void printWebView(QWebEngineView& view, QWidget* parent);
/// The print preview dialog of the page.
void previewWebView(QWebEngineView& view, QWidget* parent);

} // namespace vz::gui
