#pragma once

class QImage;
class QWidget;

namespace vz::gui {

struct AppContext;

/// Prints a map picture through a print window of its own (its PPrint), with the busy pointer
/// on window and on the main window meanwhile; the print dialog keeps its own pointer.
void printPicture(AppContext& context, QWidget* window, const QImage& picture);

/// Shows a map picture in the print preview child window (its PPreview), opened or brought
/// forward and restored to its normal size.
void previewPicture(AppContext& context, const QImage& picture);

} // namespace vz::gui
