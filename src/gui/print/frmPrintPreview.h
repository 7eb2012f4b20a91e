#pragma once

#include "core/print/PrintLayout.h"
#include "gui/app/ChildCommands.h"

#include <QImage>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPainter;
class QPrinter;
class QPushButton;

namespace vz::gui {

struct AppContext;

/// The page picture of the preview: shaped like the page, it shows what the layout drew.
class PagePicture : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    QImage canvas;

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// Print preview of one picture on one page: scale (to fit or in percent), position (given or
/// centred), the printable area outlined; Print prints it on the application's printer by the
/// same layout as the preview shows.
class frmPrintPreview : public QWidget, public EditCommands
{
    Q_OBJECT
public:
    explicit frmPrintPreview(AppContext& context, QWidget* parent = nullptr);
    ~frmPrintPreview() override;
    static QWidget* create(AppContext& context, const QVariantMap& args);

    /// Takes a copy of the picture and shows it laid out on the page.
    Q_INVOKABLE void PPreview(const QImage& picture);
    /// Prints the picture on the application's printer (after the print dialog), then closes
    /// the window. False when nothing was printed.
    Q_INVOKABLE bool PPrint(const QImage& picture);

    bool fSetupComplete() override;

    /// The layout of the last preview redraw or printout, in page inches.
    print::Layout lastLayout() const { return m_layout; }
    /// Preview length per page inch, horizontally and vertically.
    QPointF previewFactors() const { return {m_factorX, m_factorY}; }
    PagePicture* picPreview() const { return m_picPreview; }
    /// The size a new window opens with: room for a page beside the options.
    QSize sizeHint() const override { return {760, 720}; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    AppContext& m_ctx;
    void buildUi();
    /// Lays the picture out on the target (units per page inch given) and writes the computed
    /// texts back into the option boxes.
    void PrintRoutine(QPainter& target, double unitsX, double unitsY, const print::PageMetrics& page,
                      const QImage& source);
    void redraw();
    void layOutWindow();
    void textChanged(const QString& text);
    void optionClicked();
    void pageSetupClicked();
    /// A new printer set up as the application's printer (the metrics of every redraw).
    void refreshPrinter();

    std::unique_ptr<QPrinter> m_printer;
    QImage m_p; ///< the source copy
    print::Layout m_layout;
    double m_factorX = 1;
    double m_factorY = 1;
    bool m_busy = true;
    bool m_positionRestored = false;

    PagePicture* m_picPreview = nullptr;
    QWidget* m_options = nullptr;
    QCheckBox* m_chkScale = nullptr;
    QLineEdit* m_txtScale = nullptr;
    QCheckBox* m_chkConstrain = nullptr;
    QLineEdit* m_txtWidth = nullptr;
    QLineEdit* m_txtHeight = nullptr;
    QCheckBox* m_chkCenter = nullptr;
    QLineEdit* m_txtLeft = nullptr;
    QLineEdit* m_txtTop = nullptr;
    QCheckBox* m_chkShowPrint = nullptr;
    QPushButton* m_cmdPrint = nullptr;
    QPushButton* m_cmdPage = nullptr;
};

} // namespace vz::gui
