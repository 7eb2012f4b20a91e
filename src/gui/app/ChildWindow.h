#pragma once

#include "core/common/Error.h"

#include <QRect>

class QKeyEvent;
class QShowEvent;
class QWidget;

namespace vz {
class Job;
class MessageSink;
} // namespace vz

namespace vz::gui {

struct AppContext;

/// What the child windows share about their MDI frame: closing through it, leaving it to be
/// shown again in a new one, and being placed when shown.
class ChildFrame
{
public:
    explicit ChildFrame(QWidget* window) : m_window(window) {}

    /// Closes the window through its frame when it has one, so the frame goes with it.
    void close();
    /// Takes the window out of its frame, remembering where the frame stood, and closes the
    /// frame; the window itself stays, to be shown again in a new frame at the same place.
    void leave();
    /// On the first show in a frame: the first-time size (when given), then the stored
    /// position. On a later show after leave(): the frame goes back where it stood.
    void placeOnShow(AppContext& context, QSize firstSize = {});
    /// Brings the window's frame to the front of the MDI area.
    void activate();

private:
    QWidget* m_window;
    bool m_positioned = false;
    QRect m_left;
};

/// Shows databaseErrorText as a message of the given kind (1 information, 2 warning).
void showDatabaseError(MessageSink& messages, const Error& error, int kind);

/// Esc, Ctrl+Pause (or the separate Break key of X11) and Cancel: the keys that stop a window's
/// running job.
bool isJobCancelKey(const QKeyEvent& key);

/// Shows a job's progress text in the main window's "Results" panel for as long as the job lives.
void showProgressInResults(Job& job, AppContext& context);

/// Writes text into the main window's "Results" status panel, when there is a main window.
void showInResults(AppContext& context, const QString& text);

} // namespace vz::gui
