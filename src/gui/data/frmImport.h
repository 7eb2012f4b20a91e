#pragma once

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vz {
class Job;
}

namespace vz::gui {

struct AppContext;

/// The import window: replaces the master database's copies of the ZipCode Register or ZipCode
/// Census data from a chosen file. Shown modally over the main window; it stays open after an
/// import, so several can run in a row. The copy runs as a job on a connection of its own;
/// Esc (or closing the window) stops it, and a stopped or failed import changes no data.
class frmImport : public QWidget
{
    Q_OBJECT
public:
    explicit frmImport(AppContext& context, QWidget* parent = nullptr);
    /// The registered factory.
    static QWidget* create(AppContext& context, const QVariantMap& args);
    ~frmImport() override;

    /// Whether an import is running.
    bool importing() const { return m_job != nullptr; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppContext& m_ctx;
    void buildUi();
    void comboClicked();
    void browseClicked();
    void okClicked();
    /// Stores the chosen path as the source's path and starts the copy; false for a choice
    /// that names no source.
    bool registerAndImport(const QString& choice, const QString& path);
    /// The window's side of an import's end: status panel cleared, pointer normal, controls back.
    void importEnded();
    void setControlsEnabled(bool enabled);

    QComboBox* m_combo1 = nullptr;
    QLineEdit* m_txtdbLoc = nullptr;
    QPushButton* m_command1 = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    QPointer<Job> m_job;
    bool m_positionRestored = false;
};

} // namespace vz::gui
