#pragma once

#include <QRect>
#include "gui/app/ChildWindow.h"

#include <QWidget>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace vz::gui {

struct AppContext;

/// The report list: standard reports (report definitions) and custom reports (templates), one
/// of which the user produces for the ZIP code in txtZip. One shared instance.
class frmReportList : public QWidget
{
    Q_OBJECT
public:
    explicit frmReportList(AppContext& context, QWidget* parent = nullptr);
    /// The registered factory: a new window from its opening arguments.
    static QWidget* create(AppContext& context, const QVariantMap& args);

    /// Reads both catalogue lists again and fills the list.
    void loadReports();
    /// OK: produces the selected report for the ZIP code in txtZip.
    void okClicked();
    /// Takes the window out of its MDI frame, so that it can be shown again in a new one.
    void leaveFrame();

    /// The size a new window opens with (its frame follows the widget's size hint).
    QSize sizeHint() const override { return {600, 400}; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    AppContext& m_ctx;
    void lookupClicked();
    void closeWindow();

    QLineEdit* m_txtZip = nullptr;
    QPushButton* m_cmdLookup = nullptr;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    ChildFrame m_frame{this};
};

} // namespace vz::gui
