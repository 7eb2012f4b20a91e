#pragma once

#include <QDialog>

class QLineEdit;

namespace vz::gui {

struct AppContext;

/// Asks for the application password at start.
class frmLogin : public QDialog
{
    Q_OBJECT
public:
    explicit frmLogin(AppContext& context, QWidget* parent = nullptr);
    ~frmLogin() override;

    bool OK() const { return m_ok; }

private:
    AppContext& m_ctx;
    void okClicked();
    void cancelClicked();

    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    bool m_ok = false;
};

/// The name of the signed-in user (empty when the system gives none).
QString signedInUserName();

} // namespace vz::gui
