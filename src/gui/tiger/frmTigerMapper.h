#pragma once

#include "core/data/Database.h"
#include "core/tiger/MapDownload.h"
#include "core/tiger/MapRequest.h"
#include "gui/app/ChildCommands.h"
#include "gui/app/ChildWindow.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vz::gui {

struct AppContext;

/// The TIGER map window: a street map around a ZIP code, downloaded from the map server for the
/// view its fields hold, with pan, zoom, legend, refresh and cancel, and the picture commands.
class frmTigerMapper : public QWidget, public ChildCommands
{
    Q_OBJECT
public:
    explicit frmTigerMapper(AppContext& context, QWidget* parent = nullptr);
    ~frmTigerMapper() override;
    static QWidget* create(AppContext& context, const QVariantMap& args);

    /// Test hook: the network time-out in milliseconds for downloads started from now on; 0 or
    /// less returns to the program's setting.
    static void setTimeoutForTesting(int milliseconds);

    bool Zoom(double& miles) override;
    bool fCopy() override;
    bool fCut() override;
    bool fPaste() override;
    bool fPrint() override;
    bool fPrintPreview() override;
    bool fSave(const QString& fileName) override;
    bool fGetFilter(QString& filter) override;

    /// The map as shown (the last map, with the legend drawn on it when fetched).
    QImage picture() const { return m_picture; }
    bool downloading() const { return m_download != nullptr; }
    /// The view the fields hold now.
    tiger::MapView view() const;
    /// Room for a map of 510 x 264 pixels beside the Geography frame.
    QSize sizeHint() const override;

    void RefreshMap();
    void CancelDownload();

signals:
    /// A download ended and the window is idle again.
    void downloadEnded(vz::tiger::MapDownload::Outcome outcome);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildUi();
    void layOut();
    void writeView(const tiger::MapView& v);
    void CenterOnZip();
    void SetScale(double scale);
    void moveSlider(int position);
    void lookupClicked();
    void zoomIn();
    void zoomOut();
    void pan(int index);
    void legendClicked();
    void refreshClicked();
    void closeClicked();
    void downloadFinished(tiger::MapDownload::Outcome outcome);
    void loadMap();
    void setControlsEnabled(bool enabled);
    int twips(double tw) const;

    AppContext& m_ctx;
    ChildFrame m_childFrame{this};
    data::DatabasePtr m_db;
    QPointer<tiger::MapDownload> m_download;
    QImage m_picture;
    bool m_legend = false;
    bool m_sliderGuard = false;
    bool m_shownOnce = false;
    int m_frameHeight = 0;

    QLabel* m_picture1 = nullptr;
    QGroupBox* m_frame = nullptr;
    QLineEdit* m_txtZip = nullptr;
    QLineEdit* m_txtLat = nullptr;
    QLineEdit* m_txtLon = nullptr;
    QLineEdit* m_txtWid = nullptr;
    QLineEdit* m_txtHgt = nullptr;
    QLineEdit* m_txtiWid = nullptr;
    QLineEdit* m_txtiHgt = nullptr;
    QLineEdit* m_txtScale = nullptr;
    QLabel* m_lblCity = nullptr;
    QLabel* m_label7 = nullptr;
    QPushButton* m_cmdLookup = nullptr;
    QPushButton* m_cmdZoomIn = nullptr;
    QPushButton* m_command2 = nullptr;
    QPushButton* m_command1 = nullptr;
    std::array<QPushButton*, 8> m_cmdPan{};
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_cmdClose = nullptr;
};

} // namespace vz::gui
