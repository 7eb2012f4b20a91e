/*
 * Shows a small frameless wait window with a message and an animated picture, and it does not take
 * focus when shown. The first show centres the window on the primary screen and loads the
 * animation from the application folder. bfrmBuildingLoaded keeps later shows from doing either
 * again.
 */
#include "gui/reports/frmBuilding.h"

#include "gui/app/AppContext.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QScreen>

namespace vz::gui {

frmBuilding::frmBuilding(AppContext& context, QWidget* parent) : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint), m_ctx(context)
{
    setObjectName(QStringLiteral("frmBuilding"));
    setWindowTitle(QStringLiteral("vellZip Manager"));
    setAttribute(Qt::WA_ShowWithoutActivating);

    m_animation = new QLabel(this);
    m_animation->setObjectName(QStringLiteral("Animation1"));
    m_animation->setFixedSize(64, 64);
    m_label = new QLabel(QStringLiteral("working...\r\nPlease Stand By"), this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setAlignment(Qt::AlignCenter);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(m_animation);
    layout->addWidget(m_label, 1);
    // A plain QWidget subclass needs WA_StyledBackground to paint the style sheet's background and
    // border.
    setStyleSheet(QStringLiteral("frmBuilding { background: white; border: 1px solid gray; }"));
    setAttribute(Qt::WA_StyledBackground);
    resize(260, 96);
}

void frmBuilding::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (bfrmBuildingLoaded)
        return;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // A missing or unreadable animation only leaves the picture empty.
    m_movie = new QMovie(m_ctx.appFolder + QStringLiteral("Graphics/038187IL.gif"), QByteArray(), this);
    // An invalid movie is kept but never started, so the label stays empty.
    if (m_movie->isValid()) {
        m_animation->setMovie(m_movie);
        m_movie->start();
    }
    bfrmBuildingLoaded = true;
}

} // namespace vz::gui
