/*
 * Drives Settings through its coroutines and checks three places after each action: the in-memory
 * state, the keys written to Storage and, for push registration, the captured analytics event. A
 * new Settings is built before each test, with the system locale list set to French and the theme,
 * language and push keys removed. QCoro::waitFor runs each coroutine to its end, so the checks
 * behind it see finished work. Static hooks on Settings replace the system locales, the theme
 * storage and the token deletion, and are shared by its instances.
 */
#include "../zelvaro_sdk/analytics/fake_analytics_client.h"

#include "api/api_failure.h"
#include "api/config.h"
#include "core/analytics/zel_analytics.h"
#include "core/storage/app_database.h"
#include "core/storage/database_rows.h"
#include "core/storage/storage.h"
#include "providers/settings_notifier.h"
#include "zel_l10n.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTest>

using namespace zel;

namespace {
// An invalid QVariant means "key absent", which lets a data row say that nothing is stored.
// Removing the key matters because tests ask contains(), where an empty value would still count as
// present.
void store(const char *key, const QVariant &value)
{
    if (value.isValid())
        Storage::settings().setValue(QLatin1String(key), value);
    else
        Storage::settings().remove(QLatin1String(key));
}

// The site is recorded before anything is thrown, so the list counts attempts, not successes. As
// this is a coroutine, the exception is kept in the task and rethrown where the task is awaited.
// The list is held by pointer and must outlive the task.
QCoro::Task<> failingCreate(QString site, QString token, QStringList *calls)
{
    calls->append(site);
    if (site == QLatin1String("https://b.test"))
        throw RpcException(QStringLiteral("notAuthorized"), QStringLiteral("gone"));
    if (site == QLatin1String("https://c.test"))
        throw ApiFailure(ApiFailureKind::network, QStringLiteral("network"),
                         QStringLiteral("down"));
    // Unlike the two sites above, a.test fails just for the token "current"; with another token it
    // would succeed.
    if (site == QLatin1String("https://a.test") && token == QLatin1String("current"))
        throw RpcException(QStringLiteral("notAuthorized"), QStringLiteral("current"));
    co_return;
}
} // namespace

// Qt Test calls init() before each test function and before each data row, so rows of initLoads()
// do not see one another's stored values.
class TstSettingsNotifier : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The fake client gets the address of m_events, so the list has to be a member that is
        // cleared in place and lives as long as the client may write to it.
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_events));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
    }
    void init()
    {
        m_settings = std::make_unique<Settings>();
        Settings::systemLocales = [] { return QStringList{QStringLiteral("fr-FR")}; };
        // The empty braces become an invalid QVariant, so store() takes its removing branch for
        // each key.
        for (const char *key : {Storage::kTheme, Storage::kLanguage, Storage::kPush})
            store(key, {});
        m_events.clear();
    }

    void initialState()
    {
        const ZelSettings &s = m_settings->state();
        QCOMPARE(s.brightness, ZelBrightness::light);
        // The hook reports French, yet the locale is English: the system list has no effect on the
        // state until init() has run.
        QCOMPARE(s.locale.name().left(2), QStringLiteral("en"));
        QVERIFY(s.followSystem);
        // Push has three states: on, off and never decided. An empty optional is the last one and
        // must not be read as off.
        QVERIFY(!s.isPushEnabled.has_value());
    }

    void initLoads_data()
    {
        QTest::addColumn<QVariant>("theme");
        QTest::addColumn<QVariant>("language");
        QTest::addColumn<QVariant>("push");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("follow");
        QTest::addColumn<bool>("languageKept");
        QTest::newRow("nothing stored")
            << QVariant() << QVariant() << QVariant() << false << "fr" << true << false;
        QTest::newRow("dark, German, push") << QVariant("dark") << QVariant("de") << QVariant(true)
                                            << true << "de" << false << true;
        // "xx" is not a supported language, so init() falls back to the system's French, follows
        // the system and removes the stored key. The stored false for push must still arrive as a
        // set value.
        QTest::newRow("unknown language dropped")
            << QVariant("light") << QVariant("xx") << QVariant(false) << false << "fr" << true
            << false;
        // A theme other than "dark" loads as light.
        QTest::newRow("traditional Chinese") << QVariant("other") << QVariant("zh_Hant")
                                             << QVariant() << false << "zh_Hant" << false << true;
    }
    void initLoads()
    {
        QFETCH(QVariant, theme);
        QFETCH(QVariant, language);
        QFETCH(QVariant, push);
        QFETCH(bool, dark);
        QFETCH(QString, tag);
        QFETCH(bool, follow);
        QFETCH(bool, languageKept);
        store(Storage::kTheme, theme);
        store(Storage::kLanguage, language);
        store(Storage::kPush, push);
        // The spy is attached after the store is filled and before init(), so it counts just the
        // signals of loading.
        QSignalSpy changed(m_settings.get(), &Settings::changed);
        QCoro::waitFor(m_settings->init());
        const ZelSettings &s = m_settings->state();
        QCOMPARE(s.brightness == ZelBrightness::dark, dark);
        QCOMPARE(ZelL10n::tag(m_settings->zelLocale()), tag);
        // init() also has to switch the application-wide locale, not just the one in this object.
        QCOMPARE(ZelL10n::tag(ZelL10n::currentLocale()), tag);
        QCOMPARE(s.followSystem, follow);
        QCOMPARE(s.isPushEnabled.has_value(), push.isValid());
        // Dereferencing an empty optional is undefined, so rows without a stored push value skip
        // this check.
        if (push.isValid())
            QCOMPARE(*s.isPushEnabled, push.toBool());
        QCOMPARE(Storage::settings().contains(QLatin1String(Storage::kLanguage)), languageKept);
        QCOMPARE(changed.count(), 1); // one state change
    }

    void toggleThemeReadsTheStore()
    {
        // init() is not called here and no theme is stored. A missing theme counts as light, so
        // the first toggle writes "dark" and the second reads that back and writes "light".
        QCoro::waitFor(m_settings->toggleTheme());
        QCOMPARE(m_settings->state().brightness, ZelBrightness::dark);
        QCOMPARE(Storage::settings().value(QLatin1String(Storage::kTheme)).toString(), "dark");
        QCoro::waitFor(m_settings->toggleTheme());
        QCOMPARE(m_settings->state().brightness, ZelBrightness::light);
        QCOMPARE(Storage::settings().value(QLatin1String(Storage::kTheme)).toString(), "light");
    }

    // Two toggles started together, with a store that answers later: each
    // reads what the other wrote, so the theme ends where it began.
    void quickTogglesAreSerialised()
    {
        const auto read = Settings::themeRead;
        const auto write = Settings::themeWrite;
        QStringList writes;
        // The slow read makes an overlap visible. If both toggles read at once, both would find no
        // theme after 20 ms and the writes would be "dark", "dark". In sequence the second reads
        // "dark" and writes "light".
        Settings::themeRead = []() -> QCoro::Task<std::optional<QString>> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            co_return co_await Storage::themeGet();
        };
        // The theme is noted before the delay, so the list shows the order in which writes begin.
        Settings::themeWrite = [&writes](QString theme) -> QCoro::Task<> {
            writes << theme;
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            co_await Storage::themeSet(theme);
        };
        // A QCoro task starts running when it is called, so both toggles are under way before
        // either is waited for.
        auto first = m_settings->toggleTheme();
        auto second = m_settings->toggleTheme();
        QCoro::waitFor(std::move(first));
        QCoro::waitFor(std::move(second));
        // The hooks are restored before the comparisons, because a failing QCOMPARE returns from
        // the function at once and would leave them in place for later tests.
        Settings::themeRead = read;
        Settings::themeWrite = write;
        QCOMPARE(writes, (QStringList{"dark", "light"}));
        QCOMPARE(m_settings->state().brightness, ZelBrightness::light);
        QCOMPARE(Storage::settings().value(QLatin1String(Storage::kTheme)).toString(), "light");
    }

    void setLocaleAndSystemChanges()
    {
        QCoro::waitFor(m_settings->init());
        // The region is dropped when matching a supported language: "de-AT" is kept and stored as
        // "de".
        QCoro::waitFor(m_settings->setLocale(ZelLocale::fromName(QStringLiteral("de-AT"))));
        QCOMPARE(ZelL10n::tag(m_settings->zelLocale()), QStringLiteral("de"));
        QCOMPARE(Storage::settings().value(QLatin1String(Storage::kLanguage)).toString(), "de");
        QVERIFY(!m_settings->state().followSystem);
        // A chosen language ignores the system's changes.
        m_settings->didChangeLocales({QStringLiteral("ja-JP")});
        QCOMPARE(ZelL10n::tag(m_settings->zelLocale()), QStringLiteral("de"));
        // Following the system again takes its current list.
        QCoro::waitFor(m_settings->setLocale(std::nullopt));
        QVERIFY(!Storage::settings().contains(QLatin1String(Storage::kLanguage)));
        QVERIFY(m_settings->state().followSystem);
        // Japanese comes from the list given to didChangeLocales() while German was chosen. The
        // systemLocales hook still answers fr-FR, so the list must have been remembered even
        // though it was ignored then.
        QCOMPARE(ZelL10n::tag(m_settings->zelLocale()), QStringLiteral("ja"));
        m_settings->didChangeLocales({QStringLiteral("it-IT")});
        QCOMPARE(ZelL10n::tag(m_settings->zelLocale()), QStringLiteral("it"));
        QCOMPARE(m_settings->state().locale.language(), QLocale::Italian);
    }

    void pushOffDeletesOnEveryServer()
    {
        // Sessions left in the database would add calls to the delete hook and spoil the count of
        // two.
        QCoro::waitFor(Storage::db().logout());
        QCoro::waitFor(Storage::db().upsertSession(QStringLiteral("https://a.test"), "ta", 1));
        QCoro::waitFor(Storage::db().upsertSession(QStringLiteral("https://b.test"), "tb", 2));
        QStringList deleted;
        Settings::pushTokenDelete = [&deleted](QString site, QString) -> QCoro::Task<> {
            deleted << site;
            if (site == QLatin1String("https://a.test"))
                throw std::runtime_error("refused");
            co_return;
        };
        QCoro::waitFor(m_settings->setPush(false));
        QCOMPARE(deleted.size(), 2); // a failure does not stop the loop
        // The user's choice holds even though a.test refused: both the state and the stored key
        // say off.
        QCOMPARE(m_settings->state().isPushEnabled, std::optional<bool>(false));
        QCOMPARE(Storage::settings().value(QLatin1String(Storage::kPush)).toBool(), false);
        QCoro::waitFor(Storage::db().logout());
    }

    void pushOnWithoutTokenChangesNothing()
    {
        // No push token is available here, so the state stays undecided, not off, and no key is
        // written.
        QCoro::waitFor(m_settings->setPush(true));
        QVERIFY(!m_settings->state().isPushEnabled.has_value());
        QVERIFY(!Storage::settings().contains(QLatin1String(Storage::kPush)));
    }

    void registerPushTokenCounts()
    {
        // One session per result: a.test is refused with the current token, b.test is refused with
        // a foreign one, c.test has a network failure and d.test succeeds.
        std::vector<Session> sessions{{QStringLiteral("https://a.test"), "current", 1},
                                      {QStringLiteral("https://b.test"), "foreign", 2},
                                      {QStringLiteral("https://c.test"), "foreign2", 3},
                                      {QStringLiteral("https://d.test"), "foreign3", 4}};
        QStringList created, dropped;
        auto create = [&created](QString site, QString token) {
            return failingCreate(std::move(site), std::move(token), &created);
        };
        auto drop = [&dropped](QString site) -> QCoro::Task<> {
            dropped << site;
            co_return;
        };
        QCoro::waitFor(registerPushToken(create, QStringLiteral("current"), drop, sessions));
        QCOMPARE(created.size(), 4);
        // The current session refused is not dropped; the foreign one is.
        QCOMPARE(dropped, QStringList{QStringLiteral("https://b.test")});
        // The groups do not overlap: ok is d.test, dropped is b.test, failed is a.test and c.test,
        // and 1 + 1 + 2 gives the 4 sessions.
        QCOMPARE(
            m_events.constLast(),
            QStringLiteral("capture push_token_registered sessions=4,ok=1,dropped=1,failed=2"));
    }

private:
    std::unique_ptr<Settings> m_settings;
    QStringList m_events;
};

// The Q_OBJECT class is defined in a .cpp, so its moc output must be included after it.
QTEST_MAIN(TstSettingsNotifier)
#include "tst_settings_notifier.moc"
