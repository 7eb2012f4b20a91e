#include "gui/app/MessageService.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>

namespace vz::gui {
namespace {

// "Error = -14" and the like stay on one line however the box wraps the text.
QString keepNumbersWithTheirNames(QString text)
{
    static const QRegularExpression numberAfterSign(QStringLiteral(" = (-?\\d)"));
    text.replace(numberAfterSign, QStringLiteral("\u00A0=\u00A0\\1"));
    static const QRegularExpression numberAfterWord(QStringLiteral("\\b(Error) (-?\\d)"));
    text.replace(numberAfterWord, QStringLiteral("\\1\u00A0\\2"));
    return text;
}

} // namespace

int MessageService::messageBox(const QString& text, const QString& title, int style)
{
    if (m_recording || !m_answers.isEmpty()) {
        m_shown.append(Shown{text, title, style});
        if (!m_answers.isEmpty())
            return m_answers.takeFirst();
        const int buttons = style & 7;
        return buttons == msgstyle::YesNo || buttons == msgstyle::YesNoCancel ? msganswer::Yes : msganswer::Ok;
    }

    // The splash stays above every other window, so while it is up (start-up) it steps aside for
    // the message, which would otherwise open under it with its buttons covered.
    QList<QPointer<QWidget>> splashes;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowType() == Qt::SplashScreen) {
            w->hide();
            splashes.append(w);
        }
    }
    QMessageBox box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("msgBox"));
    box.setWindowTitle(title);
    QString shownText = keepNumbersWithTheirNames(text);
    shownText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setText(shownText);
    switch (style & 0x70) {
    case msgstyle::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    case msgstyle::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case msgstyle::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case msgstyle::Information:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    switch (style & 7) {
    case msgstyle::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case msgstyle::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case msgstyle::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    // A message is answered with the normal pointer, whatever busy work is under way; the busy
    // pointer's own guard puts it back when that work ends.
    QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    const int answer = box.exec();
    QApplication::restoreOverrideCursor();
    for (const QPointer<QWidget>& splash : std::as_const(splashes)) {
        if (splash)
            splash->show();
    }
    switch (answer) {
    case QMessageBox::Cancel:
        return msganswer::Cancel;
    case QMessageBox::Yes:
        return msganswer::Yes;
    case QMessageBox::No:
        return msganswer::No;
    default:
        return msganswer::Ok;
    }
}

} // namespace vz::gui
