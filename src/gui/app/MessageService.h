#pragma once

#include "core/common/MessageSink.h"

#include <QList>
#include <QString>

namespace vz::gui {

/// The message boxes of the program. Tests queue the next answers and read what was shown, so
/// they never block on a modal box.
class MessageService : public MessageSink
{
public:
    struct Shown
    {
        QString text;
        QString title;
        int style = 0;
    };

    int messageBox(const QString& text, const QString& title, int style) override;

    /// Test hook: while answers are queued (or recording is on), boxes are not shown; each takes
    /// the next queued answer, or OK/Yes when the queue is empty.
    void setNextAnswer(int answer) { m_answers.append(answer); }
    void setRecording(bool on) { m_recording = on; }
    bool recording() const { return m_recording; }
    const QList<Shown>& shown() const { return m_shown; }
    void clearShown() { m_shown.clear(); }

private:
    bool m_recording = false;
    QList<int> m_answers;
    QList<Shown> m_shown;
};

} // namespace vz::gui
