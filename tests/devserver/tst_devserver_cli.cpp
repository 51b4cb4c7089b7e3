// The zelvaro-devserver program: its help, its one start line and its refusals.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Runs the built program, whose path comes in as DEVSERVER_PATH, as a child process and reads its
// standard output. The tests that restart the server go through startServer() and m_server; the
// others start a process of their own.
class TstDevServerCli : public QObject
{
    Q_OBJECT
    QProcess m_server;

    // Starts the program on the folder (stopping an earlier start), listening
    // on `host`, and reads its address.
    bool startServer(const QString &dir, QString *address,
                     const QString &host = QStringLiteral("127.0.0.1"))
    {
        // The earlier process must be gone before the next start: one QProcess runs one program at
        // a time, and both starts may use the same data folder.
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished();
        }
        // Port 0 lets the system choose a free port, so the address has to be read from the
        // printed line.
        QStringList args{QStringLiteral("--port"), QStringLiteral("0"),
                         QStringLiteral("--data"), dir,
                         QStringLiteral("--seed"), QStringLiteral("none")};
        // The default host is left out of the arguments, so those starts also test the program's
        // own default.
        if (host != QLatin1String("127.0.0.1"))
            args << QStringLiteral("--host") << host;
        m_server.start(QStringLiteral(DEVSERVER_PATH), args);
        // The wait also ends when the program exits, so a refused start fails at once and not
        // after 30 seconds.
        if (!QTest::qWaitFor(
                [&] { return m_server.canReadLine() || m_server.state() == QProcess::NotRunning; },
                30000))
            return false;
        const QRegularExpression shape(
            QStringLiteral("^ZELVARO_SERVER=(https://%1:\\d+) ZELVARO_EXTRA_CA=")
                .arg(QRegularExpression::escape(host)));
        // If the program ended without printing, readLine() is empty, the match fails and the
        // address becomes empty.
        const auto match = shape.match(QString::fromUtf8(m_server.readLine()).trimmed());
        *address = match.captured(1);
        return match.hasMatch();
    }
    // Whether a client that trusts only the certificate in `pem` reaches the
    // server at `address` (a 404 for a path it does not serve).
    static bool reaches(const QString &address, const QByteArray &pem, QString *why)
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // This replaces the system's authorities instead of adding to them, so a server with
        // another certificate fails the handshake.
        tls.setCaCertificates(QSslCertificate::fromData(pem, QSsl::Pem));
        QNetworkRequest request(QUrl(address + QStringLiteral("/nothing-here")));
        request.setSslConfiguration(tls);
        QNetworkAccessManager nam;
        // Declared after nam, so it is deleted first; otherwise nam would delete its child reply
        // and this pointer would delete it again.
        std::unique_ptr<QNetworkReply> reply(nam.get(request));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 20000))
            return false;
        *why = reply->errorString();
        // A 404 counts as success: the status can only arrive once the handshake has accepted the
        // certificate. A rejected certificate gives another error and no status.
        return reply->error() == QNetworkReply::ContentNotFoundError &&
               reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 404;
    }
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void cleanup()
    {
        // Runs after each test, also one that a failed check ended early, so m_server does not run
        // on into the next. With no process running it has no effect.
        m_server.kill();
        m_server.waitForFinished();
    }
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
        // Anchored at both ends, unlike the pattern in startServer(): the line may hold nothing
        // beyond the two settings, and a certificate path with spaces would not match.
        static const QRegularExpression shape(QStringLiteral(
            "^ZELVARO_SERVER=https://127\\.0\\.0\\.1:\\d+ ZELVARO_EXTRA_CA=(\\S+)$"));
        const auto match = shape.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        QVERIFY(QFile::exists(match.captured(1)));
        // The program must be gone before `dir`, which is declared first and destroyed last,
        // removes the data folder.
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
        // The line must end at the port, so a certificate setting after it fails the match.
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

    // A restart in the same data folder keeps the certificate, so a client
    // that trusted the first start reaches the second; one that is about to
    // expire, or whose key others can read, is made anew.
    void restartKeepsTheCertificate_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("kept");
        // `before` says how the folder is prepared: empty is a plain start, "expiring" puts in a
        // pair made by openssl, and "open key" widens the key's permissions after a start.
        QTest::newRow("first start, then a restart") << "" << true;
        QTest::newRow("expires in three days") << "expiring" << false;
        QTest::newRow("key readable by others") << "open key" << false;
    }
    void restartKeepsTheCertificate()
    {
        QFETCH(QString, before);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        const QString certPath = dir.filePath(QStringLiteral("devserver-cert.pem"));
        const QString keyPath = dir.filePath(QStringLiteral("devserver-key.pem"));
        QString firstAddress;
        if (before == QLatin1String("expiring")) {
            QProcess openssl;
            // The pair is written under the server's own file names and covers the loopback
            // addresses, so its three days of validity are what should make the server replace it.
            openssl.start(QStringLiteral("openssl"),
                          {"req", "-x509", "-newkey", "ec", "-pkeyopt",
                           "ec_paramgen_curve:prime256v1", "-nodes", "-days", "3", "-subj",
                           "/CN=localhost", "-addext",
                           "subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost", "-keyout", keyPath,
                           "-out", certPath});
            QVERIFY(openssl.waitForFinished(30000));
            QCOMPARE(openssl.exitCode(), 0);
            // Narrowed to the owner, or the row could pass because of an open key and not because
            // of the expiry.
            QFile::setPermissions(keyPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        } else {
            QVERIFY(startServer(dir.path(), &firstAddress));
            // Only the key's permissions change; the certificate itself stays as the server made
            // it, so a new one must be due to the key file.
            if (before == QLatin1String("open key"))
                QFile::setPermissions(keyPath, QFile::permissions(keyPath) |
                                                   QFileDevice::ReadGroup | QFileDevice::ReadOther);
        }
        QFile first(certPath);
        QVERIFY(first.open(QIODevice::ReadOnly));
        const QByteArray firstPem = first.readAll();
        first.close();
        QString address;
        QVERIFY(startServer(dir.path(), &address));
        QFile second(certPath);
        QVERIFY(second.open(QIODevice::ReadOnly));
        QCOMPARE(second.readAll() == firstPem, kept);
        if (!kept) {
            // The new key must not take over the wide permissions of the file it replaces.
            QVERIFY(
                !(QFile::permissions(keyPath) & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));
            return;
        }
        // A client that trusts only the first start's certificate reaches the restarted server.
        QString why;
        // Port 0 lets the second start get a different port, so this pairs the new address with
        // the old certificate.
        QVERIFY2(reaches(address, firstPem, &why), qPrintable(why));
        m_server.kill();
        m_server.waitForFinished();
    }

    // Another address than 127.0.0.1 (here 127.0.0.2, which every Linux machine
    // has, as it would have a network address): the printed line holds it, and
    // the certificate names it, so a client that trusts the certificate
    // reaches the server there. A folder whose certificate was made for
    // 127.0.0.1 alone gets one that names the new address.
    void listensOnTheAddressItIsGiven()
    {
        QTemporaryDir dir;
        const QString certPath = dir.filePath(QStringLiteral("devserver-cert.pem"));
        QString address;
        QVERIFY(startServer(dir.path(), &address));
        const QByteArray loopbackPem = readAll(certPath);
        QString why;
        QVERIFY2(startServer(dir.path(), &address, QStringLiteral("127.0.0.2")),
                 qPrintable(QString::fromUtf8(m_server.readAllStandardError())));
        const QByteArray pem = readAll(certPath);
        QVERIFY(pem != loopbackPem);
        QVERIFY2(reaches(address, pem, &why), qPrintable(why));
        // The certificate still names the loopback addresses, and is kept
        // while it names the address asked for.
        const auto names = QSslCertificate::fromData(pem, QSsl::Pem)
                               .value(0)
                               .subjectAlternativeNames()
                               .values(QSsl::IpAddressEntry);
        QVERIFY2(names.contains(QStringLiteral("127.0.0.1")), qPrintable(names.join(' ')));
        QVERIFY2(names.contains(QStringLiteral("127.0.0.2")), qPrintable(names.join(' ')));
        QVERIFY(startServer(dir.path(), &address, QStringLiteral("127.0.0.2")));
        QCOMPARE(readAll(certPath), pem);
        QVERIFY(startServer(dir.path(), &address));
        QCOMPARE(readAll(certPath), pem);
        QVERIFY2(reaches(address, pem, &why), qPrintable(why));
        m_server.kill();
        m_server.waitForFinished();
    }

    void refusesBadOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        // 70000 is above 65535, the highest TCP port.
        QTest::newRow("port") << QStringList{QStringLiteral("--port"), QStringLiteral("70000")};
        QTest::newRow("host: every IPv4 address")
            << QStringList{QStringLiteral("--host"), QStringLiteral("0.0.0.0")};
        QTest::newRow("host: every IPv6 address")
            << QStringList{QStringLiteral("--host"), QStringLiteral("::")};
        QTest::newRow("host: a name")
            << QStringList{QStringLiteral("--host"), QStringLiteral("example.org")};
        // The host is a well-formed address, so this row is about the two options together: plain
        // HTTP is refused outside loopback.
        QTest::newRow("plain HTTP beyond loopback") << QStringList{
            QStringLiteral("--plain-http"), QStringLiteral("--host"), QStringLiteral("10.213.0.1")};
        QTest::newRow("seed") << QStringList{QStringLiteral("--seed"), QStringLiteral("big")};
    }
    void refusesBadOptions()
    {
        QFETCH(QStringList, args);
        QProcess p;
        p.start(QStringLiteral(DEVSERVER_PATH), args);
        // A program that took the bad option would go on serving, and this wait would fail after
        // 20 seconds.
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 2);
        // With nothing on standard output, a caller that waits for the start line cannot mistake a
        // refusal for a start.
        QVERIFY(p.readAllStandardOutput().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstDevServerCli)
#include "tst_devserver_cli.moc"
