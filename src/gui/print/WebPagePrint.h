#pragma once

class QPrinter;
class QWebEngineView;
class QWidget;

namespace vz::gui {

/// Printing a web page (a report or a page of the web browser) on the program's one print path:
/// the page setup's stored printer and settings, the system print dialog, and a PDF file written
/// by the engine's own PDF output, so that its text stays text.

/// Lays the page out on printer and waits (events still running, as the engine draws in the
/// background) until it is done; false when the engine failed or did not answer.
bool printWebPage(QWebEngineView& view, QPrinter& printer);
/// The print dialog (its test hook included), then the page printed when OK was pressed.
void printWebView(QWebEngineView& view, QWidget* parent);
/// The print preview dialog of the page.
void previewWebView(QWebEngineView& view, QWidget* parent);

} // namespace vz::gui
