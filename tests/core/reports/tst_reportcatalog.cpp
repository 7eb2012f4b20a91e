/*
 * Checks the helpers that list reports and limit them to states: a template's title read from its
 * TITLE tags, the standard .rpt and custom template files found under a home folder and the rows
 * the report list makes of them, the state list and selection formula that restrict a report,
 * parsing that formula back, and choosing a table's state column. reportList writes its own files
 * under the TestEnv home before listing them, which is why its expected lists can be exact.
 */
#include "TestEnv.h"

#include "core/reports/ReportCatalog.h"
#include "core/reports/StateSelection.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace vz;

class TestReportCatalog : public QObject
{
    Q_OBJECT

private slots:
    void title_data();
    void title();
    void reportList();
    void stateList_data();
    void stateList();
    void formula();
    void stateColumn();

private:
    TestEnv m_env;
};

void TestReportCatalog::title_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    // Tags are matched without regard to case, and the text between them is kept as written.
    QTest::newRow("upper-case tags") << "<HTML><TITLE>ZIP Details</TITLE>"
                                     << "ZIP Details";
    QTest::newRow("lower-case tags keep the title's case") << "<title>Time Zone of a ZIP</title>"
                                                           << "Time Zone of a ZIP";
    QTest::newRow("mixed tags") << "<Title>x</tItLe>"
                                << "x";
    // With no title, an unclosed one, or a closing tag before the opening one, the title is empty.
    QTest::newRow("no title") << "<html><body>no title</body>"
                              << "";
    QTest::newRow("no closing tag") << "<TITLE>open"
                                    << "";
    QTest::newRow("closing tag first") << "</TITLE>a<TITLE>"
                                       << "";
    QTest::newRow("empty title") << "<TITLE></TITLE>"
                                 << "";
}

void TestReportCatalog::title()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QCOMPARE(reports::templateTitle(text), title);
}

void TestReportCatalog::reportList()
{
    const QString home = m_env.home();
    QDir().mkpath(home + "Reports");
    QDir().mkpath(home + "templates");
    auto write = [](const QString& path, const QByteArray& content) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    };
    // Files with other extensions in the same folders, the .tmp report and the .txt note, are left
    // out of both lists.
    write(home + "Reports/ZipByState.rpt", "Title: x\n");
    write(home + "Reports/vellAB12.tmp", "generated report, not a definition");
    write(home + "templates/a.b.htm", "<title>Dotted</title>");
    write(home + "templates/details.htm", "<HTML>\r\n<TITLE>ZIP Code Details</TITLE>\r\n");
    write(home + "templates/plain.htm", "<p>#zipcode#</p>");
    write(home + "templates/notes.txt", "not a template");

    QCOMPARE(reports::ListStandardReports(home), QStringList{"ZipByState.rpt"});
    QCOMPARE(reports::ListCustomReports(home), (QStringList{"a.b.htm", "details.htm", "plain.htm"}));

    QStringList rows;
    for (const auto& e : reports::buildReportList(home))
        rows << e.name + "|" + e.type + "|" + e.title;
    // A name is cut at its first dot, so a.b.htm lists as "a"; a standard report's title is its
    // name, not the Title entry inside the file, and a template without TITLE tags has an empty
    // title.
    QCOMPARE(rows, (QStringList{"ZipByState|Std|ZipByState", "a|Cust|Dotted", "details|Cust|ZIP Code Details",
                                "plain|Cust|"}));

    // An empty or missing folder lists nothing.
    QCOMPARE(reports::ListStandardReports(m_env.tempPath() + "nowhere/"), QStringList{});
}

void TestReportCatalog::stateList_data()
{
    QTest::addColumn<QStringList>("available");
    QTest::addColumn<QStringList>("included");
    QTest::addColumn<QString>("list");
    // Only included states are listed, by their two-letter code, quoted for use in a formula.
    QTest::newRow("two states") << QStringList{"NY New York"} << QStringList{"CA California", "NV Nevada"}
                                << "['CA', 'NV']";
    QTest::newRow("one state") << QStringList{"CA California"} << QStringList{"NV Nevada"} << "['NV']";
    // Including none or all of the states gives an empty text, meaning no limit.
    QTest::newRow("none included: no limit") << QStringList{"CA California"} << QStringList{} << "";
    QTest::newRow("all included: no limit") << QStringList{} << QStringList{"CA California", "NV Nevada"} << "";
}

void TestReportCatalog::stateList()
{
    QFETCH(QStringList, available);
    QFETCH(QStringList, included);
    QFETCH(QString, list);
    QCOMPARE(reports::buildStateList(available, included), list);
}

void TestReportCatalog::formula()
{
    // The formula names the field in braces and the list after "in"; parsing gives back the table,
    // the column and the unquoted values.
    const QString text = reports::selectionFormula("ZipPro", "State", "['CA', 'NV']");
    QCOMPARE(text, QString("{ZipPro.State} in ['CA', 'NV']"));
    const auto filter = reports::parseSelectionFormula(text);
    QVERIFY(filter.has_value());
    QCOMPARE(filter->table, QString("ZipPro"));
    QCOMPARE(filter->column, QString("State"));
    QCOMPARE(filter->values, (QStringList{"CA", "NV"}));

    // Table names may hold blanks, values may use either quote, and a doubled single quote stands
    // for one.
    const auto spaced = reports::parseSelectionFormula("{Household Income.State} in ['O''K', \"A'B\"]");
    QVERIFY(spaced.has_value());
    QCOMPARE(spaced->table, QString("Household Income"));
    QCOMPARE(spaced->values, (QStringList{"O'K", "A'B"}));
    // A formula not written in the braces form does not parse.
    QVERIFY(!reports::parseSelectionFormula("ZipPro.State = 'CA'").has_value());
}

void TestReportCatalog::stateColumn()
{
    using data::FieldInfo;
    const std::vector<FieldInfo> zipPro{
        FieldInfo::fromDeclaredType("ZipCode", "VARCHAR(5)"), FieldInfo::fromDeclaredType("StateName", "VARCHAR(40)"),
        FieldInfo::fromDeclaredType("State", "VARCHAR(2)"), FieldInfo::fromDeclaredType("MailState", "VARCHAR(2)")};
    // Here only a column named State declared VARCHAR(2) is picked; MailState has the same type
    // and is passed over.
    QCOMPARE(reports::findStateColumn(zipPro), QString("State"));
    const std::vector<FieldInfo> state{FieldInfo::fromDeclaredType("St", "VARCHAR(2)"),
                                       FieldInfo::fromDeclaredType("State", "VARCHAR(40)")};
    // Neither a two-character St nor a forty-character State is picked, so the result is empty.
    QCOMPARE(reports::findStateColumn(state), QString());
}

QTEST_GUILESS_MAIN(TestReportCatalog)
#include "tst_reportcatalog.moc"
