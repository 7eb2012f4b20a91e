#pragma once

#include "core/areamaps/AreaMap.h"
#include "core/data/Database.h"
#include "core/data/ZipLookup.h"
#include "gui/app/ChildCommands.h"
#include "gui/app/ChildWindow.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vz {
class Job;
}

namespace vz::gui {

struct AppContext;
class MapControl;

/// The ZIP area map window: the area of the ZIP code in its box, its tabulation area's
/// outlines, its 3-digit area or the ZIP areas within 15 miles, drawn by the map control. It
/// keeps the main window's zoom slider and its own scale box in step with the map's altitude and
/// answers the main window's copy, save, print and zoom commands.
class DlgMap : public QWidget, public ChildCommands
{
    Q_OBJECT
public:
    explicit DlgMap(AppContext& context, QWidget* parent = nullptr);
    ~DlgMap() override;
    static QWidget* create(AppContext& context, const QVariantMap& args);

    bool fCopy() override;
    bool fCut() override;
    bool fPaste() override;
    bool fPrint() override;
    bool fPrintPreview() override;
    bool fSave(const QString& fileName) override;
    bool fGetFilter(QString& filter) override;
    /// The main window's slider moved: the map takes that altitude (miles), unless the window
    /// itself is moving the slider.
    bool Zoom(double& miles) override;
    /// Centres the map on the coordinates at altitude 10 miles.
    void ZoomToLocation(double latitude, double longitude);

    MapControl* mapControl() const { return m_mp1; }
    /// The map's picture as it was last prepared for saving or printing.
    QImage picture() const { return m_pic; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Mode { ZipOnly, Zcta, ThreeDigit, Nearby };

    void buildUi();
    void loadBaseLayer();
    void firstActivation();
    void zipChanged();
    void optionClicked(bool checked);
    void redraw();
    Mode selectedMode() const;
    void deleteAllDataSets();
    void drawZipOnly(const QString& zip);
    void drawZcta(const QString& zip);
    void drawThreeDigit(const QString& zip);
    void drawNearby(const QString& zip);
    /// The 3-digit and nearby modes' common end: the work file for zips, its import, centres for
    /// the codes without an area.
    void drawCollection(const QStringList& zips);
    /// Writes the work file for the list; its name, or nullopt (after the message it calls for).
    std::optional<QString> writeWorkFile(const QStringList& zips);
    bool isTabulationArea(const QString& zip);
    /// Renames the work file to ".txt", imports it as a data set, shows it and deletes the file.
    /// Answers the data set's position, 0 when nothing could be imported.
    int importWorkFile(const QString& workFile);
    /// Reads the outlines of a work file's ZIP codes on a connection of a job's own while the
    /// window's events run (Esc stops it); on the window's connection when no job connection opens.
    Result<areamaps::DataSet> importOutlines(const QString& fileName);
    /// Marks the centres of the ZIP codes an import found no area for.
    void markMissingCentres(const QStringList& zips);
    void scaleSync(double altitude);
    void zoomStep(bool in);
    void lookupClicked();
    void setStatus(const QString& text);
    void setButtonsEnabled(bool enabled);
    void preparePicture();

    AppContext& m_ctx;
    data::DatabasePtr m_zipDb;
    data::DatabasePtr m_shapeDb;
    QString m_openedZip;
    QPointer<areamaps::AreaMap> m_map;
    int m_currentDataSet = 0;
    std::vector<int> m_drawnShapes;
    data::ZipLocation m_location;
    bool m_syncing = false;
    bool m_redrawing = false;   ///< a redraw runs (its import lets the window's events run)
    bool m_redrawAgain = false; ///< the ZIP or the mode changed meanwhile
    QPointer<Job> m_import; ///< the outline import while it runs
    ChildFrame m_frame{this};
    QImage m_pic;
    int m_picHeight = 0;

    MapControl* m_mp1 = nullptr;
    QLineEdit* m_txtZip = nullptr;
    QLabel* m_lblCity = nullptr;
    QPushButton* m_cmdLookup = nullptr;
    QRadioButton* m_optZipOnly = nullptr;
    QRadioButton* m_optZcta = nullptr;
    QRadioButton* m_opt3Digit = nullptr;
    QRadioButton* m_optAdjacent = nullptr;
    QLineEdit* m_txtScale = nullptr;
    QPushButton* m_cmdZoomIn = nullptr;
    QPushButton* m_cmdZoomOut = nullptr;
    QPushButton* m_cmdClose = nullptr;
    QLabel* m_picBox = nullptr;
};

/// The start-up probe's command: makes a map and lets it go. That it is registered is what
/// tells the program the area map component is built in.
void probeAreaMap(AppContext& context, const QVariantMap& args);

} // namespace vz::gui
