#pragma once

#include "gui/app/ChildCommands.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace vz::gui {

struct AppContext;

/// Page setup: the application's printer, paper source, print quality and orientation; OK and
/// Apply store them as the settings every print starts from.
class frmPageSetup : public QWidget, public EditCommands
{
    Q_OBJECT
public:
    explicit frmPageSetup(AppContext& context, QWidget* parent = nullptr);
    static QWidget* create(AppContext& context, const QVariantMap& args);

    /// Makes the printer of that name (the application's printer when empty) the application's
    /// printer and gives it the window's quality, source and orientation; refused values are
    /// skipped.
    void ApplyPageSetup(const QString& name);
    /// Stores the printer named in cmbName with its settings; "Cannot Set <name> as Default"
    /// when no installed printer has that name or the settings could not be stored.
    void SetDefaultPrinter();

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppContext& m_ctx;
    void buildUi();
    void fill();
    void showOrientation();
    void propertiesClicked();

    QComboBox* m_cmbName = nullptr;
    QLabel* m_lblType = nullptr;
    QLabel* m_lblStatus = nullptr;
    QPushButton* m_cmdProp = nullptr;
    QComboBox* m_cmbSource = nullptr;
    QComboBox* m_cmbQuality = nullptr;
    QRadioButton* m_optPortrait = nullptr;
    QRadioButton* m_optLandscape = nullptr;
    QLabel* m_imgPortrait = nullptr;
    QLabel* m_imgLandscape = nullptr;
    bool m_centred = false;
};

} // namespace vz::gui
