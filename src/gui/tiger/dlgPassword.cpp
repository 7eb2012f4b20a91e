/*
 * Asks for the proxy user name and password in answer to a proxy's authentication challenge. ask
 * is the entry point: it builds the dialog, whose constructor parses the challenge text, declines
 * challenges that are not basic with a message, and otherwise runs the dialog modally. OK stores
 * the entries in the shared application state, and ask returns them from there, so the caller
 * receives exactly what okClicked wrote. The arrow cursor set on first show is undone in done, or
 * in the destructor if done never ran. When the box is ticked, the user name and a scrambled copy
 * of the password are saved.
 */
#include "gui/tiger/dlgPassword.h"

#include "core/app/Scrambler.h"
#include "core/app/vellRegMgr.h"
#include "core/tiger/ProxyChallenge.h"
#include "gui/app/AppContext.h"
#include "gui/app/WindowPosition.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vz::gui {

dlgPassword::dlgPassword(AppContext& context, const QString& head, const QString& remoteHost, QWidget* parent)
    : QDialog(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("dlgPassword"));
    setWindowTitle(QStringLiteral("vellZip Manager - Enter Network Password"));
    setBorderStyle(this, FixedDialog);

    auto* label1 = new QLabel(QStringLiteral("Please type your user name and password."));
    label1->setObjectName(QStringLiteral("Label1"));
    m_lblSiteType = new QLabel;
    m_lblSiteType->setObjectName(QStringLiteral("lblSiteType"));
    m_lblSite = new QLabel(remoteHost);
    m_lblSite->setObjectName(QStringLiteral("lblSite"));
    auto* label2 = new QLabel(QStringLiteral("Realm"));
    label2->setObjectName(QStringLiteral("Label2"));
    m_lblRealm = new QLabel;
    m_lblRealm->setObjectName(QStringLiteral("lblRealm"));
    auto* label3 = new QLabel(QStringLiteral("User Name"));
    label3->setObjectName(QStringLiteral("Label3"));
    // Both fields start with the values kept from the last answer in this session or from what was
    // loaded earlier.
    m_txtUser = new QLineEdit(m_ctx.state.ProxyUserId);
    m_txtUser->setObjectName(QStringLiteral("txtUser"));
    auto* label4 = new QLabel(QStringLiteral("Password"));
    label4->setObjectName(QStringLiteral("Label4"));
    m_txtPassword = new QLineEdit(m_ctx.state.ProxyPassword);
    m_txtPassword->setObjectName(QStringLiteral("txtPassword"));
    m_txtPassword->setEchoMode(QLineEdit::Password);
    m_chkSave = new QCheckBox(QStringLiteral("Save this password in vellZip Manager"));
    m_chkSave->setObjectName(QStringLiteral("chkSave"));
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("CancelButton"));
    connect(ok, &QPushButton::clicked, this, &dlgPassword::okClicked);
    connect(cancel, &QPushButton::clicked, this, &dlgPassword::cancelClicked);

    auto* grid = new QGridLayout;
    grid->addWidget(m_lblSiteType, 0, 0);
    grid->addWidget(m_lblSite, 0, 1);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(m_lblRealm, 1, 1);
    grid->addWidget(label3, 2, 0);
    grid->addWidget(m_txtUser, 2, 1);
    grid->addWidget(label4, 3, 0);
    grid->addWidget(m_txtPassword, 3, 1);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1);
    layout->addLayout(grid);
    layout->addWidget(m_chkSave);
    layout->addLayout(buttons);
    setMinimumWidth(360);

    // The realm is shown only for a basic challenge; for any other kind ask never shows the
    // dialog.
    const tiger::PasswordChallenge challenge = tiger::readPasswordChallenge(head);
    m_lblSiteType->setText(challenge.siteType);
    m_answerable = challenge.basic;
    if (m_answerable)
        m_lblRealm->setText(challenge.realm);
    m_txtUser->setFocus();
}

dlgPassword::~dlgPassword()
{
    // Undoes the override only when done has not already done so; overrides stack, and one left
    // behind would keep the arrow cursor for the whole application.
    if (m_cursorOverridden)
        QGuiApplication::restoreOverrideCursor();
}

std::optional<tiger::Credentials> dlgPassword::ask(AppContext& context, const QString& head,
                                                   const QString& remoteHost, QWidget* parent)
{
    dlgPassword dialog(context, head, remoteHost, parent);
    // A challenge this dialog cannot answer gets only a message box, and the caller gets no
    // credentials.
    if (!dialog.answerable()) {
        context.messages.messageBox(tiger::kNotBasicChallengeText, kProductTitle, msgstyle::OkOnly);
        return std::nullopt;
    }
    dialog.exec();
    if (dialog.cancelled())
        return std::nullopt;
    // Read back from the state, where okClicked wrote the entered text.
    return tiger::Credentials{context.state.ProxyUserId, context.state.ProxyPassword};
}

void dlgPassword::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_positionRestored)
        return;
    m_positionRestored = true;
    // The download's busy pointer would hide that the dialog waits for the user.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    // The flag makes sure exactly one restoreOverrideCursor matches this one set call, whichever
    // of done or the destructor comes first.
    m_cursorOverridden = true;
    RestoreWindowPosition(m_ctx, this);
}

void dlgPassword::done(int result)
{
    // accept and reject both end here, so the cursor and the position are handled once for every
    // way the dialog closes.
    if (m_cursorOverridden) {
        QGuiApplication::restoreOverrideCursor();
        m_cursorOverridden = false;
    }
    SaveWindowPosition(m_ctx, this);
    QDialog::done(result);
}

void dlgPassword::okClicked()
{
    m_cancelled = false;
    // Kept in the state for this session whether or not the box is ticked; only saving to the
    // store depends on it.
    m_ctx.state.ProxyUserId = m_txtUser->text();
    m_ctx.state.ProxyPassword = m_txtPassword->text();
    if (m_chkSave->isChecked())
        SavePassword();
    accept();
}

void dlgPassword::cancelClicked()
{
    m_cancelled = true;
    reject();
}

void dlgPassword::SavePassword()
{
    // Writes the user name as typed, and the password only in scrambled form, under "report1".
    app::vellRegMgr reg(m_ctx.store);
    // An empty ScramblerKey falls back to the built-in key, so the text is never scrambled with an
    // empty key.
    const QString key = m_ctx.state.ScramblerKey.isEmpty() ? app::kScrambleKey : m_ctx.state.ScramblerKey;
    // An empty text is not written: a saved value is only ever replaced by a new one.
    (void)reg.SetValue(QStringLiteral("UserID"), 1, m_txtUser->text());
    (void)reg.SetValue(QStringLiteral("report1"), 1, app::ScrambleText(m_txtPassword->text(), key));
}

} // namespace vz::gui
