/*
 * A fixed-size start-up dialog that shows a read-only notice built from whether the map and
 * demographic components are available, with a checkbox for showing it again at the next start.
 * The constructor sets a default size and then restores any stored window position. OK writes the
 * checkbox state through the ZIP database connection when there is one, then accepts. Every way of
 * ending the dialog passes through done, which saves the window position first.
 */
#include "gui/app/frmStartMessage.h"

#include "gui/app/AppContext.h"
#include "gui/app/WindowPosition.h"
#include "core/app/Settings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vz::gui {

frmStartMessage::frmStartMessage(AppContext& context, QWidget* parent) : QDialog(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("frmStartMessage"));
    setWindowTitle(QStringLiteral("vellZip Manager - Uninstalled Options"));
    setBorderStyle(this, FixedDialog);
    auto* layout = new QVBoxLayout(this);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("Text1"));
    m_text->setReadOnly(true);
    QString text = app::startMessageText(m_ctx.state.MapPointAvailable, m_ctx.state.DemographicAvailable);
    // The notice text may hold CRLF pairs. Each pair becomes a single LF before it goes into the
    // plain-text box.
    m_text->setPlainText(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    layout->addWidget(m_text);
    auto* row = new QHBoxLayout;
    m_check = new QCheckBox(QStringLiteral("Show this message at Startup."), this);
    m_check->setObjectName(QStringLiteral("Check1"));
    // Starts checked, so pressing OK without touching the box writes true.
    m_check->setChecked(true);
    row->addWidget(m_check);
    row->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &frmStartMessage::okClicked);
    row->addWidget(ok);
    layout->addLayout(row);
    // The default size is set before the restore, so a stored size replaces it.
    resize(480, 260);
    RestoreWindowPosition(m_ctx, this);
}

frmStartMessage::~frmStartMessage() = default;

QString frmStartMessage::text() const
{
    return m_text->toPlainText();
}

void frmStartMessage::okClicked()
{
    // Any failure closes the window silently.
    if (m_ctx.connections.ZipDB)
        (void)app::writeCoWarning(*m_ctx.connections.ZipDB, m_check->isChecked());
    accept();
}

void frmStartMessage::done(int result)
{
    // Accept, reject, Esc and the close button all end in QDialog::done, so the position is saved
    // on every exit.
    SaveWindowPosition(m_ctx, this);
    QDialog::done(result);
}

} // namespace vz::gui
