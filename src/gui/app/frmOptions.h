#pragma once

#include "gui/app/ChildCommands.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace vz::gui {

struct AppContext;

/// Options: start-up warnings, password, default ZIP action, database locations, proxy.
class frmOptions : public QDialog, public EditCommands
{
    Q_OBJECT
public:
    explicit frmOptions(AppContext& context, QWidget* parent = nullptr);
    ~frmOptions() override;

    /// Saves everything in its order; false when the passwords differ (nothing saved then).
    bool Apply();

protected:
    void done(int result) override;

private:
    AppContext& m_ctx;
    void load();
    void tabClick();
    void browse(int index);
    void chkIEClicked();
    void cmdApplyClicked();
    void cmdOKClicked();
    bool saveMasterSettings();
    /// Shows the master row's CoWarning and CoZipDefault; answers whether they could be read.
    /// When not, both show as unknown, and an unknown value is never saved.
    bool readMasterSettings();
    /// Tells the user that valueName could not be written, and why; answers false.
    bool reportUnsaved(const QString& valueName);

    QTabWidget* m_tabs = nullptr;
    QCheckBox* m_check1 = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_rePassword = nullptr;
    QComboBox* m_combo1 = nullptr;
    std::array<QLineEdit*, 4> m_paths{};
    QCheckBox* m_chkIE = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_userId = nullptr;
    QLineEdit* m_proxyPassword = nullptr;
    bool m_masterRead = false;
};

} // namespace vz::gui
