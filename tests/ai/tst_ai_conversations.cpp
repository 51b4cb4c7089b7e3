// The AI console's conversation lists: titles, the stored form, adding,
// merging with the server's list and the preference keys.

#include "core/ai/ai_conversations.h"

#include <QCoro/QCoroTask>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace zel;

namespace {

// Preferences held in memory, so a test sees exactly what was written.
class MemoryStore : public AiPrefsStore
{
public:
    std::optional<QString> read(const QString &key) override
    {
        // A key that was never written gives nullopt, which keeps it distinct from a key holding
        // an empty text.
        return values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt;
    }
    void write(const QString &key, const QString &text) override { values.insert(key, text); }
    QHash<QString, QString> values;
};

// An empty title becomes "t-" plus the id, so "new" gets "t-new". A time of 0 stands for a
// conversation without a start date.
AiConversation conv(const QString &id, qint64 atMs, const QString &title = {})
{
    return AiConversation{id, title.isEmpty() ? QStringLiteral("t-") + id : title,
                          QDateTime::fromMSecsSinceEpoch(atMs)};
}

// Keeps the list's order, so comparing the result checks the sorting as well as the membership.
QStringList ids(const QList<AiConversation> &items)
{
    QStringList out;
    for (const AiConversation &c : items)
        out << c.id;
    return out;
}

// Runs an event loop until the task is done, which lets a plain test slot call a coroutine. The
// task is moved in because it cannot be copied.
template <typename T> T runSync(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Wraps a fixed list as a fetch that finishes without awaiting anything. The list lives in the
// returned callable and not in the coroutine's frame, so the callable has to outlive the running
// task.
AiConversations::Fetch answer(QList<AiConversation> list)
{
    return [list]() -> QCoro::Task<QList<AiConversation>> { co_return list; };
}

} // namespace

// Drives AiConversations through its public calls over a store in memory, and once over a real
// settings file. Most cases load a workspace first, since the loaded scope decides the key that
// later changes are saved under. They then add or merge entries and compare both the list in
// memory and the text left in the store. Times are small hand-picked milliseconds, so the expected
// order and the entries cut at fifty can be worked out by hand.
class TestAiConversations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The limit is 60 characters as a reader counts them. A longer prompt keeps 59 and gets an
    // ellipsis, so the cut title is again 60 characters long.
    void title_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("title");
        const QString sixty(60, QLatin1Char('a'));
        QTest::newRow("61 becomes 59 and ellipsis")
            << QString(61, QLatin1Char('b')) << QString(59, QLatin1Char('b')) + QChar(0x2026);
        QTest::newRow("60 stays whole") << sixty << sixty;
        QTest::newRow("empty") << QString() << QString();
        // A family emoji (seven code points, eleven UTF-16 units) is one character.
        const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"
                                                 "\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D\xF0\x9F"
                                                 "\x91\xA6");
        QTest::newRow("emoji counts one, 60 whole")
            << family + QString(59, QLatin1Char('c')) << family + QString(59, QLatin1Char('c'));
        // The emoji and 60 letters make 61 characters. The first 59 stay, which are the emoji and
        // 58 letters, and the ellipsis follows.
        QTest::newRow("emoji counts one, 61 cut")
            << family + QString(60, QLatin1Char('c'))
            << family + QString(58, QLatin1Char('c')) + QChar(0x2026);
        // 58 letters, the emoji, "x" and "y" make 61 characters, so the cut falls right behind the
        // emoji. Counting 59 UTF-16 units instead would keep only the first half of a surrogate
        // pair.
        QTest::newRow("emoji at the cut stays whole")
            << QString(58, QLatin1Char('d')) + family + QStringLiteral("xy")
            << QString(58, QLatin1Char('d')) + family + QChar(0x2026);
    }
    void title()
    {
        QFETCH(QString, prompt);
        QFETCH(QString, title);
        QCOMPARE(aiConversationTitle(prompt), title);
    }

    void storedEntries_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("titles");
        // A null text, unlike an empty one, tells the test to leave the key unwritten.
        QTest::newRow("absent") << QString() << QStringList() << QStringList();
        QTest::newRow("not json") << QStringLiteral("[{") << QStringList() << QStringList();
        QTest::newRow("not an array")
            << QStringLiteral(R"({"id":"a","title":"x","at":1})") << QStringList() << QStringList();
        // Dropped are the empty id, the fractional time, the time given as text, the numeric id
        // and the bare 3. Entry "a" has no title and stays with an empty one. It is also newer
        // than "b" (30 against 20) yet stays second, so loading does not sort.
        QTest::newRow("skips bad entries, keeps order")
            << QStringLiteral(R"([{"id":"b","title":"B","at":20},{"id":"","title":"E","at":5},)"
                              R"({"id":"c","at":1.5},{"id":"d","title":"D","at":"7"},)"
                              R"({"id":7,"at":1},3,{"id":"a","at":30}])")
            << QStringList{QStringLiteral("b"), QStringLiteral("a")}
            << QStringList{QStringLiteral("B"), QString()};
    }
    void storedEntries()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, titles);
        auto store = std::make_shared<MemoryStore>();
        if (!stored.isNull())
            store->values.insert(QStringLiteral("ai_conversations_v1_ws1"), stored);
        AiConversations list(store);
        // The spy is in place before load(), which must announce itself once even when the stored
        // text is absent or unreadable.
        QSignalSpy changed(&list, &AiConversations::changed);
        list.load(QStringLiteral("ws1"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(list.scopeKey(), QStringLiteral("ws1"));
        // The qualified name is needed because the fetched variable "ids" hides the helper
        // function here.
        QCOMPARE(::ids(list.items()), ids);
        QStringList gotTitles;
        for (const AiConversation &c : list.items())
            gotTitles << c.title;
        QCOMPARE(gotTitles, titles);
    }

    void addMovesFirstAndKeepsFifty()
    {
        auto store = std::make_shared<MemoryStore>();
        AiConversations list(store);
        list.load(QStringLiteral("ws1"));
        // Each entry goes to the front, so the list ends up running from 50 down to 1.
        for (int i = 1; i <= 50; ++i)
            list.add(conv(QString::number(i), i * 1000));
        QCOMPARE(list.items().size(), 50);
        QCOMPARE(list.items().first().id, QStringLiteral("50"));
        QCOMPARE(list.items().last().id, QStringLiteral("1"));

        // An id already present moves first with its new title and time.
        list.add(conv(QStringLiteral("7"), 99'000, QStringLiteral("again")));
        QCOMPARE(list.items().size(), 50);
        QCOMPARE(list.items().first(), conv(QStringLiteral("7"), 99'000, QStringLiteral("again")));
        // The size alone would not show a duplicate: a second "7" could push out "1" and the list
        // would still hold 50.
        QCOMPARE(std::count_if(list.items().cbegin(), list.items().cend(),
                               [](const AiConversation &c) { return c.id == QLatin1String("7"); }),
                 1);

        // The 51st drops the oldest.
        list.add(conv(QStringLiteral("new"), 100'000));
        QCOMPARE(list.items().size(), 50);
        // Moving "7" to the front left "1" at the end, so the new entry pushes out "1" and "2"
        // becomes the last one.
        QVERIFY(!list.contains(QStringLiteral("1")));
        QVERIFY(list.contains(QStringLiteral("2")));

        // What was saved reads back the same, in the stored JSON form.
        const QString saved = store->values.value(QStringLiteral("ai_conversations_v1_ws1"));
        // Pins the stored text itself: the newest entry first, the fields in the order id, title,
        // at, no spaces, and the time as whole milliseconds.
        QVERIFY(saved.startsWith(QStringLiteral(R"([{"id":"new","title":"t-new","at":100000},)")));
        // A second instance shares only the store with the first, so equal lists prove that
        // everything went through the saved text.
        AiConversations again(store);
        again.load(QStringLiteral("ws1"));
        QCOMPARE(again.items(), list.items());
    }

    // Before any load() there is no workspace to build a key from. The entry is kept in memory and
    // nothing is written.
    void nothingIsSavedWithoutScope()
    {
        auto store = std::make_shared<MemoryStore>();
        AiConversations list(store);
        list.add(conv(QStringLiteral("a"), 1));
        QVERIFY(store->values.isEmpty());
        QVERIFY(list.contains(QStringLiteral("a")));
    }

    void merge()
    {
        auto store = std::make_shared<MemoryStore>();
        AiConversations list(store);
        list.load(QStringLiteral("ws1"));
        for (int i = 0; i < 30; ++i)
            list.add(conv(QStringLiteral("local") + QString::number(i), 10'000 + i));
        // The local copy is far older (500 against 50,000) and has another title, so both the
        // position and the title show which copy won.
        list.add(conv(QStringLiteral("shared"), 500, QStringLiteral("local title")));
        QList<AiConversation> server;
        server << conv(QStringLiteral("shared"), 50'000, QStringLiteral("server title"));
        for (int i = 0; i < 25; ++i)
            server << conv(QStringLiteral("srv") + QString::number(i), 20'000 + i);
        server << conv(QStringLiteral("nostart"), 0);

        // Created after the local adds, so it counts the merge's signal alone.
        QSignalSpy changed(&list, &AiConversations::changed);
        runSync(list.syncFrom(answer(server)));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(list.items().size(), 50);
        QCOMPARE(list.items().first(),
                 conv(QStringLiteral("shared"), 50'000, QStringLiteral("server title")));
        for (int i = 1; i < list.items().size(); ++i)
            QVERIFY(list.items().at(i - 1).at >= list.items().at(i).at);
        // 1 shared + 25 server + 30 local + 1 without start: the oldest seven go,
        // the conversation without a start date sorts last and is cut first.
        QVERIFY(!list.contains(QStringLiteral("nostart")));
        // The local times run from 10,000 to 10,029. Of the seven entries cut, one is "nostart"
        // and the other six are local0 to local5, which makes local6 the last one kept.
        QVERIFY(!list.contains(QStringLiteral("local5")));
        QVERIFY(list.contains(QStringLiteral("local6")));
        QVERIFY(list.contains(QStringLiteral("srv0")));
        QVERIFY(store->values.value(QStringLiteral("ai_conversations_v1_ws1"))
                    .contains(QStringLiteral("server title")));
    }

    // Two entries are far below the limit of fifty, so here the entry without a start is kept and
    // its place at the end can be seen.
    void mergeWithoutStartSortsLast()
    {
        AiConversations list(std::make_shared<MemoryStore>());
        list.load(QStringLiteral("ws1"));
        list.add(conv(QStringLiteral("a"), 5000));
        runSync(list.syncFrom(answer({conv(QStringLiteral("zero"), 0)})));
        QCOMPARE(ids(list.items()), (QStringList{QStringLiteral("a"), QStringLiteral("zero")}));
    }

    void failedOrStaleMergeChangesNothing()
    {
        auto store = std::make_shared<MemoryStore>();
        AiConversations list(store);
        list.load(QStringLiteral("ws1"));
        list.add(conv(QStringLiteral("a"), 5000));
        QSignalSpy changed(&list, &AiConversations::changed);

        // The co_return after the throw is what makes the lambda a coroutine. The exception is
        // then stored in the task and surfaces when the task is awaited, as a failed request
        // would, and does not leave the call itself.
        runSync(list.syncFrom([]() -> QCoro::Task<QList<AiConversation>> {
            throw std::runtime_error("offline");
            co_return {};
        }));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(ids(list.items()), QStringList{QStringLiteral("a")});

        // The answer arrives after another workspace was loaded: dropped.
        AiConversations *self = &list;
        // The fetch itself loads "ws2", which puts the change of workspace between the start of
        // the merge and its answer.
        runSync(list.syncFrom([self]() -> QCoro::Task<QList<AiConversation>> {
            self->load(QStringLiteral("ws2"));
            co_return QList<AiConversation>{conv(QStringLiteral("late"), 9000)};
        }));
        QCOMPARE(list.scopeKey(), QStringLiteral("ws2"));
        QVERIFY(list.items().isEmpty());
        // The late answer must reach neither workspace: no list is written for "ws2", and the one
        // saved for "ws1" does not gain the entry.
        QVERIFY(!store->values.contains(QStringLiteral("ai_conversations_v1_ws2")));
        QVERIFY(!store->values.value(QStringLiteral("ai_conversations_v1_ws1"))
                     .contains(QStringLiteral("late")));
    }

    // Taking a prompt also removes it, so it is handed out once. An id with no prompt gives
    // nullopt.
    void pendingPrompts()
    {
        AiConversations list(std::make_shared<MemoryStore>());
        QVERIFY(!list.takePendingPrompt(QStringLiteral("a")));
        list.setPendingPrompt(QStringLiteral("a"), QStringLiteral("hello"));
        QCOMPARE(list.takePendingPrompt(QStringLiteral("a")), std::optional<QString>(u"hello"_qs));
        QVERIFY(!list.takePendingPrompt(QStringLiteral("a")));
    }

    // The test is for a prefix at the very start, in lower case. Nothing has to follow it, so
    // "ai-console-" alone counts.
    void isAiRef_data()
    {
        QTest::addColumn<QString>("ref");
        QTest::addColumn<bool>("ai");
        QTest::newRow("prefix") << QStringLiteral("ai-console-1234") << true;
        QTest::newRow("prefix only") << QStringLiteral("ai-console-") << true;
        QTest::newRow("capitals") << QStringLiteral("AI-CONSOLE-1234") << false;
        QTest::newRow("inside") << QStringLiteral("x-ai-console-1") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void isAiRef()
    {
        QFETCH(QString, ref);
        QFETCH(bool, ai);
        QCOMPARE(AiConversations::isAiRef(ref), ai);
    }

    // Letters, digits, "-" and "_" stay as they are. A slash, backslash or dot becomes a percent
    // sign and its two upper-case hex digits, so "." gives "%2E".
    void storeKey_data()
    {
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<QString>("key");
        QTest::newRow("plain id unchanged")
            << QStringLiteral("acme-Ws_01") << QStringLiteral("ai_conversations_v1_acme-Ws_01");
        QTest::newRow("slash encoded")
            << QStringLiteral("a/b") << QStringLiteral("ai_conversations_v1_a%2Fb");
        QTest::newRow("backslash and dot encoded")
            << QStringLiteral("a\\b.c") << QStringLiteral("ai_conversations_v1_a%5Cb%2Ec");
    }
    void storeKey()
    {
        QFETCH(QString, workspace);
        QFETCH(QString, key);
        QCOMPARE(AiConversations::storeKey(workspace), key);
    }

    // Through a real preferences file: an id with a slash stays one key at the
    // top level and does not meet the list of the id after the slash.
    void slashedIdInPreferencesFile()
    {
        QTemporaryDir dir;
        // Declared after the directory and so destroyed before it, which lets the settings write
        // their file while the directory still exists.
        QSettings settings(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
        auto store = std::make_shared<AiPrefsStore>(&settings);
        AiConversations list(store);
        list.load(QStringLiteral("a/b"));
        list.add(conv(QStringLiteral("x"), 1000));
        settings.sync();
        // QSettings reads "/" in a key as a group separator. An unencoded key would show up here
        // as a group named "ai_conversations_v1_a".
        QVERIFY(settings.childGroups().isEmpty());
        QVERIFY(settings.contains(QStringLiteral("ai_conversations_v1_a%2Fb")));
        AiConversations other(store);
        other.load(QStringLiteral("a"));
        QVERIFY(other.items().isEmpty());
        other.load(QStringLiteral("a/b"));
        QCOMPARE(ids(other.items()), QStringList{QStringLiteral("x")});
    }
};

QTEST_GUILESS_MAIN(TestAiConversations)
#include "tst_ai_conversations.moc"
