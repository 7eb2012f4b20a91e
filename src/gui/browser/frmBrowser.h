#pragma once

#include "gui/app/ChildCommands.h"

#include <QString>
#include <QWidget>

class QAction;
class QComboBox;
class QPushButton;
class QTimer;
class QToolBar;
class QWebEngineView;

namespace vz::gui {

struct AppContext;

/// A plain web browser child window: an address box with its history, "Go", a toolbar and the
/// web view. The view loads on its own; the window only follows what it reports.
class frmBrowser : public QWidget, public EditCommands
{
    Q_OBJECT
    Q_PROPERTY(QString StartingAddress READ StartingAddress WRITE setStartingAddress)
public:
    explicit frmBrowser(AppContext& context, QWidget* parent = nullptr);
    /// The registered factory: "StartingAddress" among the arguments.
    static QWidget* create(AppContext& context, const QVariantMap& args);
    ~frmBrowser() override;

    /// The address opened when the window is first shown; may be empty.
    QString StartingAddress() const { return m_startingAddress; }
    void setStartingAddress(const QString& address) { m_startingAddress = address; }

    QWebEngineView* view() const { return m_view; }
    /// Whether the view is loading a page.
    bool isBusy() const { return m_loading; }
    /// The address history, newest first.
    QStringList history() const;

    /// Copy and cut copy the page's selection when the page has the focus, else the focused
    /// control's text; paste goes to the page or the focused box likewise.
    bool fCut() override;
    bool fCopy() override;
    bool fPaste() override;
    bool fPrint() override;
    bool fPrintPreview() override;
    /// Asks for a file name of its own (the one passed is not used) and saves the page.
    bool fSave(const QString& fileName) override;
    bool fGetFilter(QString& filter) override;

    QSize sizeHint() const override { return {820, 620}; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppContext& m_ctx;
    void buildUi();
    void opening();
    void navigate(const QString& address);
    void goClicked();
    void listClicked(int index);
    void navigationComplete();
    void timerTick();
    void toolClicked(QAction* action);
    /// Whether the keyboard focus is inside the page.
    bool pageHasFocus() const;
    /// A page of the program's settings, else the shipped help page of that name (at anchor).
    QString configuredPage(const QString& valueName, const QString& helpPage, const QString& anchor = {}) const;

    QString m_startingAddress;
    QComboBox* m_cboAddress = nullptr;
    QPushButton* m_cmdGo = nullptr;
    QToolBar* m_toolBar = nullptr;
    QWebEngineView* m_view = nullptr;
    QTimer* m_timer = nullptr;
    bool m_userNavigation = false;
    bool m_listUpdating = false;
    bool m_loading = false;
    bool m_opened = false;
};

} // namespace vz::gui
