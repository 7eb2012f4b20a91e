#pragma once

#include "data/Database.h"

#include <QMainWindow>
#include <QPointer>

#include <array>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPushButton;
class QSlider;
class QToolBar;
class QWidget;

namespace vz::gui {

class ChildCommands;

/// The frame window: menus, toolbar, ZIP bar, status bar and the MDI area of the child windows.
/// It opens feature windows by name and forwards document commands to the active child.
class frmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    data::DatabasePtr ZipDB() const;
    data::DatabasePtr ShapeDB() const;

    /// Puts a window into the MDI area and shows it; returns it.
    QWidget* showChild(QWidget* child);
    /// An open child window of that object name, or nullptr.
    QWidget* findChildWindow(const QString& name) const;
    /// Opens a new window of a registered name as a child; nullptr when not available.
    QWidget* openChild(const QString& name, const QVariantMap& args = {});
    /// The widget of the active child window, or nullptr.
    QWidget* activeChild() const;
    QList<QWidget*> childWindows() const;
    QMdiArea* mdiArea() const { return m_mdi; }

    /// Text of the status panel keyed "Results".
    void setResultsText(const QString& text);
    QString resultsText() const;

    /// Shows a ZIP code in txtCurZip.
    void showCurrentZip(const QString& zip);

    /// Unloads every child window, last first, letting pending events run after each.
    void CloseAllChildren();

    /// Rebuilds the recent-ZIP menu entries from the list.
    void refreshRecentZips();

    /// Popup menus children borrow: set the choice to 0, exec the menu, read the choice.
    /// Codes: 0 nothing, 1 default action, 2 TIGER map, 3 MapPoint map, 4 ascending, 5 descending.
    QMenu* mnuPop() const { return m_mnuPop; }
    QMenu* mnuPop1() const { return m_mnuPop1; }
    int ZipPopupChoice = 0;
    int SortPopupChoice = 0;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildZipBar();
    void buildStatusBar();
    void recentZipChosen(int index);
    void showOptions();

    void buildPopups();

    QMdiArea* m_mdi = nullptr;
    QMenu* m_mnuPop = nullptr;
    QMenu* m_mnuPop1 = nullptr;
    QWidget* m_zipBar = nullptr;
    QLineEdit* m_txtCurZip = nullptr;
    QLabel* m_panelStatus = nullptr;
    QLabel* m_panelResults = nullptr;
    QLabel* m_panelDate = nullptr;
    QLabel* m_panelTime = nullptr;
    std::array<QAction*, 5> m_mru{};
    QAction* m_mruBar = nullptr;
    bool m_unloaded = false;
};

} // namespace vz::gui
