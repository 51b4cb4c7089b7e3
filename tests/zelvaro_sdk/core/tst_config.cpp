/*
 * Checks the URLs that Config builds, and which site they start from: an explicit one, the current
 * site, or the default from the app settings. Further tests cover hiding the session token in
 * text, caching the app version, and the SDK's method channel talking to an engine inside the test
 * process. Config and ZelvaroSdk hold state for the whole process, so init() puts both back to a
 * known start before each test.
 */
#include "api/config.h"
#include "core/app_binding.h"
#include "core/zelvaro_sdk.h"
#include "core/zelvaro_sdk_platform.h"
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "providers/zel.h"
#include "utils/redact.h"

#include <QCoro/QCoroTask>
#include <QTest>

using namespace zel;

namespace {
// Two different hosts, so a result shows which source it came from: kDefault is in the app
// settings, kSite is set as the current site.
const QString kDefault = QStringLiteral("https://main.example");
const QString kSite = QStringLiteral("https://other.example");

// Turns a row's name into the call it stands for, so that the URL is built inside the test, after
// the site has been set, and not while the table is filled. A new row needs a branch here, because
// any name not listed falls through to apiBaseUrl(), as "base" does.
QString build(const QString &which)
{
    if (which == QLatin1String("current"))
        return Config::apiCurrentUrl();
    if (which == QLatin1String("rpc"))
        return Config::apiRPC();
    if (which == QLatin1String("rpc explicit"))
        return Config::apiRPC(QStringLiteral("https://third.example"));
    if (which == QLatin1String("rest"))
        return Config::apiRest(QStringLiteral("upload"));
    if (which == QLatin1String("old"))
        return Config::apiOld(QStringLiteral("/actors/list"));
    if (which == QLatin1String("file livekit"))
        return Config::fileUrl(QStringLiteral("rec.ogg"), QStringLiteral("livekit"));
    if (which == QLatin1String("file empty bucket"))
        return Config::fileUrl(QStringLiteral("a.png"), QString());
    if (which == QLatin1String("file other bucket"))
        return Config::fileUrl(QStringLiteral("a.png"), QStringLiteral("avatars"));
    if (which == QLatin1String("actor chat"))
        return Config::actorUrl(QStringLiteral("ws1"), QStringLiteral("a9"), true);
    if (which == QLatin1String("actor event"))
        return Config::actorUrl(QStringLiteral("ws1"), QStringLiteral("a9"), false);
    return Config::apiBaseUrl();
}

// Turns a thrown std::exception into its text so that a test can compare it; an empty result means
// that the task finished without throwing.
QCoro::Task<QString> failureOf(QCoro::Task<QString> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QString();
}
} // namespace

class TestConfig : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each table row too, so a site or session set by one row does not
    // reach the next.
    void init()
    {
        Config::resetForTest();
        AppSettings settings;
        settings.serverAddress = kDefault;
        settings.title = QStringLiteral("Zelvaro");
        ZelvaroSdk::instance().setAppSettingsForTest(settings);
    }

    // Each path is tried with no site, with a current site and after a local sign-out, which makes
    // 30 rows from ten entries, plus one for the explicit site.
    void builders_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("site"); // "" none, "signed-out" after local sign-out
        QTest::addColumn<QString>("expected");
        const struct
        {
            const char *which;
            const char *path;
        } rows[] = {
            {"base", ""},
            {"current", ""},
            {"rpc", "/api/2.0/rpc"},
            {"rest", "/api/2.0/rest/upload"},
            {"old", "/api/1.0/actors/list"},
            {"file livekit", "/api/1.0/sip/download/rec.ogg"},
            {"file empty bucket", "/api/1.0/download/a.png"},
            {"file other bucket", "/api/1.0/download/a.png"},
            {"actor chat", "/chats/ws1/list/chats/a9?tab=chat"},
            {"actor event", "/actors_graph/ws1/view/a9"},
        };
        for (const auto &row : rows) {
            const QString which = QString::fromLatin1(row.which);
            const QString path = QString::fromLatin1(row.path);
            QTest::addRow("%s, no site", row.which) << which << "" << kDefault + path;
            // "base" is the exception: apiBaseUrl() keeps to the default from the settings even
            // while another site is current.
            QTest::addRow("%s, current site", row.which)
                << which << kSite << (which == QLatin1String("base") ? kDefault : kSite + path);
            QTest::addRow("%s, signed out", row.which) << which << "signed-out" << kDefault + path;
        }
        QTest::newRow("rpc with explicit site ignores the current one")
            << "rpc explicit" << kSite << "https://third.example/api/2.0/rpc";
    }
    void builders()
    {
        QFETCH(QString, which);
        QFETCH(QString, site);
        QFETCH(QString, expected);
        if (site == QLatin1String("signed-out")) {
            // Signed in on another site, then the client's own local sign-out.
            Config::setCurrentSite(kSite);
            Config::setSessionToken(QStringLiteral("session-of-other"));
            // Proves that the other site was really in use, so the later comparison shows an
            // effect of the sign-out.
            QCOMPARE(build(QStringLiteral("rpc")), kSite + QStringLiteral("/api/2.0/rpc"));
            QCoro::waitFor(zelNotifier().logoutLocal());
            // Signing out sets the current site to the default address; it does not leave it
            // unset.
            QCOMPARE(Config::currentSite(), std::optional<QString>(kDefault));
            QVERIFY(!Config::hasSession());
        } else if (!site.isEmpty()) {
            Config::setCurrentSite(site);
        }
        QCOMPARE(build(which), expected);
    }

    // Missing settings matter only when the default address is needed: apiRPC() throws without a
    // current site and works once one is set.
    void uninitialisedSettings()
    {
        ZelvaroSdk::instance().setAppSettingsForTest(std::nullopt);
        QVERIFY_THROWS_EXCEPTION(std::logic_error, Config::apiRPC());
        Config::setCurrentSite(kSite);
        QCOMPARE(Config::apiRPC(), kSite + QStringLiteral("/api/2.0/rpc"));
    }

    // Setting the token also registers it for redaction. The token is Base64 of a JSON object, and
    // both the whole string and the "token" value inside it must be hidden, while the user id in
    // front of that value stays readable.
    void sessionTokenIsASecret()
    {
        const QByteArray json = R"({"userId":7,"token":"inner-secret-value"})";
        const QString token = QString::fromLatin1(json.toBase64());
        Config::setSessionToken(token);
        QVERIFY(Config::hasSession());
        QCOMPARE(redactSecrets(QStringLiteral("a ") + token + QStringLiteral(" b")),
                 QStringLiteral("a *** b"));
        QCOMPARE(redactSecrets(QStringLiteral("7|inner-secret-value")), QStringLiteral("7|***"));
    }

    // The application version is changed between two calls, and the second must still return the
    // first answer.
    void versionIsCached()
    {
        const QString first = QCoro::waitFor(Config::getAppVersion());
        QVERIFY(!first.isEmpty());
        QCoreApplication::setApplicationVersion(QStringLiteral("9.9.9"));
        QCOMPARE(QCoro::waitFor(Config::getAppVersion()), first);
        // The application version belongs to the process and init() does not reset it, so the test
        // clears it here.
        QCoreApplication::setApplicationVersion(QString());
    }

    // Follows one sign-in through the channel: a bad scheme is refused early, a good one reaches a
    // native side that does not know the call, and the next resume triggers a single clean-up
    // call.
    void sdkChannelHasNoNativeSide()
    {
        engine::Engine engine(engine::EngineProject{});
        AppBinding::ensureInitialized(&engine);
        // A native side that knows only the clean-up call, as a mobile one would.
        int cleanUps = 0;
        engine::MethodChannel(engine.platformMessenger(), MethodChannelZelvaroSdk::channelName)
            .setMethodCallHandler(
                [&](const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result) {
                    if (call.method == QLatin1String("authCleanUpDanglingCalls")) {
                        ++cleanUps;
                        result->success();
                    } else {
                        result->notImplemented();
                    }
                });
        MethodChannelZelvaroSdk sdk;
        const QString bad = QCoro::waitFor(failureOf(
            sdk.authAuthenticate(QStringLiteral("https://x"), QStringLiteral("Bad_Scheme"))));
        QVERIFY2(bad.contains(QStringLiteral("must be a valid URL scheme")), qPrintable(bad));
        // The scheme is checked before the observer is registered, so a refused call leaves
        // nothing behind.
        QVERIFY(!sdk.resumeObserverRegistered());
        // The handler answers notImplemented, which comes back to the caller as a
        // MissingPluginException naming the channel. The observer stays registered despite this
        // failure.
        const QString missing = QCoro::waitFor(failureOf(
            sdk.authAuthenticate(QStringLiteral("https://x"), QStringLiteral("zelvaro-app"))));
        QVERIFY2(missing.contains(QStringLiteral("MissingPluginException")), qPrintable(missing));
        QVERIFY(missing.contains(QStringLiteral("zelvaro/sdk")));
        // Registered exactly once, however often sign-in starts.
        QCoro::waitFor(failureOf(
            sdk.authAuthenticate(QStringLiteral("https://x"), QStringLiteral("zelvaro-app"))));
        QVERIFY(sdk.resumeObserverRegistered());
        // The observer removes itself on the first resume, and the clean-up call goes out.
        engine.setLifecycleState(engine::AppLifecycleState::Resumed);
        QVERIFY(!sdk.resumeObserverRegistered());
        // The call may reach the handler only after the event loop has run, so the count is
        // polled.
        QTRY_COMPARE(cleanUps, 1);
        // Leaving the resumed state first makes the second Resumed a real change of state.
        engine.setLifecycleState(engine::AppLifecycleState::Hidden);
        engine.setLifecycleState(engine::AppLifecycleState::Resumed);
        // Lets a stray second call arrive before the count is checked again.
        QCoreApplication::processEvents();
        QCOMPARE(cleanUps, 1);
        // The engine is a local variable, so the binding is cleared before the engine is destroyed
        // at the end of the scope.
        AppBinding::ensureInitialized(nullptr);
    }
};

QTEST_MAIN(TestConfig)
#include "tst_config.moc"
