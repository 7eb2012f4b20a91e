#pragma once

#include "gui/app/ChildCommands.h"
#include "core/data/Database.h"
#include "core/export/ExportOptions.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabBar;

namespace vz {
class Job;
}

namespace vz::gui {

struct AppContext;

/// The export wizard: writes a table of the ZIP database, or a query the user edits, to a
/// comma-delimited or fixed-length text file, and saves and loads its settings as an export
/// options file (".exp").
class frmExportWiz : public QWidget, public EditCommands
{
    Q_OBJECT
public:
    explicit frmExportWiz(AppContext& context, QWidget* parent = nullptr);
    ~frmExportWiz() override;
    static QWidget* create(AppContext& context, const QVariantMap& args);

    /// Writes the options file from what the window shows; tells the user how it went.
    bool SaveOptions(const QString& fileName);
    /// Checks the options file whole, then applies it line by line; a corrupted file changes
    /// nothing. Tells the user when it fails.
    bool LoadOptions(const QString& fileName);
    /// File Open of an ".exp" file.
    Q_INVOKABLE bool OpenFile(const QString& fileName) { return LoadOptions(fileName); }

    bool fGetFilter(QString& filter) override;
    bool fSave(const QString& fileName) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    QWidget* buildOptionsPanel();
    QWidget* buildSqlPanel();
    QWidget* buildFieldsPanel();
    void fillTableList();
    void selectTab(int index);
    void tableChosen(const QString& table);
    /// The columns of a table (shown when it cannot be read); nullopt after the message.
    std::optional<QStringList> loadFieldNames(const QString& table);
    void fieldTicked(QListWidgetItem* item);
    void rebuildSql();
    void fileTypeChosen();
    void browseClicked();
    void exportClicked();
    void exportEnded();
    void testSqlClicked();
    void saveOptionClicked();
    void loadOptionClicked();
    void closeClicked();
    void setControlsEnabled(bool enabled);
    bool ownsKeyEvent(QObject* watched) const;

    exporting::ExportSettings currentSettings() const;
    void showSettings(const exporting::ExportSettings& settings);

    AppContext& m_ctx;
    data::DatabasePtr m_db;
    /// Set while the program itself changes the field list: no "at least one field" warning.
    bool m_loading = false;
    bool m_positionRestored = false;
    /// The export while it runs; it belongs to the main window, so it still ends (and says how)
    /// when this window is closed under it.
    QPointer<Job> m_export;

    QTabBar* m_tbsOptions = nullptr;
    std::array<QWidget*, 3> m_picOptions{};
    QComboBox* m_combo1 = nullptr;
    QLineEdit* m_txtExport = nullptr;
    QPushButton* m_cmdBrowse = nullptr;
    QRadioButton* m_optComma = nullptr;
    QRadioButton* m_optText = nullptr;
    QCheckBox* m_chkIncludeFieldNames = nullptr;
    QPushButton* m_cmdSaveOption = nullptr;
    QPushButton* m_cmdLoadOption = nullptr;
    QPlainTextEdit* m_txtSQL = nullptr;
    QPushButton* m_cmdTestSQL = nullptr;
    QListWidget* m_list1 = nullptr;
    QPushButton* m_cmdExport = nullptr;
    QPushButton* m_cmdCancel = nullptr;
};

} // namespace vz::gui
