// The search controller over a fake source and a manual clock: debounce,
// enabled sources, superseded runs, failures, disposal and the recent
// searches; the preference store of the recent searches.
#include "search_fakes.h"

#include "core/analytics/zel_analytics.h"
#include "fake_analytics_client.h"
#include "screens/search/recent_search_store.h"
#include "utils/clock.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;
using namespace searchtest;

namespace {
// Picks the logged lines of one event in the order they were sent. The match is by prefix, so an
// event whose name merely begins with the given one would be counted too.
QStringList captured(const QStringList &log, const QString &event)
{
    QStringList out;
    for (const QString &line : log)
        if (line.startsWith(QStringLiteral("capture ") + event))
            out << line;
    return out;
}
} // namespace

// Each test types with setQuery, moves the manual clock past the debounce and settles the source's
// open calls by hand. Answers take effect within the answer call, so the checks can follow
// directly without an event loop.
class TstSearchController : public QObject
{
    Q_OBJECT

    QStringList m_events;
    // Not renewed by init(): time runs on from test to test, so tests rely on differences, and a
    // check for zero pending timers also needs earlier controllers to have left none.
    ManualClock m_clock;
    // Held here as well as by the controller, so a test can still answer a call after its
    // controller is destroyed.
    std::shared_ptr<FakeSource> m_source;
    std::shared_ptr<MemoryStore> m_store;

    // The store and source are shared, but the clock goes in as a plain pointer and has to outlive
    // the controller. As a member of the test object it does.
    std::unique_ptr<UnifiedSearchController> make(SearchScope scope = SearchScope::all)
    {
        return std::make_unique<UnifiedSearchController>(scope, m_store, m_source, &m_clock);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The client keeps a pointer to m_events for the whole run, which is why init() clears
        // that list instead of giving each test another one.
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_events));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
    }
    // Runs before every test function and every data row, so calls, stored entries and events
    // start out empty each time.
    void init()
    {
        m_events.clear();
        m_source = std::make_shared<FakeSource>();
        m_store = std::make_shared<MemoryStore>();
    }
    // By now the test's local controller is gone. Failing the calls it left open lets their
    // suspended runs finish, also after a check that ended the test early.
    void cleanup() { m_source->drain(); }

    // The kinds are listed in the order the calls are made. Scope all asks for 20 of each kind, a
    // single scope for 50, and events are left out until the query has two characters.
    void oneLetterSearchesChatsAndPeople_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<int>("limit");
        QTest::newRow("all, one letter")
            << int(SearchScope::all) << "a" << QStringList{"chats", "people"} << 20;
        QTest::newRow("all, two letters")
            << int(SearchScope::all) << "ab" << QStringList{"chats", "events", "people"} << 20;
        QTest::newRow("events, two letters")
            << int(SearchScope::events) << "ab" << QStringList{"events"} << 50;
        QTest::newRow("people") << int(SearchScope::people) << "a" << QStringList{"people"} << 50;
        QTest::newRow("chats") << int(SearchScope::chats) << "a" << QStringList{"chats"} << 50;
        // An accent that combines is part of one character.
        QTest::newRow("all, one combined letter")
            << int(SearchScope::all) << "e\u0301" << QStringList{"chats", "people"} << 20;
    }
    void oneLetterSearchesChatsAndPeople()
    {
        QFETCH(int, scope);
        QFETCH(QString, query);
        QFETCH(QStringList, kinds);
        QFETCH(int, limit);
        auto c = make(SearchScope(scope));
        c->setQuery(query);
        QCOMPARE(c->status(), SearchStatus::loading);
        // The debounce is 250: at 249 nothing may have been asked, and one step later all calls of
        // the run are out.
        m_clock.advance(249);
        QVERIFY(m_source->calls.isEmpty());
        m_clock.advance(1);
        QCOMPARE(m_source->kinds(), kinds);
        for (const auto &call : m_source->calls) {
            QCOMPARE(call.limit, qsizetype(limit));
            QCOMPARE(call.query, query);
        }
    }

    // A query too short for events still counts as a completed search: the status becomes ready
    // with no results, and the search is reported once.
    void eventsWithOneLetterIsReadyWithoutACall()
    {
        auto c = make(SearchScope::events);
        c->setQuery(QStringLiteral("a"));
        m_clock.advance(250);
        QVERIFY(m_source->calls.isEmpty());
        QCOMPARE(c->status(), SearchStatus::ready);
        QVERIFY(c->results().isEmpty());
        QCOMPARE(captured(m_events, "search_performed").size(), 1);
    }

    void unchangedTrimmedQueryStartsNothing()
    {
        auto c = make();
        QSignalSpy spy(c.get(), &UnifiedSearchController::changed);
        c->setQuery(QStringLiteral("abc"));
        m_clock.advance(300);
        QCOMPARE(m_source->calls.size(), 3);
        // Queries are compared after trimming, and the no-break space counts as white space too.
        // Neither call may signal a change, start a timer or reach the source, so the counts stay
        // those of the first setQuery.
        c->setQuery(QStringLiteral("abc "));
        c->setQuery(QStringLiteral("\u00a0abc"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(m_clock.pendingTimers(), 0);
        QCOMPARE(m_source->calls.size(), 3);
    }

    void typingRestartsTheDebounce()
    {
        auto c = make(SearchScope::people);
        c->setQuery(QStringLiteral("a"));
        m_clock.advance(200);
        c->setQuery(QStringLiteral("ab"));
        // 400 have passed since the first letter but only 200 since the second. Without the
        // restart the search for "a" would have gone out at 250; the next 50 complete the wait for
        // "ab".
        m_clock.advance(200);
        QVERIFY(m_source->calls.isEmpty());
        m_clock.advance(50);
        QCOMPARE(m_source->calls.size(), 1);
        QCOMPARE(m_source->calls[0].query, QStringLiteral("ab"));
    }

    void emptyingSetsIdleAndDropsTheRunInFlight()
    {
        auto c = make(SearchScope::people);
        c->setQuery(QStringLiteral("ann"));
        m_clock.advance(250);
        // The call for "ann" is already open, so stopping the timer is not enough. The late answer
        // has to be ignored too, or it would bring results back under an empty query.
        c->setQuery(QStringLiteral("  "));
        QCOMPARE(c->status(), SearchStatus::idle);
        m_source->answerPeople(QList<ZelUser>{user(1, "Anna")});
        QCOMPARE(c->status(), SearchStatus::idle);
        QVERIFY(c->results().isEmpty());
        QVERIFY(captured(m_events, "search_performed").isEmpty());
    }

    void supersededRunChangesNothing()
    {
        auto c = make(SearchScope::people);
        c->setQuery(QStringLiteral("an"));
        m_clock.advance(250);
        m_source->answerPeople(QList<ZelUser>{user(1, "Anna")});
        QCOMPARE(c->results().people.size(), 1);
        // Leaves two calls open, "ann" and "anne". The source answers the oldest first, so the
        // outdated answer arrives while the current run is still waiting.
        c->setQuery(QStringLiteral("ann"));
        m_clock.advance(250);
        c->setQuery(QStringLiteral("anne"));
        m_clock.advance(250);
        // Created after the last setQuery, so the spy sees only what the late answer causes.
        QSignalSpy spy(c.get(), &UnifiedSearchController::changed);
        m_events.clear();
        // The run of "ann" ends last but one: dropped without a trace.
        m_source->answerPeople(QList<ZelUser>{user(2, "Ann"), user(3, "Annie")});
        QCOMPARE(spy.count(), 0);
        QCOMPARE(c->status(), SearchStatus::loading);
        QCOMPARE(c->results().people.size(), 1); // the previous results stay while loading
        QVERIFY(m_events.isEmpty());
        m_source->answerPeople(QList<ZelUser>{user(4, "Anne")});
        QCOMPARE(c->status(), SearchStatus::ready);
        QCOMPARE(c->results().people.size(), 1);
        QCOMPARE(c->results().people[0].id, 4);
    }

    // Choosing the current scope again must not restart the run, signal a change or report a scope
    // change; the one call from before stays the only one.
    void sameScopeDoesNothing()
    {
        auto c = make(SearchScope::chats);
        c->setQuery(QStringLiteral("ab"));
        m_clock.advance(250);
        m_events.clear();
        QSignalSpy spy(c.get(), &UnifiedSearchController::changed);
        c->setScope(SearchScope::chats);
        QCOMPARE(spy.count(), 0);
        QVERIFY(m_events.isEmpty());
        QCOMPARE(m_source->calls.size(), 1);
    }

    void otherScopeRerunsAtOnce()
    {
        auto c = make(SearchScope::all);
        c->setQuery(QStringLiteral("ab"));
        m_clock.advance(250);
        m_source->answerChats(FakeSource::Actors{actor("c1", "Abby", "group")});
        m_source->answerEvents(FakeSource::Actors{});
        m_source->answerPeople(QList<ZelUser>{});
        QCOMPARE(c->results().total(), 1);
        // The fourth call goes out without moving the clock, since a scope change skips the
        // debounce. The old results vanish at once, whereas a new query keeps them until its
        // answer arrives.
        c->setScope(SearchScope::chats);
        QCOMPARE(c->status(), SearchStatus::loading);
        QVERIFY(c->results().isEmpty());
        QCOMPARE(m_source->calls.size(), 4);
        QCOMPARE(m_source->calls[3].limit, 50);
        QCOMPARE(captured(m_events, "search_scope_changed"),
                 QStringList{"capture search_scope_changed scope=chats"});
    }

    // In scope all, one failed kind leaves the search ready with what the others found, and the
    // error state comes when all three fail. With a single kind, its one failure is enough.
    void failures_data()
    {
        QTest::addColumn<int>("scope");
        QTest::addColumn<bool>("chatsFail");
        QTest::addColumn<bool>("eventsFail");
        QTest::addColumn<bool>("peopleFail");
        QTest::addColumn<int>("status");
        QTest::newRow("only people fail")
            << int(SearchScope::all) << false << false << true << int(SearchStatus::ready);
        QTest::newRow("all three fail")
            << int(SearchScope::all) << true << true << true << int(SearchStatus::error);
        QTest::newRow("scope people fails")
            << int(SearchScope::people) << false << false << true << int(SearchStatus::error);
    }
    void failures()
    {
        QFETCH(int, scope);
        QFETCH(bool, chatsFail);
        QFETCH(bool, eventsFail);
        QFETCH(bool, peopleFail);
        QFETCH(int, status);
        const auto s = SearchScope(scope);
        auto c = make(s);
        c->setQuery(QStringLiteral("ab"));
        m_clock.advance(250);
        // Only scope all opens calls for chats and events; answering them in another scope would
        // throw "no open call".
        if (s == SearchScope::all) {
            // Wrapped in std::optional because both branches of the conditional need a common
            // type, to which std::nullopt can convert.
            m_source->answerChats(chatsFail ? std::nullopt
                                            : std::optional(FakeSource::Actors{actor("c", "ab")}));
            m_source->answerEvents(
                eventsFail ? std::nullopt : std::optional(FakeSource::Actors{actor("e", "ab")}));
        }
        m_source->answerPeople(peopleFail ? std::nullopt
                                          : std::optional(QList<ZelUser>{user(1, "ab")}));
        QCOMPARE(int(c->status()), status);
        if (status == int(SearchStatus::error)) {
            QVERIFY(c->results().isEmpty());
            QCOMPARE(captured(m_events, "ui_error_state"),
                     QStringList{"capture ui_error_state surface=search,action=retry"});
            // Retry reruns the same query at once.
            c->retry();
            // The clock is not moved, so the repeated query has skipped the debounce. The calls
            // opened here stay unanswered until cleanup().
            QCOMPARE(c->status(), SearchStatus::loading);
            QCOMPARE(m_source->calls.last().query, QStringLiteral("ab"));
        } else {
            QCOMPARE(c->results().chats.size(), 1);
            QCOMPARE(c->results().events.size(), 1);
            QVERIFY(c->results().people.isEmpty());
            QVERIFY(captured(m_events, "ui_error_state").isEmpty());
        }
    }

    void disposalDropsEverythingInFlight()
    {
        auto c = make(SearchScope::people);
        c->setQuery(QStringLiteral("an"));
        m_clock.advance(250);
        // Now a call for "an" is open and the debounce for "ann" is running, so dispose() has both
        // to drop.
        c->setQuery(QStringLiteral("ann"));
        QSignalSpy spy(c.get(), &UnifiedSearchController::changed);
        m_store->stored = {"kept"};
        c->dispose();
        // Loading after disposal has to complete without filling the list, although the store
        // holds an entry.
        QCoro::waitFor(c->loadRecent());
        QVERIFY(c->recent().isEmpty());
        QCOMPARE(m_clock.pendingTimers(), 0);
        m_source->answerPeople(QList<ZelUser>{user(1, "Anna")});
        QCOMPARE(spy.count(), 0);
        // Still the value set before dispose(): neither the late answer nor the dropped timer may
        // move it.
        QCOMPARE(c->status(), SearchStatus::loading);
        // A controller destroyed with a run in flight: the run ends quietly.
        auto d = make(SearchScope::people);
        d->setQuery(QStringLiteral("bo"));
        m_clock.advance(250);
        // The suspended run outlives its controller, because the source still holds the result it
        // waits for. When the answer arrives, the run must not touch the destroyed object or
        // report a search.
        d.reset();
        m_source->answerPeople(QList<ZelUser>{user(2, "Bob")});
        QVERIFY(captured(m_events, "search_performed").isEmpty());
    }

    // Recent searches.
    void rememberPutsTheTextFirst()
    {
        m_store->stored = {"foo", "bar"};
        auto c = make();
        QCoro::waitFor(c->loadRecent());
        // The text is trimmed and replaces the entry that differs only in case, so "Foo" takes the
        // place of "foo" and moves to the front instead of standing beside it.
        QCoro::waitFor(c->remember(QStringLiteral(" Foo ")));
        QCOMPARE(c->recent(), (QStringList{"Foo", "bar"}));
        QCOMPARE(m_store->stored, (QStringList{"Foo", "bar"}));
        // Blank text is dropped before the store is reached, so the save count stays at 1.
        QCoro::waitFor(c->remember(QStringLiteral("   ")));
        QCOMPARE(m_store->saves, 1);
    }
    // q0 to q10 are remembered in turn, each going to the front. The eleventh pushes out q0, which
    // leaves q10 first and q1 last.
    void elevenEntriesKeepTheNewestTen()
    {
        auto c = make();
        for (int i = 0; i < 11; ++i)
            QCoro::waitFor(c->remember(QStringLiteral("q%1").arg(i)));
        QCOMPARE(c->recent().size(), 10);
        QCOMPARE(c->recent().first(), QStringLiteral("q10"));
        QCOMPARE(c->recent().last(), QStringLiteral("q1"));
    }
    void longTextIsCut()
    {
        auto c = make();
        // 150 characters, the first of two code units.
        const QString text = QStringLiteral("\U0001F600") + QString(149, u'x');
        QCoro::waitFor(c->remember(text));
        // The limit is 100 characters, not code units: the emoji takes two units and the 99
        // letters after it one each, hence left(101).
        QCOMPARE(c->recent().first(), text.left(101));
    }
    // Unlike remember(), removal respects case: only the exact spelling goes. Loading also keeps
    // both spellings as they were stored.
    void removeIsExact()
    {
        m_store->stored = {"Foo", "foo"};
        auto c = make();
        QCoro::waitFor(c->loadRecent());
        QCoro::waitFor(c->removeRecent(QStringLiteral("Foo")));
        QCOMPARE(c->recent(), QStringList{"foo"});
    }
    // Of twelve stored entries the first ten are kept, e0 to e9. A later load that fails must
    // neither throw to the caller nor empty the list already shown.
    void loadKeepsTenAndSurvivesFailure()
    {
        for (int i = 0; i < 12; ++i)
            m_store->stored << QStringLiteral("e%1").arg(i);
        auto c = make();
        QCoro::waitFor(c->loadRecent());
        QCOMPARE(c->recent().size(), 10);
        QCOMPARE(c->recent().last(), QStringLiteral("e9"));
        m_store->failLoad = true;
        QCoro::waitFor(c->loadRecent());
        QCOMPARE(c->recent().size(), 10);
    }
    // Index 0 is reported as position 1. Opening a hit remembers the typed query, not the title of
    // the hit, and submitting the same query afterwards adds no second entry.
    void openedReportsPositionFromOne()
    {
        auto c = make(SearchScope::people);
        c->setQuery(QStringLiteral("ann"));
        QCoro::waitFor(c->opened(PersonHit{user(1, "Anna")}, 0));
        QCOMPARE(captured(m_events, "search_result_opened"),
                 QStringList{"capture search_result_opened type=person,position_bucket=1"});
        QCOMPARE(c->recent(), QStringList{"ann"});
        QCoro::waitFor(c->submit());
        QCOMPARE(c->recent(), QStringList{"ann"});
    }

    // The preference store.
    void prefsKey_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << "ws-acme_2"
                               << "unified_search_recent_ws-acme_2";
        QTest::newRow("none") << ""
                              << "unified_search_recent_";
        // QSettings takes a slash in a key as a group separator, so an id with one has to be
        // encoded to stay a single top-level key.
        QTest::newRow("slash") << "a/b\\c"
                               << "unified_search_recent_a%2Fb%5Cc";
        // Encoding the percent sign itself keeps ids apart: an id that literally contains "%2F"
        // cannot end up with the key of one that contains a slash.
        QTest::newRow("dot, percent") << "a.b%"
                                      << "unified_search_recent_a%2Eb%25";
    }
    void prefsKey()
    {
        QFETCH(QString, id);
        QFETCH(QString, key);
        QCOMPARE(PrefsRecentSearchStore::keyFor(id), key);
    }
    void prefsRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("prefs.ini");
        {
            // These settings end with the block, and their destructor writes pending changes to
            // the file before it is opened again below.
            QSettings settings(path, QSettings::IniFormat);
            PrefsRecentSearchStore store(QStringLiteral("ws/1"), &settings);
            QCoro::waitFor(store.save({"one"}));
            QCOMPARE(QCoro::waitFor(store.load()), QStringList{"one"});
            // Replaces the first list. The entry with a comma has to come back whole, although the
            // INI format separates list items with commas.
            QCoro::waitFor(store.save({"a, b", "c"}));
            PrefsRecentSearchStore plain(QStringLiteral("ws-2"), &settings);
            QCoro::waitFor(plain.save({"x"}));
        }
        QSettings settings(path, QSettings::IniFormat);
        // Written at the top level under the encoded key, never in a group.
        QCOMPARE(settings.childGroups(), QStringList());
        PrefsRecentSearchStore store(QStringLiteral("ws/1"), &settings);
        QCOMPARE(QCoro::waitFor(store.load()), (QStringList{"a, b", "c"}));
        // Saving an empty list removes the key, and a missing key loads as an empty list. The
        // entry of the other workspace id in the same file has to survive.
        QCoro::waitFor(store.save({}));
        QVERIFY(!settings.contains(store.key()));
        QCOMPARE(QCoro::waitFor(store.load()), QStringList());
        QVERIFY(settings.contains(QStringLiteral("unified_search_recent_ws-2")));
        settings.setValue(store.key(), 5);
        settings.setValue(store.key(), QVariantMap{{"a", 1}});
        // Turns the outcome of a load into a bool: true for a runtime_error, false for a normal
        // return, while any other exception passes through. A map stored under the key is no list
        // of texts, so load() has to throw instead of giving an empty list.
        const auto fails = [](PrefsRecentSearchStore *st) -> QCoro::Task<bool> {
            try {
                co_await st->load();
            } catch (const std::runtime_error &) {
                co_return true;
            }
            co_return false;
        };
        QVERIFY(QCoro::waitFor(fails(&store)));
    }
    void clearRemovesTheKey()
    {
        QTemporaryDir dir;
        // Declared before the store and the controller, so it is destroyed after them; the store
        // works through a plain pointer to it.
        QSettings settings(dir.filePath("prefs.ini"), QSettings::IniFormat);
        auto store = std::make_shared<PrefsRecentSearchStore>(QStringLiteral("ws-1"), &settings);
        UnifiedSearchController c(SearchScope::all, store, m_source, &m_clock);
        QCoro::waitFor(c.remember(QStringLiteral("foo")));
        QVERIFY(settings.contains(store->key()));
        // Clearing has to reach the preferences, not just the list in memory, or the next
        // loadRecent() would bring "foo" back.
        QCoro::waitFor(c.clearRecent());
        QVERIFY(!settings.contains(store->key()));
        QCoro::waitFor(c.loadRecent());
        QVERIFY(c.recent().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstSearchController)
#include "tst_search_controller.moc"
