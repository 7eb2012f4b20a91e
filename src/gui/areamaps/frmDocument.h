#pragma once

#include "gui/app/ChildCommands.h"

#include <QImage>
#include <QWidget>

class QLabel;
class QScrollArea;

namespace vz::gui {

struct AppContext;

/// The map image viewer: one saved map picture (".bmp" or ".jpg"), which it copies, previews,
/// prints and saves as the map windows do.
class frmDocument : public QWidget, public ChildCommands
{
    Q_OBJECT
public:
    explicit frmDocument(AppContext& context, QWidget* parent = nullptr);
    static QWidget* create(AppContext& context, const QVariantMap& args);

    /// Shows the picture file; false, leaving the window without a picture, when it cannot be read.
    bool LoadPic(QString& path) override;
    bool fCopy() override;
    bool fCut() override;
    bool fPaste() override;
    bool fPrint() override;
    bool fPrintPreview() override;
    bool fSave(const QString& fileName) override;
    bool fGetFilter(QString& filter) override;

    QImage picture() const { return m_picture; }
    QString path() const { return m_path; }
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    AppContext& m_ctx;
    QImage m_picture;
    QString m_path;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_picture1 = nullptr;
    bool m_positionRestored = false;
};

} // namespace vz::gui
