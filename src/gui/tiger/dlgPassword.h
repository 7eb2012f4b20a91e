#pragma once

#include "core/tiger/ProxySettings.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace vz::gui {

struct AppContext;

/// The network password dialog a map download opens when the answer asks for credentials. It
/// shows the site or firewall and the realm of the challenge, and hands the user name and
/// password back through the application state.
class dlgPassword : public QDialog
{
    Q_OBJECT
public:
    /// head: the answer head that asked; remoteHost: the host connected to.
    dlgPassword(AppContext& context, const QString& head, const QString& remoteHost, QWidget* parent = nullptr);
    ~dlgPassword() override;

    /// Shows the dialog for a challenge. Nullopt when the user cancelled or the challenge is not
    /// Basic (the refusal has been shown); else the credentials to try, which are also the
    /// program's proxy user ID and password from now on (saved when asked to).
    static std::optional<tiger::Credentials> ask(AppContext& context, const QString& head, const QString& remoteHost,
                                                 QWidget* parent = nullptr);

    /// Whether the challenge can be answered (Basic).
    bool answerable() const { return m_answerable; }
    bool cancelled() const { return m_cancelled; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void okClicked();
    void cancelClicked();
    void SavePassword();

    AppContext& m_ctx;
    bool m_cancelled = true;
    bool m_answerable = false;
    bool m_positionRestored = false;
    bool m_cursorOverridden = false;
    QLabel* m_lblSiteType = nullptr;
    QLabel* m_lblSite = nullptr;
    QLabel* m_lblRealm = nullptr;
    QLineEdit* m_txtUser = nullptr;
    QLineEdit* m_txtPassword = nullptr;
    QCheckBox* m_chkSave = nullptr;
};

} // namespace vz::gui
