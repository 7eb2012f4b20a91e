#pragma once

#include <QWidget>

namespace vz::gui {

struct AppContext;

/// Shown while the program starts: version and legal notices.
class frmSplash : public QWidget
{
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);
    ~frmSplash() override;
};

/// Whether the map component can create a map (always answers through its own error trap).
bool ProbeMapPoint(AppContext& context);

} // namespace vz::gui
