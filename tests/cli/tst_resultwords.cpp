#include "cli/ResultWords.h"

#include <QTest>
#include <algorithm>

using rfid::core::protocol::Meaning;
using namespace rfid;

// rfidtool-cli's words for the results of the list modes: one row for every
// result that carries no data.
class TestResultWords : public QObject
{
    Q_OBJECT

private slots:
    void everyWordedResultHasOneRow();
};

// A result without a row would be left out of the output and of the exit
// status; a second row would never be read.
void TestResultWords::everyWordedResultHasOneRow()
{
    QList<Meaning> worded;
    for (const core::protocol::CommandRow &command : core::protocol::commandTable()) {
        for (const core::protocol::ResultRow &result : command.results) {
            if (!core::protocol::carriesData(result.meaning))
                worded.append(result.meaning);
        }
    }
    QVERIFY(!worded.isEmpty());
    const auto table = cli::resultWordsTable();
    for (const Meaning m : worded) {
        const auto rows =
            std::count_if(table.begin(), table.end(),
                          [m](const cli::ResultWords &row) { return row.meaning == m; });
        QVERIFY2(rows == 1, qPrintable(core::protocol::words(m)));
        QVERIFY(cli::resultWords(m));
        QVERIFY(qstrlen(cli::resultWords(m)->key) > 0);
        QVERIFY(qstrlen(cli::resultWords(m)->text) > 0);
    }
    for (const cli::ResultWords &row : table)
        QVERIFY2(worded.contains(row.meaning), row.key);
}

QTEST_APPLESS_MAIN(TestResultWords)
#include "tst_resultwords.moc"
