#include "core/storage/database_connection.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestDatabaseKill : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void killedWriterLeavesEveryCommittedRow();
};

void TestDatabaseKill::killedWriterLeavesEveryCommittedRow()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("zelvaro.sqlite");
    QProcess writer;
    writer.setProcessChannelMode(QProcess::SeparateChannels);
    writer.start(QStringLiteral(WRITE_LOOP_PATH), {path});
    QVERIFY(writer.waitForStarted());
    int lastCommitted = -1;
    // Let it write a good number of rows, then kill it in the middle of a write.
    while (lastCommitted < 600 && writer.waitForReadyRead(10000)) {
        while (writer.canReadLine())
            lastCommitted = writer.readLine().trimmed().toInt();
    }
    writer.kill();
    writer.waitForFinished();
    while (writer.canReadLine())
        lastCommitted = writer.readLine().trimmed().toInt();
    QVERIFY(lastCommitted >= 600);

    zel::DatabaseConnection db(QStringLiteral("after-kill"));
    db.open(path);
    QVERIFY(db.movedAsidePath().isEmpty());
    QCOMPARE(db.integrityCheck(), QStringLiteral("ok"));
    // Every write it reported holds: the newest reported session is there.
    const auto session = db.sessionBySite(QStringLiteral("https://s%1.test").arg(lastCommitted % 500));
    QVERIFY(session);
    QVERIFY(session->date >= lastCommitted);
    QCOMPARE(int(db.sessionsAll().size()), 500);
}

QTEST_GUILESS_MAIN(TestDatabaseKill)
#include "tst_database_kill.moc"
