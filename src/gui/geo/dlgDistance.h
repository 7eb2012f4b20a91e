#pragma once

#include "gui/app/ChildCommands.h"
#include "core/data/Database.h"
#include "core/data/ZipLookup.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QStringListModel;
class QPushButton;

namespace vz {
class Job;
}

namespace vz::gui {

struct AppContext;

/// The distance calculator: distance and bearing between two ZIP codes, the ZIP codes within a
/// radius of the first, and the export of that list to a text file.
class dlgDistance : public QWidget, public EditCommands
{
    Q_OBJECT
public:
    explicit dlgDistance(AppContext& context, QWidget* parent = nullptr);
    /// The registered factory: a new window from its opening arguments.
    static QWidget* create(AppContext& context, const QVariantMap& args);
    ~dlgDistance() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppContext& m_ctx;
    void buildUi();
    void zipChanged(int index);
    void lookupClicked(int index);
    void computeClicked();
    /// Fills List1; nullopt when Compute must stop (the user has been told why).
    std::optional<int> listWithinRadius(double radius);
    void showPairDistance();
    void exportClicked();
    /// The window's side of an export's end: controls back, pointer normal, keys no longer watched.
    void exportEnded();
    void closeClicked();

    void drawCompass();
    void prepareIndex();
    void drawCourse(double bearing);
    void setControlsEnabled(bool enabled);
    bool connectionUsable();

    data::DatabasePtr m_db;
    data::ZipLocation m_source;
    data::ZipLocation m_dest;
    /// The reference of the listed ZIP codes: the export pairs them with it, whatever the
    /// source box holds by then.
    data::ZipLocation m_listSource;
    /// The export while it runs. It belongs to the main window, so that it still ends (and
    /// says how) when this window is closed under it.
    QPointer<Job> m_export;
    bool m_positionRestored = false;

    QLineEdit* m_txtSource = nullptr;
    QLineEdit* m_txtDest = nullptr;
    QLineEdit* m_txtRadius = nullptr;
    std::array<QPushButton*, 2> m_cmdLookup{};
    QPushButton* m_cmdCompute = nullptr;
    QPushButton* m_cmdExport = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QLabel* m_lblSource = nullptr;
    QLabel* m_lblDest = nullptr;
    QLabel* m_lblDistance = nullptr;
    QLabel* m_lblDirection = nullptr;
    QLabel* m_lblTotRadius = nullptr;
    QLabel* m_dPic = nullptr;
    QListView* m_list1 = nullptr;
    QStringListModel* m_list1Entries = nullptr; ///< List1's entries, kept sorted nearest first
};

} // namespace vz::gui
