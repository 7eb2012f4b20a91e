#pragma once

#include "core/common/Formats.h"

#include <QString>

namespace vz {

/// Message box styles as the program composes them (button set | icon).
namespace msgstyle {
inline constexpr int OkOnly = 0;
inline constexpr int OkCancel = 1;
inline constexpr int YesNoCancel = 3;
inline constexpr int YesNo = 4;
inline constexpr int Critical = 16;
inline constexpr int Question = 32;
inline constexpr int Exclamation = 48;
inline constexpr int Information = 64;
} // namespace msgstyle

/// Answers of a message box.
namespace msganswer {
inline constexpr int Ok = 1;
inline constexpr int Cancel = 2;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
} // namespace msganswer

inline const QString kProductTitle = QStringLiteral("vellZip Manager");

/// Default address of the maker's support page, named in the corrupt-database advice.
inline const QString kSupportAddress = QStringLiteral("https://www.vellsoftware.com/support");

/// Where core code sends the messages the user sees. The GUI shows a box; tests record and answer.
class MessageSink
{
public:
    virtual ~MessageSink() = default;
    /// Shows text with title and style; returns the answer (1 OK, 2 Cancel, ...).
    virtual int messageBox(const QString& text, const QString& title, int style) = 0;

    /// The support address the corrupt-database advice names: a product setting read at start;
    /// kSupportAddress until then, and again when set to a blank text.
    QString supportAddress() const { return m_supportAddress; }
    void setSupportAddress(const QString& address)
    {
        const QString trimmed = fmt::trimBlanks(address);
        m_supportAddress = trimmed.isEmpty() ? kSupportAddress : trimmed;
    }

    /// The application message box: kind 1 information, 2 warning, 5 question with OK and
    /// Cancel; any other kind shows nothing and returns 0. Title is always the product name.
    int showMessage(const QString& text, int kind, int buttons = msgstyle::OkOnly)
    {
        int icon = 0;
        switch (kind) {
        case 1:
            icon = msgstyle::Information;
            break;
        case 2:
            icon = msgstyle::Exclamation;
            break;
        case 5:
            icon = msgstyle::Question | msgstyle::OkCancel;
            break;
        default:
            return 0;
        }
        return messageBox(text, kProductTitle, buttons | icon);
    }

private:
    QString m_supportAddress = kSupportAddress;
};

} // namespace vz
