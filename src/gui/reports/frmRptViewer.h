#pragma once

#include "gui/app/ChildCommands.h"
#include "core/common/Job.h"
#include "core/reports/ReportBuilder.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;

namespace vz::gui {

struct AppContext;

class frmBuilding;

/// Shows a standard report: on its first activation it asks for the states (frmRptWiz), then a
/// job reads the definition's tables from the ZIP database, limits them to the chosen states and
/// lays the report out on pages while the wait window shows; the pages show in CRViewer1.
/// Prints through the "Print Report" dialog.
class frmRptViewer : public QWidget, public ChildCommands
{
    Q_OBJECT
    Q_PROPERTY(QString ReportName READ ReportName WRITE setReportName)
    Q_PROPERTY(QString frmRptViewerStateList MEMBER m_stateList)
public:
    explicit frmRptViewer(AppContext& context, QWidget* parent = nullptr);
    /// The registered factory: a new window from its opening arguments.
    static QWidget* create(AppContext& context, const QVariantMap& args);
    ~frmRptViewer() override;

    QString ReportName() const { return m_reportName; }
    void setReportName(const QString& name) { m_reportName = name; }
    QString stateList() const { return m_stateList; }
    /// The record selection formula given to the report, empty for none.
    QString selectionFormula() const { return m_formula; }
    const reports::ReportDocument& document() const { return m_doc; }
    bool hasReport() const { return m_viewed; }
    int currentPage() const { return m_page; }
    void showPage(int index);

    bool fPrint() override;

    /// The size a new window opens with (its frame follows the widget's size hint).
    QSize sizeHint() const override { return {900, 680}; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    AppContext& m_ctx;
    void firstActivation();
    bool openReport();
    void viewReport();
    void reportBuilt(const Status& status);
    void viewingFinished();
    void closeWindow();

    QString m_reportName;
    QString m_stateList;
    QString m_formula;
    bool m_activated = false;
    bool m_viewed = false;
    reports::ReportDocument m_doc;
    reports::ReportDefinition m_def;
    /// Builds the report; it goes with the window, which stops it.
    ValueJob<reports::ReportBuildOutcome>* m_job = nullptr;
    int m_page = 0;

    QWidget* m_viewer = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_picture = nullptr;
    QLabel* m_pageLabel = nullptr;
    QPointer<frmBuilding> m_building;
};

} // namespace vz::gui
