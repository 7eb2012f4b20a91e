/*
 * Builds the start-up login dialog: a user name field filled with the signed-in user's name, a
 * masked password field with the focus, and OK and Cancel. OK compares the typed password with the
 * application password kept in the shared state. On a match it sets the flag and accepts;
 * otherwise it shows a message and selects the text for retyping, leaving the dialog open. Cancel
 * clears the flag and rejects, and callers read OK() after exec returns.
 */
#include "gui/app/frmLogin.h"

#include "gui/app/AppContext.h"
#include "gui/app/MessageService.h"

#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

namespace vz::gui {

QString signedInUserName()
{
    // Takes the name from the password entry of the effective user. It falls back to the USER
    // environment variable, which gives an empty string when unset, if there is no entry or no
    // name.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

frmLogin::frmLogin(AppContext& context, QWidget* parent) : QDialog(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("vellZip Manager - Login"));
    // The file name is appended straight to appFolder, so that folder must end with its separator.
    // The icon is applied only when QIcon reports it is not null.
    const QIcon icon(m_ctx.appFolder + QStringLiteral("vellZip.ico"));
    if (!icon.isNull())
        setWindowIcon(icon);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_user = new QLineEdit(signedInUserName(), this);
    m_user->setObjectName(QStringLiteral("txtUserName"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("txtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    auto* userLabel = new QLabel(QStringLiteral("&User Name:"), this);
    userLabel->setBuddy(m_user);
    auto* passwordLabel = new QLabel(QStringLiteral("&Password:"), this);
    passwordLabel->setBuddy(m_password);
    form->addRow(userLabel, m_user);
    form->addRow(passwordLabel, m_password);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &frmLogin::okClicked);
    connect(cancel, &QPushButton::clicked, this, &frmLogin::cancelClicked);
    // The user name is already filled in, so typing starts in the password field.
    m_password->setFocus();

    // Wide enough that the title bar shows the whole caption beside its icon and buttons (title
    // bars commonly draw it in bold).
    QFont titleFont = font();
    titleFont.setBold(true);
    // The minimum width is the larger of the layout's own minimum and the bold caption's width
    // plus 160 pixels for the title bar's icon and buttons. For example, a 210-pixel caption gives
    // at least 370.
    setMinimumWidth(std::max(minimumSizeHint().width(),
                             QFontMetrics(titleFont).horizontalAdvance(windowTitle()) + 160));
}

frmLogin::~frmLogin() = default;

void frmLogin::okClicked()
{
    // An exact, case-sensitive comparison with the stored password; nothing is trimmed.
    if (m_password->text() == m_ctx.state.AppPassword) {
        m_ok = true;
        accept();
        return;
    }
    // A plain box titled "Login", not the application message box.
    m_ctx.messages.messageBox(QStringLiteral("Invalid Password, try again!"), QStringLiteral("Login"), 0);
    m_password->setFocus();
    // Selecting the text means the next keystrokes replace the wrong password.
    m_password->selectAll();
}

void frmLogin::cancelClicked()
{
    m_ok = false;
    reject();
}

} // namespace vz::gui
