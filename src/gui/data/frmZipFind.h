#pragma once

#include "gui/app/ChildCommands.h"

#include <QRect>
#include "gui/app/ChildWindow.h"

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace vz::gui {

struct AppContext;

class RecordSetGrid;

/// The ZIP code finder: searches ZipPro by the start of the code, by city or by county (each
/// optionally with ", state"), shows the matches in a read-only grid and hands the picked code to
/// the text box that asked for it (ZipLookupTarget) or runs the default ZIP action. The program
/// keeps one instance.
class frmZipFind : public QWidget, public EditCommands
{
    Q_OBJECT
public:
    explicit frmZipFind(AppContext& context, QWidget* parent = nullptr);
    /// The registered factory: a new window from its opening arguments.
    static QWidget* create(AppContext& context, const QVariantMap& args);
    ~frmZipFind() override;

    /// Runs the activation again: searches FindText when it differs from the last search.
    Q_INVOKABLE void ForceUpdate();

    bool fSortAsc() override;
    bool fSortDesc() override;

    /// FindText of the last search; "**Init**" until the first search.
    QString lastSearch() const { return m_lastSearch; }
    /// The grid's query: base SQL followed by the order clause.
    QString querySql() const;
    RecordSetGrid* dataGrid() const { return m_data; }

    /// Takes the window out of its MDI frame so that the main window can show it again in a
    /// new one (the shared instance is re-opened that way); the old frame is closed.
    void leaveFrame();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppContext& m_ctx;
    void Activate();
    void CmdZipClick();
    void cmdOKClick();
    void cmdCloseClick();
    void gridRightButtonUp(int row, int column, const QPoint& globalPos);
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);

    QLineEdit* m_txtZip = nullptr;
    QLineEdit* m_txtCity = nullptr;
    QLineEdit* m_txtCounty = nullptr;
    RecordSetGrid* m_data = nullptr;
    QString m_lastSearch;
    bool m_activating = false;
    ChildFrame m_frame{this};
};

} // namespace vz::gui
