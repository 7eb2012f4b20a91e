#pragma once

#include <QDialog>
#include <QPointer>

class QListWidget;
class QPushButton;

namespace vz::gui {

struct AppContext;

/// State selection for a standard report: the user moves states from List1 (available) to List2
/// (included). OK writes the state list ("['CA', 'NV']", or empty for no limit) into the
/// viewer's frmRptViewerStateList property; Cancel writes "Cancel".
class frmRptWiz : public QDialog
{
    Q_OBJECT
public:
    explicit frmRptWiz(AppContext& context, QWidget* parent = nullptr);

    /// The viewer to report to.
    QPointer<QObject> frm;

    /// Loads the states from the ZIP database; false (after a message) when they cannot be read.
    bool loadStates();
    /// The Command1 buttons by index: 0 ">>", 1 ">", 2 "<", 3 "<<".
    void command1Clicked(int index);

    /// OK and Cancel; closing the window counts as Cancel. Both save the window position.
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppContext& m_ctx;
    static void moveEntries(QListWidget* from, QListWidget* to, bool selectedOnly);
    void report(const QString& stateList);

    QListWidget* m_list1 = nullptr;
    QListWidget* m_list2 = nullptr;
    bool m_positioned = false;
};

} // namespace vz::gui
