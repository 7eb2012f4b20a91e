#pragma once

#include <QWidget>

class QLabel;
class QMovie;

namespace vz::gui {

struct AppContext;

/// The small wait window shown while a standard report is prepared: a message and an animation
/// from the application folder's Graphics/.
class frmBuilding : public QWidget
{
    Q_OBJECT
public:
    explicit frmBuilding(AppContext& context, QWidget* parent = nullptr);

    /// True once the window has loaded (and its animation started, when it could be opened).
    bool bfrmBuildingLoaded = false;

    QMovie* movie() const { return m_movie; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppContext& m_ctx;
    QLabel* m_label = nullptr;
    QLabel* m_animation = nullptr;
    QMovie* m_movie = nullptr;
};

} // namespace vz::gui
