#pragma once

#include <QDialog>

class QLabel;

namespace vz::gui {

struct AppContext;

/// The about box: version, title, description, legal notice and the attribution of the data
/// sources. Shown modally over the main window.
class frmAbout : public QDialog
{
    Q_OBJECT
public:
    explicit frmAbout(AppContext& context, QWidget* parent = nullptr);
    ~frmAbout() override;

    /// "Version " + major.minor.revision of the program.
    static QString versionText();

protected:
    void done(int result) override;

private:
    AppContext& m_ctx;
    void StartSysInfo();
};

} // namespace vz::gui
