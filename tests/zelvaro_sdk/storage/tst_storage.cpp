/*
 * Tests the settings that Storage keeps in one QSettings file shared by the whole process: device
 * id, selected workspace, interface choices, push flag and call title. Most tests pair a Storage
 * call with a direct look at the raw key, which pins the key names and the stored format as well
 * as the result. Storage is reached through static calls, so init empties the settings before each
 * test and each data row.
 */
#include "core/storage/storage.h"
#include "utils/logger.h"
#include "utils/uuid_v1.h"

#include <QCoroTask>
#include <QTest>

using zel::Storage;

class TestStorage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void deviceIdIsMadeOnce();
    void selectedWorkspace_data();
    void selectedWorkspace();
    void selectedWorkspaceRoundTrip();
    void optionalTexts_data();
    void optionalTexts();
    void push_data();
    void push();
    void callTitleReadsOnce();
    void logoutRemovesExactlyTheSessionKeys();
    void survivesARestart();
};

void TestStorage::init()
{
    // This wipes the settings file found through HOME, so the tests need a HOME of their own.
    Storage::settings().clear();
}

void TestStorage::deviceIdIsMadeOnce()
{
    const QString first = QCoro::waitFor(Storage::deviceIdGet());
    // A time above zero can be read back from the id, so it is a version 1 UUID and not just any
    // text.
    QVERIFY(zel::UuidV1::unixMillisOf(first) > 0);
    QCOMPARE(Storage::settings().value("deviceId").toString(), first);
    QCoro::waitFor(Storage::logout());
    // The id names the device, not the user, so logout keeps it and the second call returns the
    // stored one.
    QCOMPARE(QCoro::waitFor(Storage::deviceIdGet()), first);
}

void TestStorage::selectedWorkspace_data()
{
    QTest::addColumn<QVariant>("stored"); // invalid: nothing stored
    QTest::addColumn<QString>("workspaceId");
    QTest::addColumn<QString>("site");
    QTest::addColumn<bool>("logged");
    QTest::newRow("absent") << QVariant() << ""
                            << "" << false;
    QTest::newRow("both members") << QVariant(R"({"workspaceId":"w1","site":"https://a.test"})")
                                  << "w1"
                                  << "https://a.test" << false;
    // A number is accepted and turned into the text "42", and a missing site reads as empty.
    QTest::newRow("number, no site") << QVariant(R"({"workspaceId":42})") << "42"
                                     << "" << false;
    QTest::newRow("not JSON") << QVariant("{oops") << ""
                              << "" << true;
    QTest::newRow("JSON but not an object") << QVariant("[1,2]") << ""
                                            << "" << true;
}

void TestStorage::selectedWorkspace()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, workspaceId);
    QFETCH(QString, site);
    QFETCH(bool, logged);
    // An invalid variant means the key stays absent, which is a different case from storing an
    // empty value.
    if (stored.isValid())
        Storage::settings().setValue("selected_workspace", stored);
    QStringList lines;
    // The listener writes to a local list by reference. It is removed before the first comparison,
    // because a failing comparison returns from the test at once and would leave it registered.
    const int id = zel::Logger::addListener([&](const zel::LogRecord &r) {
        if (r.message.contains("selected_workspace"))
            lines << r.message;
    });
    const auto [gotId, gotSite] = QCoro::waitFor(Storage::selectedWorkspaceGet());
    QCoro::waitFor(Storage::selectedWorkspaceGet()); // a second read logs nothing more
    zel::Logger::removeListener(id);
    QCOMPARE(gotId, workspaceId);
    QCOMPARE(gotSite, site);
    // Reported once per process, whichever undecodable row comes first.
    QVERIFY(lines.size() <= 1);
    // Rows marked as logged do not demand a line: once "not JSON" has used up the single report,
    // "JSON but not an object" sees none.
    if (!logged)
        QVERIFY(lines.isEmpty());
}

void TestStorage::selectedWorkspaceRoundTrip()
{
    // The quote in the id checks that the text is escaped when it is written as JSON.
    QCoro::waitFor(Storage::selectedWorkspaceSet("w\"1", "https://b.test"));
    // The exact text is compared, including the member order. QJsonObject sorts its keys and would
    // put site first.
    QCOMPARE(Storage::settings().value("selected_workspace").toString(),
             QStringLiteral(R"({"workspaceId":"w\"1","site":"https://b.test"})"));
    QCOMPARE(QCoro::waitFor(Storage::selectedWorkspaceGet()),
             (std::pair<QString, QString>{"w\"1", "https://b.test"}));
    QCoro::waitFor(Storage::selectedWorkspaceDel());
    // After deletion both halves of the pair are empty, the same result as for a key never stored.
    QCOMPARE(QCoro::waitFor(Storage::selectedWorkspaceGet()), (std::pair<QString, QString>{}));
}

void TestStorage::optionalTexts_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("home tab") << "selected_home_tab";
    QTest::newRow("theme") << "theme";
    QTest::newRow("language") << "language";
}

void TestStorage::optionalTexts()
{
    QFETCH(QString, key);
    // Picks the getter by the raw key name, so one test body serves all three settings.
    auto get = [&]() -> std::optional<QString> {
        if (key == "selected_home_tab")
            return QCoro::waitFor(Storage::homeTabGet());
        if (key == "theme")
            return QCoro::waitFor(Storage::themeGet());
        return QCoro::waitFor(Storage::languageGet());
    };
    auto set = [&](const QString &v) {
        if (key == "selected_home_tab")
            QCoro::waitFor(Storage::homeTabSet(v));
        else if (key == "theme")
            QCoro::waitFor(Storage::themeSet(v));
        else
            QCoro::waitFor(Storage::languageSet(v));
    };
    // A setting never written gives no value at all, which callers can tell from a stored empty
    // text.
    QCOMPARE(get(), std::nullopt);
    set("chats");
    QCOMPARE(get(), std::optional<QString>("chats"));
    QCOMPARE(Storage::settings().value(key).toString(), QStringLiteral("chats"));
    // Of the three settings tested here, only the language has its clear call checked.
    if (key == "language") {
        QCoro::waitFor(Storage::languageClear());
        QCOMPARE(get(), std::nullopt);
    }
}

void TestStorage::push_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("expected"); // -1 nothing, 0 false, 1 true
    QTest::newRow("never written") << QVariant() << -1;
    // A stored false must stay distinct from "never written", which is why the getter returns an
    // optional.
    QTest::newRow("false") << QVariant(false) << 0;
    QTest::newRow("true") << QVariant(true) << 1;
    // Text that is not a boolean counts as nothing stored, not as true or false.
    QTest::newRow("not a boolean") << QVariant("maybe") << -1;
}

void TestStorage::push()
{
    QFETCH(QVariant, stored);
    QFETCH(int, expected);
    if (stored.isValid())
        Storage::settings().setValue("push", stored);
    const auto got = QCoro::waitFor(Storage::pushGet());
    // Folds the optional into one number: no value gives -1, false gives 0 and true gives 1.
    QCOMPARE(got ? int(*got) : -1, expected);
}

void TestStorage::callTitleReadsOnce()
{
    Storage::settings().setValue("call_title", "Standup");
    QCOMPARE(QCoro::waitFor(Storage::callTitleGetAndDel()), std::optional<QString>("Standup"));
    // The first read removed the key, so the title cannot turn up again in a later call.
    QCOMPARE(QCoro::waitFor(Storage::callTitleGetAndDel()), std::nullopt);
}

void TestStorage::logoutRemovesExactlyTheSessionKeys()
{
    // Fills the keys that must survive as well as those that must go, so the final comparison
    // catches both a key left behind and one removed by mistake.
    QCoro::waitFor(Storage::deviceIdGet());
    QCoro::waitFor(Storage::selectedWorkspaceSet("w", "s"));
    QCoro::waitFor(Storage::homeTabSet("events"));
    QCoro::waitFor(Storage::themeSet("dark"));
    QCoro::waitFor(Storage::languageSet("uk"));
    QCoro::waitFor(Storage::pushSet(false));
    // "call_title" is absent: logout must still go through.
    const QStringList others = {"home_sidebar_collapsed_v1", "update_prompt_dismissed_version",
                                "caption_settings_v1", "unified_search_recent_w1",
                                "ai_conversations_v1_w1"};
    for (const QString &k : others)
        Storage::settings().setValue(k, "kept");

    QCoro::waitFor(Storage::logout());

    QStringList keys = Storage::settings().allKeys();
    // Both lists are sorted so that the comparison does not depend on the order in which keys are
    // returned.
    keys.sort();
    // Selected workspace, home tab and push flag are missing from this list because logout removes
    // them; device id, theme and language outlive the session.
    QStringList expected = others + QStringList{"deviceId", "theme", "language"};
    expected.sort();
    QCOMPARE(keys, expected);
}

void TestStorage::survivesARestart()
{
    QCoro::waitFor(Storage::themeSet("dark"));
    // Writes pending changes out now. QSettings would otherwise do so later, from the event loop
    // or on destruction.
    Storage::settings().sync();
    QSettings reopened(QSettings::IniFormat, QSettings::UserScope, "zelvaro", "zelvaro");
    QCOMPARE(reopened.value("theme").toString(), QStringLiteral("dark"));
    // The same format, scope and names must lead to the same file, otherwise the value read above
    // would prove nothing about Storage.
    QCOMPARE(reopened.fileName(), Storage::settings().fileName());
    QVERIFY(reopened.fileName().startsWith(qEnvironmentVariable("HOME")));
}

QTEST_GUILESS_MAIN(TestStorage)
#include "tst_storage.moc"
