/*
 * Lets the user choose the states a standard report covers, in a dialog that must have loadStates
 * called before exec. Two sorted lists hold available and included states, and four buttons move
 * entries between them all at once or by selection. OK passes the texts of both lists to
 * buildStateList and writes the result into the viewer held in frm; Cancel and every other close
 * write "Cancel". Both ends save the window position, and the first show restores it.
 */
#include "gui/reports/frmRptWiz.h"

#include "gui/app/AppContext.h"
#include "gui/app/ChildWindow.h"
#include "gui/app/MessageService.h"
#include "gui/app/WindowPosition.h"
#include "core/data/ZipLookup.h"
#include "core/reports/StateSelection.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vz::gui {

frmRptWiz::frmRptWiz(AppContext& context, QWidget* parent) : QDialog(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("frmRptWiz"));
    setWindowTitle(QStringLiteral("vellZip Manager - Report Wizard"));
    setBorderStyle(this, FixedDialog);
    resize(520, 360);

    auto makeList = [this](const char* name) {
        auto* list = new QListWidget(this);
        list->setObjectName(QString::fromLatin1(name));
        // With sorting on, moved entries take their sorted place whatever order they are added in.
        list->setSortingEnabled(true);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        return list;
    };
    m_list1 = makeList("List1");
    m_list2 = makeList("List2");

    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    const char* captions[] = {">>", ">", "<", "<<"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(QString::fromLatin1(captions[i]), this);
        b->setObjectName(QStringLiteral("Command1_%1").arg(i));
        // Index holds the same number the click handler passes to command1Clicked.
        b->setProperty("Index", i);
        connect(b, &QPushButton::clicked, this, [this, i] { command1Clicked(i); });
        buttons->addWidget(b);
    }
    buttons->addStretch(1);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Select States to include "), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Included States"), this), 0, 2);
    grid->addWidget(m_list1, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(m_list2, 1, 2);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOk"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(ok, &QPushButton::clicked, this, &frmRptWiz::accept);
    connect(cancel, &QPushButton::clicked, this, &frmRptWiz::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(bottom);
}

bool frmRptWiz::loadStates()
{
    const data::DatabasePtr db = m_ctx.connections.ZipDB;
    if (!db) {
        m_ctx.messages.showMessage(QStringLiteral("The ZIP code database is not open."), 2);
        return false;
    }
    // Only states whose St code sorts after a single space are listed, which drops blank codes;
    // rows come back ordered by code.
    auto rows = db->query(QStringLiteral("Select * from State Where St > ") + data::SqlQuote(QStringLiteral(" ")) +
                          QStringLiteral(" Order By St"));
    if (!rows) {
        showDatabaseError(m_ctx.messages, rows.error(), 2);
        return false;
    }
    const int st = rows->fieldIndex(QStringLiteral("St"));
    const int name = rows->fieldIndex(QStringLiteral("State"));
    // Each entry is the code, one space, then the name, such as "CA California"; accept hands
    // these texts to buildStateList unchanged.
    for (int r = 0; r < rows->RecordCount(); ++r)
        m_list1->addItem(data::FieldText(rows->value(r, st)) + QLatin1Char(' ') +
                         data::FieldText(rows->value(r, name)));
    return true;
}

void frmRptWiz::moveEntries(QListWidget* from, QListWidget* to, bool selectedOnly)
{
    // Walks from the last row down, so taking an item never shifts the rows still to be visited.
    for (int i = from->count() - 1; i >= 0; --i) {
        if (selectedOnly && !from->item(i)->isSelected())
            continue;
        // takeItem detaches the item from the source list and addItem gives it to the target, so
        // each entry sits in only one list.
        to->addItem(from->takeItem(i));
    }
    from->clearSelection();
}

void frmRptWiz::command1Clicked(int index)
{
    switch (index) {
    case 0:
        moveEntries(m_list1, m_list2, false);
        break;
    case 1:
        moveEntries(m_list1, m_list2, true);
        break;
    case 2:
        moveEntries(m_list2, m_list1, true);
        break;
    case 3:
        moveEntries(m_list2, m_list1, false);
        break;
    default:
        break;
    }
}

void frmRptWiz::report(const QString& stateList)
{
    if (frm)
        frm->setProperty("frmRptViewerStateList", stateList);
}

void frmRptWiz::accept()
{
    QStringList available;
    QStringList included;
    for (int i = 0; i < m_list1->count(); ++i)
        available << m_list1->item(i)->text();
    for (int i = 0; i < m_list2->count(); ++i)
        included << m_list2->item(i)->text();
    report(reports::buildStateList(available, included));
    SaveWindowPosition(m_ctx, this);
    QDialog::accept();
}

void frmRptWiz::reject()
{
    // Closing the window any other way than OK counts as Cancel.
    report(QStringLiteral("Cancel"));
    SaveWindowPosition(m_ctx, this);
    QDialog::reject();
}

void frmRptWiz::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show restores the saved position, so moves made while the dialog is open are
    // not undone.
    if (!m_positioned) {
        m_positioned = true;
        RestoreWindowPosition(m_ctx, this);
    }
}

} // namespace vz::gui
