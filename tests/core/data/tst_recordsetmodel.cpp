#include "TestEnv.h"
#include "core/data/Database.h"
#include "core/data/RecordSetModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace vz::data;

class tst_RecordSetModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void showsFieldsAndTexts_data();
    void showsFieldsAndTexts();
    void headersAreFieldNames();
    void readOnlyAndResettable();

private:
    TestEnv m_env;
    DatabasePtr m_db;
};

void tst_RecordSetModel::initTestCase()
{
    auto db = TestEnv::databaseFromSql(m_env.tempPath() + "model.db", TestEnv::fixture("finder_zippro.sql"));
    QVERIFY2(db.has_value(), db ? "" : qPrintable(db.error().description));
    m_db = *db;
}

void tst_RecordSetModel::showsFieldsAndTexts_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::newRow("text") << 0 << "CityName" << "RENO";
    QTest::newRow("double in general form") << 0 << "Latitude" << "39.526";
    QTest::newRow("negative double") << 0 << "Longitude" << "-119.811";
    QTest::newRow("null is empty") << 1 << "AreaCode" << "";
    QTest::newRow("null double is empty") << 5 << "Latitude" << "";
    QTest::newRow("apostrophe kept") << 5 << "CityName" << "O'BRIEN";
}

void tst_RecordSetModel::showsFieldsAndTexts()
{
    QFETCH(int, row);
    QFETCH(QString, column);
    auto rs = m_db->query("select * from [ZipPro] order by rowid");
    QVERIFY(rs.has_value());
    RecordSetModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRecordSet(std::move(*rs));
    const int col = model.recordSet().fieldIndex(column);
    QVERIFY(col >= 0);
    QTEST(model.data(model.index(row, col)).toString(), "text");
}

void tst_RecordSetModel::headersAreFieldNames()
{
    auto rs = m_db->query("Select ZipCode,CityName,County,State from ZipPro Where ZipCode like 'ZZZ%'");
    QVERIFY(rs.has_value());
    RecordSetModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRecordSet(std::move(*rs));
    QCOMPARE(model.rowCount(), 0);
    QStringList headers;
    for (int c = 0; c < model.columnCount(); ++c)
        headers << model.headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"ZipCode", "CityName", "County", "State"}));
}

void tst_RecordSetModel::readOnlyAndResettable()
{
    RecordSetModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    auto all = m_db->query("select ZipCode, Latitude from ZipPro order by ZipCode");
    QVERIFY(all.has_value());
    model.setRecordSet(std::move(*all));
    QCOMPARE(model.rowCount(), 6);
    const QModelIndex first = model.index(0, 0);
    QVERIFY(!(model.flags(first) & Qt::ItemIsEditable));
    QVERIFY(!model.setData(first, "00000"));
    QCOMPARE(model.data(first).toString(), QString("83254"));
    QVERIFY(model.data(model.index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);

    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    auto some = m_db->query("select ZipCode from ZipPro where State = 'NV' order by ZipCode");
    QVERIFY(some.has_value());
    model.setRecordSet(std::move(*some));
    QVERIFY(!reset.isEmpty());
    QCOMPARE(model.columnCount(), 1);
    QCOMPARE(model.data(model.index(model.rowCount() - 1, 0)).toString(), QString("89502"));
}

QTEST_GUILESS_MAIN(tst_RecordSetModel)
#include "tst_recordsetmodel.moc"
