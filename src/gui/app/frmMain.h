#pragma once

#include "core/data/Database.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>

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

struct AppContext;

class ChildCommands;

/// The frame window: menus, toolbar, ZIP bar, status bar and the MDI area of the child windows.
/// It opens feature windows by name and forwards document commands to the active child; a child
/// that does not offer a command, or fails in it, leaves everything as it was.
class frmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit frmMain(AppContext& context, QWidget* parent = nullptr);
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

    /// Lists the report definitions of Reports/ under View > Reports (the first six by name).
    void buildReportsMenu();

    /// The zoom slider (1 to 100 miles). Map windows set its value to show their own scale; every
    /// change is forwarded to the active child as Zoom.
    QSlider* SlZoom() const { return m_slZoom; }

    /// The ZIP bar search (CmdFind, Edit > Find Zip Code).
    void FindZipCode();

    /// Enables each menu item and toolbar button whose window or shared command is built into the
    /// program and disables the others, tool tips kept. Runs at construction; run it again after
    /// the registry changes.
    void refreshCommandAvailability();

    /// A toolbar click by button key; an unknown key does nothing.
    void toolbarButtonClick(const QString& key);

    /// Popup menus children borrow: set the choice to 0, exec the menu, read the choice.
    /// Codes: 0 nothing, 1 default action, 2 TIGER map, 3 MapPoint map, 4 ascending, 5 descending.
    QMenu* mnuPop() const { return m_mnuPop; }
    QMenu* mnuPop1() const { return m_mnuPop1; }
    int ZipPopupChoice = 0;
    int SortPopupChoice = 0;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    AppContext& m_ctx;
    // Construction (MainMenus.cpp, MainToolbar.cpp).
    void buildMenus();
    void buildFileMenu();
    void buildEditViewMenus();
    void buildDataToolsMenus();
    void buildWindowHelpMenus();
    void buildPopups();
    void buildToolBar();
    void buildZipBar();
    void buildStatusBar();
    void fillWindowList();
    void tileChildren(bool stacked);
    void setToolbarCaptions(bool on);
    QAction* addItem(QMenu* menu, const char* name, const QString& caption, std::function<void()> command = {},
                     const QKeySequence& shortcut = {});
    QMenu* addSubmenu(QMenu* parent, const char* name, const QString& caption);
    QAction* addBar(QMenu* menu, const char* name);

    // Commands.
    void forward(const std::function<bool(ChildCommands&)>& operation);
    void fileOpen();
    void fileSave();
    void newPicture();
    void pageSetup();
    void closeActiveChild();
    void zoomChanged(int value);
    void stepZoom(int delta);
    void fileInHistory(const QString& text);
    void showZipFinder();
    void recentZipChosen(int index);
    void reportChosen(int index);
    void moreReports();
    void openTable(const QString& table);
    void openGeographyTable();
    void mapPointMaps();
    void compactDatabase();
    void closeAllWindows();
    void openWebPage(const QString& valueName, const QString& defaultPage);
    void helpContents(const QString& anchor);
    void contextHelp();
    void showOptions();
    void showAbout();
    void runModal(QWidget* window);

    QMdiArea* m_mdi = nullptr;
    QMenu* m_mnuPop = nullptr;
    QMenu* m_mnuPop1 = nullptr;
    QMenu* m_mnuWindow = nullptr;
    QList<QAction*> m_windowList;
    QToolBar* m_toolBar = nullptr;
    QWidget* m_zipBar = nullptr;
    QComboBox* m_zipCombo = nullptr;
    QLineEdit* m_txtCurZip = nullptr;
    QSlider* m_slZoom = nullptr;
    QLineEdit* m_txtZoom = nullptr;
    QLabel* m_panelStatus = nullptr;
    QLabel* m_panelResults = nullptr;
    QLabel* m_panelDate = nullptr;
    QLabel* m_panelTime = nullptr;
    std::array<QAction*, 5> m_mru{};
    QAction* m_mruBar = nullptr;
    std::array<QAction*, 6> m_rpt{};
    std::array<QString, 6> m_rptFiles;
    QAction* m_rptSep = nullptr;
    bool m_unloaded = false;
};

} // namespace vz::gui
