#pragma once

#include "gui/app/ChildCommands.h"

#include <QString>
#include <QWidget>

class QAction;
class QTimer;
class QToolBar;
class QWebEngineView;

namespace vz::gui {

struct AppContext;

/// Shows one generated HTML report (or any page) in a web view. The file named by
/// StartingAddress is deleted when the window closes: a report lives as long as its window.
class frmRptBrowser : public QWidget, public ChildCommands
{
    Q_OBJECT
    Q_PROPERTY(QString StartingAddress READ StartingAddress WRITE setStartingAddress)
public:
    explicit frmRptBrowser(AppContext& context, QWidget* parent = nullptr);
    /// The registered factory: a new window from its opening arguments.
    static QWidget* create(AppContext& context, const QVariantMap& args);
    ~frmRptBrowser() override;

    QString StartingAddress() const { return m_startingAddress; }
    void setStartingAddress(const QString& path) { m_startingAddress = path; }

    QWebEngineView* view() const { return m_view; }
    /// Whether the view is loading a page (what the busy timer waits for).
    bool isBusy() const { return m_loading; }

    bool fPrint() override;
    bool fPrintPreview() override;
    bool fSave(const QString& fileName) override;
    bool fGetFilter(QString& filter) override;

    /// The size a new window opens with (its frame follows the widget's size hint).
    QSize sizeHint() const override { return {820, 620}; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    AppContext& m_ctx;
    void toolClicked(QAction* action);
    /// Shows StartingAddress.
    void goHome();
    void startBusyTimer();
    void removeReportFile();

    QString m_startingAddress;
    QToolBar* m_toolBar = nullptr;
    QWebEngineView* m_view = nullptr;
    QTimer* m_timer = nullptr;
    bool m_loading = false;
    bool m_opened = false;
    bool m_fileRemoved = false;
};

} // namespace vz::gui
