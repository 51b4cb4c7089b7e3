// The real client program, started on a profile that already holds a session
// (stored by the session seeder as the browser sign-in would), restores it
// against the local dev server and paints the home list; the seeder refuses
// what it cannot store. A first run shows the start screen without loading
// what only the network or a call needs.
#include "../support/mapped_library.h"
#include "client_process.h"
#include "dev_server_fixture.h"
#include "realtime_hub.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace zeldev;
using zeltest::ClientRun;
using zeltest::homeListPainted;
using zeltest::profileEnvironment;
using zeltest::seed;
using zeltest::SeedResult;

namespace {

constexpr int kStartMs = 90000; // a sanitized build starts slowly
constexpr int kFlowMs = 30000;  // a step of a client that has started

} // namespace

class TestClientSignedIn : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_server;

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<DevServerFixture>();
        QVERIFY2(m_server->ok(), qPrintable(m_server->error()));
    }

    void seederRefuses_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("message");
        QTest::newRow("no token") << QString() << QByteArray("\n") << "no session token";
        QTest::newRow("plain http site")
            << "http://127.0.0.1:1" << QByteArray("sid\n") << "must be an https address";
        QTest::newRow("no site") << "-" << QByteArray("sid\n") << "must be an https address";
    }

    void seederRefuses()
    {
        QFETCH(QString, site);
        QFETCH(QByteArray, input);
        QFETCH(QString, message);
        QTemporaryDir home;
        QStringList args;
        if (site != QLatin1String("-"))
            args << QStringLiteral("--site") << (site.isEmpty() ? m_server->site() : site);
        const SeedResult result = seed(profileEnvironment(home.path(), *m_server), args, input);
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.output.contains(message), qPrintable(result.output));
        // Nothing was stored.
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral("Documents/zelvaro.sqlite"))));
    }

    // A first run (an empty profile) shows the start screen without touching
    // the network or a token: TLS, the crypto library and the device modules
    // stay unloaded.
    void firstRunLoadsNoTls()
    {
        QTemporaryDir home;
        ClientRun run(profileEnvironment(home.path(), *m_server));
        QProcess &app = run.app;
        const QString &output = run.output;
        QVERIFY(app.waitForStarted());
        // The start screen is shown and the local database opened: the start is done.
        QTRY_VERIFY2_WITH_TIMEOUT((output.contains(QStringLiteral("first frame: ")) &&
                                   output.contains(QStringLiteral("Local database"))) ||
                                      app.state() == QProcess::NotRunning,
                                  qPrintable(output.right(3000)), kStartMs);
        QVERIFY2(app.state() == QProcess::Running, qPrintable(output.right(3000)));
        QVERIFY(zeltest::libraryMapped(QStringLiteral("engine"), app.processId()));
        for (const QString &library :
             {QStringLiteral("qopensslbackend"), QStringLiteral("crypto"),
              QStringLiteral("Qt6Multimedia"), QStringLiteral("media_stack_impl")}) {
            QVERIFY2(!zeltest::libraryMapped(library, app.processId()),
                     qPrintable(library + QStringLiteral(" is loaded on the start screen")));
        }
        QVERIFY2(!output.contains(QStringLiteral("uncaught")), qPrintable(output.right(3000)));
    }

    void restoredSessionPaintsTheHomeList()
    {
        TestClient client(*m_server);
        const QString sid = client.signIn(1);
        QVERIFY(!sid.isEmpty());

        QTemporaryDir home;
        const QProcessEnvironment env = profileEnvironment(home.path(), *m_server);
        const SeedResult seeded = seed(env,
                                       {QStringLiteral("--site"), m_server->site(),
                                        QStringLiteral("--workspace"), QStringLiteral("ws-acme")},
                                       sid.toUtf8() + '\n');
        QCOMPARE(seeded.exitCode, 0);
        QVERIFY2(seeded.output.contains(QStringLiteral("session stored for ") + m_server->site()),
                 qPrintable(seeded.output));
        // The token is never stored as it is.
        const QString database = home.filePath(QStringLiteral("Documents/zelvaro.sqlite"));
        QVERIFY(QFile::exists(database));
        for (const QString &path : QStringList{database, database + QStringLiteral("-wal")}) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                QVERIFY(!file.readAll().contains(sid.toUtf8()));
        }

        ClientRun run(env);
        QProcess &app = run.app;
        const QString &output = run.output;
        QVERIFY(app.waitForStarted());
        QTRY_VERIFY2_WITH_TIMEOUT(homeListPainted(output) || app.state() == QProcess::NotRunning,
                                  qPrintable(output.right(3000)), kStartMs);
        QVERIFY2(homeListPainted(output), qPrintable(output.right(3000)));
        QVERIFY(output.contains(QStringLiteral("first frame: ")));
        // The rows found their quick-action host and no start-up step failed.
        QVERIFY2(!output.contains(QStringLiteral("Failed to register with QuickActionMenu")),
                 qPrintable(output.right(3000)));
        QVERIFY2(!output.contains(QStringLiteral("uncaught")), qPrintable(output.right(3000)));
        // The restored session was this one: the server knows the user.
        QVERIFY(output.contains(QStringLiteral("alice@zelvaro.test")));
        // The locale's date forms the rows' times were written with are kept
        // in the profile's cache folder for the next start.
        const QString dateForms = home.filePath(QStringLiteral(".cache/zelvaro/date-forms"));
        QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo(dateForms).size() > 16, qPrintable(output.right(3000)),
                                  kFlowMs);
        // What the start screen and the home list do not show is not loaded:
        // the speech, print, PDF, video and device modules come with their first use. (The
        // engine's own library shows the map is read.)
        QVERIFY(zeltest::libraryMapped(QStringLiteral("engine"), app.processId()));
        for (const QString &library :
             {QStringLiteral("Qt6TextToSpeech"), QStringLiteral("text_to_speech_impl"),
              QStringLiteral("Qt6PrintSupport"), QStringLiteral("printing_impl"),
              QStringLiteral("Qt6Pdf"), QStringLiteral("Qt6MultimediaWidgets"),
              QStringLiteral("media_viewer_kinds"), QStringLiteral("Qt6Multimedia"),
              QStringLiteral("media_stack_impl"), QStringLiteral("zel_call_media")}) {
            QVERIFY2(!zeltest::libraryMapped(library, app.processId()),
                     qPrintable(library + QStringLiteral(" is loaded at start")));
        }
    }

    // The home list does not wait for what it does not show: with the realtime
    // socket's handshake held by the server, the restored session still paints
    // its first page. Once the handshake goes on, the socket comes up and the
    // list asks for its first page again, to take in what changed while it
    // followed nothing.
    void homeListPaintsWhileTheSocketIsHeld()
    {
        QTemporaryDir home;
        const QProcessEnvironment env = profileEnvironment(home.path(), *m_server);
        const QString seeded = zeltest::seedSignedIn(*m_server, env, 1, QStringLiteral("ws-acme"));
        QVERIFY2(seeded.isEmpty(), qPrintable(seeded));
        zeldev::FaultControl &faults = m_server->server().faults();
        faults.reset();
        FaultRule hold;
        hold.match = QStringLiteral("GET /ws");
        hold.mode = QStringLiteral("hold");
        faults.add(hold);
        const auto release = qScopeGuard([&] {
            m_server->server().releaseHeld();
            faults.reset();
        });
        const auto count = [&faults](const QString &method, int limit) {
            int n = 0;
            for (const zeldev::RecordedRequest &r : faults.recorded())
                n += r.method == method && (limit == 0 || r.params.value("limit", 0) == limit);
            return n;
        };
        const auto socketUp = [this] { return !m_server->server().realtime().clients().empty(); };
        // The sockets of the clients started before are gone.
        QTRY_VERIFY_WITH_TIMEOUT(!socketUp(), kFlowMs);

        ClientRun run(env);
        QProcess &app = run.app;
        const QString &output = run.output;
        QVERIFY(app.waitForStarted());
        QTRY_VERIFY2_WITH_TIMEOUT(homeListPainted(output) || app.state() == QProcess::NotRunning,
                                  qPrintable(output.right(3000)), kStartMs);
        QVERIFY2(homeListPainted(output), qPrintable(output.right(3000)));
        // Painted with no socket, and not after giving up on one.
        QVERIFY(!socketUp());
        QVERIFY2(!output.contains(QStringLiteral("[wss connection error]")),
                 qPrintable(output.right(3000)));
        QCOMPARE(count(QStringLiteral("actor/filter/list"), 30), 1);
        // The handshake reached the server and is held there.
        QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("GET /ws"), 0), 1, kFlowMs);
        QVERIFY(!socketUp());

        QCOMPARE(m_server->server().releaseHeld(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(socketUp(), kFlowMs);
        QVERIFY(m_server->server().realtime().clients()[0]["userId"] == 1);
        QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("actor/filter/list"), 30), 2, kFlowMs);
        QVERIFY2(!output.contains(QStringLiteral("uncaught")), qPrintable(output.right(3000)));
    }
};

QTEST_MAIN(TestClientSignedIn)
#include "tst_client_signed_in.moc"
