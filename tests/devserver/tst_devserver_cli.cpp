// The zelvaro-devserver program: its help, its one start line and its refusals.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TstDevServerCli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void helpDocumentsEveryOption()
    {
        QProcess p;
        p.start(QStringLiteral(DEVSERVER_PATH), {QStringLiteral("--help")});
        QVERIFY(p.waitForFinished(20000));
        const QString help = QString::fromUtf8(p.readAllStandardOutput());
        for (const char *option : {"--port", "--host", "--data", "--seed", "--test-control",
                                   "--verbose", "--plain-http", "--help"})
            QVERIFY2(help.contains(QLatin1String(option)), option);
        QVERIFY(help.contains(QLatin1String("ZELVARO_SERVER")));
        for (const char *room : {"/rtc", "/_test/room/", "participant", "fault", "drop",
                                 "disconnect", "malformed", "stats/freeze"})
            QVERIFY2(help.contains(QLatin1String(room)), room);
        QVERIFY(help.contains(QLatin1String("ZELVARO_EXTRA_CA")));
    }

    void startsAndPrintsItsAddress()
    {
        QTemporaryDir dir;
        QProcess p;
        p.start(QStringLiteral(DEVSERVER_PATH),
                {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
                 dir.path(), QStringLiteral("--seed"), QStringLiteral("none")});
        QTRY_VERIFY_WITH_TIMEOUT(p.canReadLine() || p.state() == QProcess::NotRunning, 30000);
        const QString line = QString::fromUtf8(p.readLine()).trimmed();
        static const QRegularExpression shape(QStringLiteral(
            "^ZELVARO_SERVER=https://127\\.0\\.0\\.1:\\d+ ZELVARO_EXTRA_CA=(\\S+)$"));
        const auto match = shape.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        QVERIFY(QFile::exists(match.captured(1)));
        p.kill();
        p.waitForFinished();
    }

    // Without TLS: an http address alone, no certificate made, and a plain
    // HTTP request answered.
    void startsWithoutTls()
    {
        QTemporaryDir dir;
        QProcess p;
        p.start(QStringLiteral(DEVSERVER_PATH),
                {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
                 dir.path(), QStringLiteral("--seed"), QStringLiteral("none"),
                 QStringLiteral("--plain-http")});
        QTRY_VERIFY_WITH_TIMEOUT(p.canReadLine() || p.state() == QProcess::NotRunning, 30000);
        const QString line = QString::fromUtf8(p.readLine()).trimmed();
        static const QRegularExpression shape(
            QStringLiteral("^ZELVARO_SERVER=(http://127\\.0\\.0\\.1:\\d+)$"));
        const auto match = shape.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        QVERIFY(QDir(dir.path()).entryList({QStringLiteral("*.pem")}, QDir::Files).isEmpty());
        QNetworkAccessManager nam;
        QNetworkReply *reply =
            nam.get(QNetworkRequest(QUrl(match.captured(1) + QStringLiteral("/nothing-here"))));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
        delete reply;
        p.kill();
        p.waitForFinished();
    }

    void refusesBadOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("port") << QStringList{QStringLiteral("--port"), QStringLiteral("70000")};
        QTest::newRow("host") << QStringList{QStringLiteral("--host"), QStringLiteral("0.0.0.0")};
        QTest::newRow("seed") << QStringList{QStringLiteral("--seed"), QStringLiteral("big")};
    }
    void refusesBadOptions()
    {
        QFETCH(QStringList, args);
        QProcess p;
        p.start(QStringLiteral(DEVSERVER_PATH), args);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(p.readAllStandardOutput().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstDevServerCli)
#include "tst_devserver_cli.moc"
