/*
 * A child window that shows one picture file in a scroll area and routes the shared edit, print
 * and save commands to that picture. LoadPic reads the file, puts it into the label and resizes
 * the surrounding frame to fit it. The other commands all work on the stored m_picture and report
 * success whatever happens. The window position is restored on first show and saved on close.
 */
#include "gui/areamaps/frmDocument.h"

#include "core/areamaps/JpegWriter.h"
#include "gui/app/AppContext.h"
#include "gui/app/AppRoutines.h"
#include "gui/app/BusyCursor.h"
#include "gui/app/WindowPosition.h"
#include "gui/app/frmMain.h"
#include "gui/print/PicturePrint.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace vz::gui {

namespace {

int twips(const QWidget* w, double tw)
{
    // 1440 twips make an inch, so 100 twips at 96 dpi are 6.67 pixels, rounded to 7.
    return static_cast<int>(std::lround(tw * w->logicalDpiX() / 1440.0));
}

} // namespace

frmDocument::frmDocument(AppContext& context, QWidget* parent) : QWidget(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("frmDocument"));
    setWindowTitle(QStringLiteral("vellZip Manager - Map Viewer"));
    m_picture1 = new QLabel;
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidget(m_picture1);
    // The label keeps the picture's own size, so a window smaller than the picture gets scroll
    // bars instead of a squeezed label.
    m_scroll->setWidgetResizable(false);
    // The picture box sits at the top left with a small margin all round.
    auto* layout = new QVBoxLayout(this);
    const int margin = twips(this, 100);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(m_scroll);
}

QWidget* frmDocument::create(AppContext& context, const QVariantMap& args)
{
    (void)args;
    return new frmDocument(context);
}

QSize frmDocument::sizeHint() const
{
    if (m_picture.isNull())
        return {400, 300};
    return m_picture.size() + QSize(twips(this, 400), twips(this, 400));
}

bool frmDocument::LoadPic(QString& path)
{
    QImageReader reader(path);
    const QImage image = reader.read();
    // A file that cannot be read leaves the previous picture, path and title in place.
    if (image.isNull())
        return false;
    m_picture = image;
    m_path = path;
    m_picture1->setPixmap(QPixmap::fromImage(m_picture));
    m_picture1->resize(m_picture.size());
    setWindowTitle(QStringLiteral("vellZip Manager - Map Viewer (") + path + QStringLiteral(")"));
    QWidget* frame = parentWidget() ? parentWidget() : this;
    // outer is the frame's extra size around this widget. For example, a 420×340 frame around a
    // 400×300 widget gives 20×40, and a 640×480 picture at 96 dpi (hint 667×507) then sets the
    // frame to 687×547.
    const QSize outer = frame->size() - size();
    frame->resize(sizeHint() + outer);
    return true;
}

bool frmDocument::fCopy()
{
    // Ignoring errors: an empty viewer leaves the clipboard empty.
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    if (!m_picture.isNull())
        clipboard->setImage(m_picture);
    return true;
}

bool frmDocument::fCut()
{
    // Cut only copies; the picture is never removed.
    return fCopy();
}

bool frmDocument::fPaste()
{
    PasteIntoActiveControl();
    return true;
}

bool frmDocument::fPrint()
{
    printPicture(m_ctx, this, m_picture);
    return true;
}

bool frmDocument::fPrintPreview()
{
    previewPicture(m_ctx, m_picture);
    return true;
}

bool frmDocument::fSave(const QString& fileName)
{
    const BusyCursor busy;
    const auto saved = areamaps::savePicture(m_picture, fileName, m_ctx.messages);
    // A failure is reported through a message, and the command still returns true.
    if (!saved)
        m_ctx.messages.showMessage(saved.error().description, 2);
    return true;
}

bool frmDocument::fGetFilter(QString& filter)
{
    filter = QStringLiteral("Graphics (*.jpg;*.bmp)|*.jpg;*.bmp");
    return true;
}

void frmDocument::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_positionRestored) {
        m_positionRestored = true;
        RestoreWindowPosition(m_ctx, this);
    }
}

void frmDocument::closeEvent(QCloseEvent* event)
{
    SaveWindowPosition(m_ctx, this);
    QWidget::closeEvent(event);
}

} // namespace vz::gui
