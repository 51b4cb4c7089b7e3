// The search screen offscreen with real clicks and keys over a fake source
// and a manual clock: sections and "Show all", the empty and error blocks,
// loading under the progress line, the list's position, positions of opened
// rows, what closing remembers, Escape, and the rows' texts.
#include "search_fakes.h"

#include "core/analytics/zel_analytics.h"
#include "core/routing/zel_router.h"
#include "fake_analytics_client.h"
#include "kit_icon_badge.h"
#include "kit_list_row.h"
#include "screens/home/home_filter_chips.h"
#include "screens/search/search_result_row.h"
#include "screens/search/unified_search_screen.h"
#include "utils/clock.h"
#include "zel_avatar.h"
#include "zel_avatar_text.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"

#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

using namespace zel;
using namespace searchtest;

namespace {
// Matches by prefix: each log line reads "capture ", the event's name, then its properties, so the
// whole line comes back and a test can compare the properties too. An event whose name merely
// begins with the given one would be returned as well.
QStringList captured(const QStringList &log, const QString &event)
{
    QStringList out;
    for (const QString &line : log)
        if (line.startsWith(QStringLiteral("capture ") + event))
            out << line;
    return out;
}

// Ids run from c0 to c(n-1), and the types alternate from p2p: chats(3) gives c0 p2p, c1 group, c2
// p2p. The number is also appended to the prefix, so the first title is "Abc chat0".
FakeSource::Actors chats(int n, const QString &prefix = QStringLiteral("Abc chat"))
{
    FakeSource::Actors out;
    for (int i = 0; i < n; ++i)
        out << actor(QStringLiteral("c%1").arg(i), prefix + QString::number(i),
                     i % 2 ? QStringLiteral("group") : QStringLiteral("p2p"));
    return out;
}

// The rows of the list's current content.
QStringList rowKeys(UnifiedSearchScreen *screen)
{
    // The content widget is asked for anew on each call and its row objects are read in child
    // order, so comparing the result with a list checks the order of the rows as well as which
    // ones are there.
    QStringList keys;
    for (auto *row : screen->list()->widget()->findChildren<SearchResultRow *>())
        keys << row->objectName();
    return keys;
}
} // namespace

// Each test types into the field, moves the clock by hand, and then answers the fake source's
// pending requests itself. The states between a key press, the request and its answer therefore
// stand still and can be checked one by one. Most tests build the screen with open(); those about
// navigation let the router create it.
class TstSearchScreen : public QObject
{
    Q_OBJECT

    QStringList m_events;
    // One clock serves all the tests and is never set back; tests only move it forward. Screens
    // hold its address, and it is declared before m_window so that it is destroyed after it.
    ManualClock m_clock;
    // Shared with the screen, so the source and the store can still be used and inspected after
    // the screen has been destroyed, which closingRemembers() relies on.
    std::shared_ptr<FakeSource> m_source;
    std::shared_ptr<MemoryStore> m_store;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window as its child. It stays null in the tests that get their screen from the
    // router.
    UnifiedSearchScreen *m_screen = nullptr;

    // The field's focus is waited for and not set here, so every test that uses this helper also
    // checks that the screen focuses its field by itself. The window has to be active first, since
    // a widget in an inactive window does not report focus.
    void open(SearchScope scope, int width = 480)
    {
        m_window = std::make_unique<QWidget>();
        m_screen = new UnifiedSearchScreen(scope, m_source, m_store, &m_clock, m_window.get());
        m_window->resize(width, 640);
        m_screen->setGeometry(0, 0, width, 640);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTRY_VERIFY(m_screen->queryField()->hasFocus());
    }
    // Types the text into the field and lets the debounce pass.
    void type(const QString &text)
    {
        // All the characters arrive while the manual clock stands still, so a whole word leads to
        // one search and not to one for each letter.
        QTest::keyClicks(m_screen->queryField(), text);
        m_clock.advance(250);
    }
    // Looks only in the list's current content, so a null result also proves that a block or
    // button is gone. The type counts as well as the name: for anything that is not a QPushButton
    // the caller must name the class or QWidget, or a check for absence would pass for the wrong
    // reason.
    template <class T = QPushButton> T *byKey(const QString &key) const
    {
        return m_screen->list()->widget()->findChild<T *>(key);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The analytics object is a singleton, so the fake client is installed once for the whole
        // run. It writes into m_events through the pointer, and waiting for the setup to finish
        // keeps it from overlapping the first test.
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_events));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
    }
    void init()
    {
        // The client keeps pointing at this same list, so it is emptied and not replaced. Event
        // counts in a test then start from zero.
        m_events.clear();
        m_source = std::make_shared<FakeSource>();
        m_store = std::make_shared<MemoryStore>();
    }
    void cleanup()
    {
        // The source is drained while the window still exists; only then does the window go,
        // taking the screen with it. After a router test m_window is already null and the reset
        // does nothing.
        m_source->drain();
        m_window.reset();
        m_screen = nullptr;
    }

    void showAllSwitchesToTheSection()
    {
        open(SearchScope::all);
        type(QStringLiteral("a"));
        // A single letter asks for chats and people only. The tests that type two letters in this
        // scope have events to answer as well.
        QCOMPARE(m_source->kinds(), (QStringList{"chats", "people"}));
        m_source->answerChats(chats(5));
        // An empty list means "answered, nothing found". It is spelled out with its type because
        // the same call also takes std::nullopt, which stands for a failure.
        m_source->answerPeople(QList<ZelUser>{});
        // In the "all" scope a section shows its first three rows: five chats came in, c3 and c4
        // are held back, and that is what brings up the "Show all" button.
        QTRY_COMPARE(rowKeys(m_screen),
                     (QStringList{"search-chat-c0", "search-chat-c1", "search-chat-c2"}));
        auto *showAll = byKey(QStringLiteral("search-show-all-chats"));
        QVERIFY(showAll);
        QTest::mouseClick(showAll, Qt::LeftButton);
        QCOMPARE(m_screen->controller()->scope(), SearchScope::chats);
        HomeFilterPill *chip = m_screen->chips()->pillFor(QStringLiteral("name:chats"));
        QVERIFY(chip && chip->selected());
        QVERIFY(!m_screen->chips()->pillFor(QStringLiteral("name:all"))->selected());
        // Cleared and rerun at once, without the debounce.
        QVERIFY(rowKeys(m_screen).isEmpty());
        QVERIFY(byKey<QWidget>(QStringLiteral("search-skeleton")));
        // Two requests from the first search plus one from the click. The new one asks for up to
        // 50 chats, as the section now has the list to itself.
        QCOMPARE(m_source->calls.size(), 3);
        QCOMPARE(m_source->calls.last().limit, 50);
        m_source->answerChats(chats(5));
        // All five rows appear this time, so the cut to three belongs to the "all" scope, and with
        // nothing held back there is no button either.
        QCOMPARE(rowKeys(m_screen).size(), 5);
        QVERIFY(!byKey(QStringLiteral("search-show-all-chats")));
    }

    void searchEverywhereOnlyOutsideAll()
    {
        open(SearchScope::chats);
        type(QStringLiteral("zz"));
        // With no chats found, the empty block offers to widen the search. The click reruns "zz"
        // in all three sections without typing or moving the clock.
        m_source->answerChats(FakeSource::Actors{});
        QVERIFY(byKey<QWidget>(QStringLiteral("search-empty")));
        auto *everywhere = byKey(QStringLiteral("search-everywhere"));
        QVERIFY(everywhere);
        QTest::mouseClick(everywhere, Qt::LeftButton);
        QCOMPARE(m_screen->controller()->scope(), SearchScope::all);
        m_source->answerChats(FakeSource::Actors{});
        m_source->answerEvents(FakeSource::Actors{});
        m_source->answerPeople(QList<ZelUser>{});
        QVERIFY(byKey<QWidget>(QStringLiteral("search-empty")));
        // The same empty block, but the search is already as wide as it gets, so the button would
        // lead nowhere.
        QVERIFY(!byKey(QStringLiteral("search-everywhere")));
    }

    void typingKeepsResultsUnderTheProgressLine()
    {
        open(SearchScope::chats);
        type(QStringLiteral("ab"));
        // The first search has no rows to keep, so it shows the skeleton and leaves the progress
        // line hidden. The two ways of showing a load exclude each other here.
        QVERIFY(byKey<QWidget>(QStringLiteral("search-skeleton")));
        QVERIFY(!m_screen->progress()->isVisible());
        m_source->answerChats(chats(2));
        QCOMPARE(rowKeys(m_screen).size(), 2);
        // The clock has not moved, so no new request is out yet. The old rows stay and the
        // progress line is already visible from the key press on.
        QTest::keyClick(m_screen->queryField(), Qt::Key_C);
        QCOMPARE(rowKeys(m_screen).size(), 2);
        QVERIFY(m_screen->progress()->isVisible());
        m_clock.advance(250);
        m_source->answerChats(chats(1));
        // The answer to "abc" replaces the two kept rows instead of adding to them, and it ends
        // the progress line.
        QCOMPARE(rowKeys(m_screen).size(), 1);
        QVERIFY(!m_screen->progress()->isVisible());
    }

    void listJumpsToTheTop()
    {
        open(SearchScope::chats);
        type(QStringLiteral("ab"));
        // Thirty rows do not fit into the 640-pixel window, so the list can scroll. The scroll
        // range is known only after layout, hence the wait for a maximum above 0 before moving the
        // bar.
        m_source->answerChats(chats(30));
        QScrollBar *bar = m_screen->list()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QTest::keyClick(m_screen->queryField(), Qt::Key_C);
        // The jump comes with the key press itself, before the debounce has passed and while the
        // old rows are still shown.
        QCOMPARE(bar->value(), 0);
        m_clock.advance(250);
        m_source->answerChats(chats(30));
        QTRY_VERIFY(bar->maximum() > 0);
        // Back to the bottom, since the list is at the top after the first half and the check for
        // the section change would otherwise prove nothing.
        bar->setValue(bar->maximum());
        m_screen->chips()->pillFor(QStringLiteral("name:people"));
        QTest::mouseClick(m_screen->chips()->pillFor(QStringLiteral("name:people")),
                          Qt::LeftButton);
        QCOMPARE(m_screen->controller()->scope(), SearchScope::people);
        QCOMPARE(bar->value(), 0);
    }

    void personPositionCountsAcrossSections()
    {
        // Two chats and three events come before the person and take positions 0 to 4. Counted
        // within its own section the person would be at 0 and land in another bucket, so the
        // expected "6-10" shows that the count runs through the sections.
        open(SearchScope::all);
        type(QStringLiteral("ab"));
        m_source->answerChats(chats(2));
        m_source->answerEvents(
            FakeSource::Actors{actor("e1", "Abc 1"), actor("e2", "Abc 2"), actor("e3", "Abc 3")});
        m_source->answerPeople(QList<ZelUser>{user(42, "Abby")});
        auto *person = byKey<SearchResultRow>(QStringLiteral("search-person-42"));
        QVERIFY(person);
        QTest::mouseClick(person, Qt::LeftButton);
        QTRY_COMPARE(captured(m_events, "search_result_opened").size(), 1);
        // Position 5 from 0, reported as the sixth row.
        QCOMPARE(captured(m_events, "search_result_opened").first(),
                 QStringLiteral("capture search_result_opened type=person,position_bucket=6-10"));
        // Opening a result is enough to store the query; the screen is still open at this point.
        QCOMPARE(m_store->stored, QStringList{"ab"});
    }

    void chatRowOpensTheChatOnTop()
    {
        ZelRouter &router = ZelRouter::instance();
        // The router is a singleton and may carry routes and pages from an earlier test, so each
        // router test resets it at both ends. The reset at the end has to run while the local host
        // and the variables captured by the routes still exist.
        router.resetForTest();
        QStackedWidget host;
        std::shared_ptr<ZelActor> received;
        router.setRoutes({{QStringLiteral("/search"),
                           {},
                           [this](const RoutePage &) {
                               return new UnifiedSearchScreen(SearchScope::chats, m_source, m_store,
                                                              &m_clock);
                           }},
                          {QStringLiteral("/chat"), {}, [&received](const RoutePage &p) {
                               // std::any_cast throws unless the extra holds exactly this shared
                               // pointer type, so this line also pins down what a chat row must
                               // hand to the "/chat" route.
                               received = std::any_cast<std::shared_ptr<ZelActor>>(p.extra);
                               return new QWidget;
                           }}});
        router.setHost(&host);
        host.resize(480, 640);
        host.show();
        router.go(QStringLiteral("/search"));
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        auto *screen = qobject_cast<UnifiedSearchScreen *>(router.currentPage());
        QVERIFY(screen);
        QTest::keyClicks(screen->queryField(), QStringLiteral("ab"));
        m_clock.advance(250);
        m_source->answerChats(chats(2));
        auto *row = screen->list()->widget()->findChild<SearchResultRow *>(
            QStringLiteral("search-chat-c1"));
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton);
        QTRY_COMPARE(router.screenPath(), QStringLiteral("/chat"));
        QVERIFY(received);
        QCOMPARE(received->id, QStringLiteral("c1"));
        // Back: the same screen with its results.
        router.pop();
        // The pointer is compared and not just the path: a newly built search screen would have
        // the right path but no results.
        QCOMPARE(router.currentPage(), screen);
        QCOMPARE(rowKeys(screen).size(), 2);
        // Escape closes a screen that can be popped; here it is the only page.
        screen->queryField()->setFocus();
        QTest::keyClick(screen->queryField(), Qt::Key_Escape);
        QCOMPARE(router.screenPath(), QStringLiteral("/search"));
        router.resetForTest();
    }

    // Opening a hit saves the query to the recent searches; back from the
    // hit, the list is the same one, scrolled where it was.
    void backToSearchKeepsTheListAndItsPosition()
    {
        ZelRouter &router = ZelRouter::instance();
        router.resetForTest();
        QStackedWidget host;
        router.setRoutes(
            {{QStringLiteral("/search"),
              {},
              [this](const RoutePage &) {
                  return new UnifiedSearchScreen(SearchScope::chats, m_source, m_store, &m_clock);
              }},
             {QStringLiteral("/chat"), {}, [](const RoutePage &) { return new QWidget; }}});
        router.setHost(&host);
        host.resize(480, 640);
        host.show();
        router.go(QStringLiteral("/search"));
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        auto *screen = qobject_cast<UnifiedSearchScreen *>(router.currentPage());
        QVERIFY(screen);
        QTest::keyClicks(screen->queryField(), QStringLiteral("ab"));
        m_clock.advance(250);
        m_source->answerChats(chats(30));
        QScrollBar *bar = screen->list()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // The middle differs from both ends, so a list that was reset to the top or pushed to the
        // bottom on return cannot pass. The value is read back from the bar and compared later.
        bar->setValue(bar->maximum() / 2);
        const int position = bar->value();
        QVERIFY(position > 0);
        // Kept to show after the return that the content widget was never swapped for a rebuilt
        // one, even though saving the query changes the recent searches in between.
        QWidget *content = screen->list()->widget();
        // A row in view at that position.
        SearchResultRow *row = nullptr;
        for (auto *r : content->findChildren<SearchResultRow *>()) {
            // Puts the row into viewport coordinates, where the scroll offset is already applied.
            // Only a row that lies fully inside is taken, because the click goes to its centre and
            // must hit a visible spot without scrolling first. The first match is kept.
            const QRect inView(r->mapTo(screen->list()->viewport(), QPoint(0, 0)), r->size());
            if (!row && screen->list()->viewport()->rect().contains(inView))
                row = r;
        }
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton);
        QTRY_COMPARE(router.screenPath(), QStringLiteral("/chat"));
        QTRY_COMPARE(m_store->stored, QStringList{"ab"});
        QCOMPARE(screen->controller()->recent(), QStringList{"ab"});

        router.pop();
        QCOMPARE(router.currentPage(), screen);
        // Gives pending events and layout a moment to run, so that a late rebuild or scroll would
        // show up in the checks below.
        QTest::qWait(20);
        QCOMPARE(screen->list()->widget(), content);
        QCOMPARE(bar->value(), position);
        QCOMPARE(rowKeys(screen).size(), 30);
        router.resetForTest();
    }

    void escapeCloses()
    {
        ZelRouter &router = ZelRouter::instance();
        router.resetForTest();
        QStackedWidget host;
        router.setRoutes(
            {{QStringLiteral("/home"), {}, [](const RoutePage &) { return new QWidget; }},
             {QStringLiteral("/search"), {}, [this](const RoutePage &) {
                  return new UnifiedSearchScreen(SearchScope::all, m_source, m_store, &m_clock);
              }}});
        router.setHost(&host);
        host.resize(480, 640);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        router.go(QStringLiteral("/home"));
        // Pushed on top of "/home", so there is a page to return to. In chatRowOpensTheChatOnTop()
        // the search is the only page and the same key leaves it open.
        router.push(QStringLiteral("/search"));
        auto *screen = qobject_cast<UnifiedSearchScreen *>(router.currentPage());
        QVERIFY(screen);
        QTRY_VERIFY(screen->queryField()->hasFocus());
        QTest::keyClick(screen->queryField(), Qt::Key_Escape);
        QCOMPARE(router.screenPath(), QStringLiteral("/home"));
        router.resetForTest();
    }

    void closingRemembers_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("remembered");
        // Only a search that ended with results is worth remembering. One still loading, one that
        // failed and one that found nothing all leave the store empty.
        QTest::newRow("found") << "found" << true;
        QTest::newRow("loading") << "loading" << false;
        QTest::newRow("error") << "error" << false;
        QTest::newRow("nothing") << "nothing" << false;
    }
    void closingRemembers()
    {
        QFETCH(QString, ending);
        QFETCH(bool, remembered);
        open(SearchScope::people);
        type(QStringLiteral("ann"));
        // "loading" has no branch: its request stays unanswered until after the window is closed.
        if (ending == QLatin1String("found"))
            m_source->answerPeople(QList<ZelUser>{user(1, "Anna")});
        else if (ending == QLatin1String("error"))
            m_source->answerPeople(std::nullopt);
        else if (ending == QLatin1String("nothing"))
            m_source->answerPeople(QList<ZelUser>{});
        if (ending == QLatin1String("error")) {
            QVERIFY(byKey(QStringLiteral("search-retry")));
            // The failure shows a retry button and is reported once, not once for each redraw.
            QVERIFY(captured(m_events, "ui_error_state").size() == 1);
        }
        // Destroying the window destroys the screen, and the query has to be in the store by the
        // time this returns, as the next line checks without waiting.
        m_window.reset();
        QCOMPARE(m_store->stored, remembered ? QStringList{"ann"} : QStringList{});
        if (ending == QLatin1String("loading"))
            m_source->answerPeople(QList<ZelUser>{user(1, "Anna")}); // ends without a trace
    }

    void recentSearches()
    {
        // Filled before open(), since the screen reads the stored searches when it starts. The
        // newest comes first.
        m_store->stored = {"foo", "bar"};
        open(SearchScope::all);
        QTRY_VERIFY(byKey<QWidget>(QStringLiteral("search-recent-bar")));
        // Each recent search leads with the history icon.
        for (const char *entry : {"search-recent-foo", "search-recent-bar"}) {
            auto *row = byKey<KitListRow>(QLatin1String(entry));
            QVERIFY(row);
            auto *badge = qobject_cast<KitIconBadge *>(row->leadingWidget());
            QVERIFY(badge);
            QCOMPARE(badge->icon()->assetPath(), zelIconPath("general__history.svg"));
        }
        QTest::mouseClick(byKey<QWidget>(QStringLiteral("search-recent-bar")), Qt::LeftButton);
        QCOMPARE(m_screen->queryField()->text(), QStringLiteral("bar"));
        // The cursor goes behind the last of the three letters, so typing continues the query. The
        // entry also moves to the front at once: foo, bar becomes bar, foo.
        QCOMPARE(m_screen->queryField()->cursorPosition(), 3);
        QCOMPARE(m_store->stored, (QStringList{"bar", "foo"}));
        m_clock.advance(250);
        // The first call of all: opening the screen sent nothing, and picking a recent search
        // waits for the debounce just like typed text.
        QCOMPARE(m_source->calls.first().query, QStringLiteral("bar"));
        // An empty field brings the recent searches back, now in their new order, so their remove
        // and clear buttons can be clicked. Once none are left, the intro takes their place.
        m_screen->queryField()->clear();
        auto *remove = byKey<QWidget>(QStringLiteral("search-recent-remove-foo"));
        QVERIFY(remove);
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(m_store->stored, QStringList{"bar"});
        QTest::mouseClick(byKey(QStringLiteral("search-recent-clear")), Qt::LeftButton);
        QVERIFY(m_store->stored.isEmpty());
        QVERIFY(byKey<QWidget>(QStringLiteral("search-intro")));
    }

    void rowTexts()
    {
        open(SearchScope::all);
        type(QStringLiteral("ab"));
        // Ten characters over the limit: the subtitle keeps the first 120 and adds three dots, 123
        // in all.
        const QString longText = QString(130, u'x');
        auto withDescription = actor("e1", "Abc long");
        withDescription->description = longText;
        auto plain = actor("e2", "Abc plain");
        m_source->answerChats(
            FakeSource::Actors{actor("c1", "Abc", "group"), actor("c2", "Abd", "p2p")});
        m_source->answerEvents(FakeSource::Actors{withDescription, plain});
        ZelUser mailed = user(7, "Abby", "abby@example.test");
        // The person's subtitle is looked for among the logins, so an email login is added to this
        // user. The second person gets none and must end up with an empty subtitle.
        ZelUserLogin mail;
        mail.login = QStringLiteral("abby@example.test");
        mail.type = ZelUserLoginType::email;
        mailed.logins.append(mail);
        m_source->answerPeople(QList<ZelUser>{mailed, user(8, "Abe")});
        const auto row = [this](const char *key) {
            return byKey<SearchResultRow>(QString::fromLatin1(key));
        };
        QVERIFY(row("search-event-e1"));
        QCOMPARE(row("search-event-e1")->subtitle(), longText.left(120) + QStringLiteral("..."));
        // Without a description the subtitle falls back to the kind of result; for chats it is
        // chosen by type, group or p2p.
        QCOMPARE(row("search-event-e2")->subtitle(), QStringLiteral("Event"));
        QCOMPARE(row("search-chat-c1")->subtitle(), QStringLiteral("Group chat"));
        QCOMPARE(row("search-chat-c2")->subtitle(), QStringLiteral("Direct message"));
        QCOMPARE(row("search-person-7")->subtitle(), QStringLiteral("abby@example.test"));
        QVERIFY(row("search-person-8")->subtitle().isEmpty());
        // A row without a subtitle keeps the full height and does not shrink to its title.
        QVERIFY(row("search-person-8")->height() >= 60);
        // The highlight: the query's characters bold at the start of the title.
        const auto formats = row("search-event-e1")->titleFormats();
        QVERIFY(!formats.isEmpty());
        // The typed "ab" matches the "Ab" of "Abc long" regardless of case: start 0, length 2.
        QCOMPARE(formats.first().start, 0);
        QCOMPARE(formats.first().length, 2);
        QCOMPARE(formats.first().format.fontWeight(), 700);
        // The picture is for looking at by eye. The test asks only that it can be written, and
        // each run overwrites the one before.
        QImage shot = m_window->grab().toImage();
        QVERIFY(shot.save(QDir::temp().filePath(QStringLiteral("search_screen_rows.png"))));
    }

    // On a wide window the body keeps to 640 pixels in the middle; the event
    // badge and the person's initials (under the picture) fill the 40-pixel
    // slot at the row's start, centred on the row's height.
    void wideWindowAndLeadingSlots()
    {
        open(SearchScope::all, 1200);
        type(QStringLiteral("ab"));
        m_source->answerChats(FakeSource::Actors{});
        m_source->answerEvents(FakeSource::Actors{actor("e1", "Abc review")});
        m_source->answerPeople(QList<ZelUser>{user(7, "Abby Stone")});
        auto *event = byKey<SearchResultRow>(QStringLiteral("search-event-e1"));
        auto *person = byKey<SearchResultRow>(QStringLiteral("search-person-7"));
        QVERIFY(event && person);
        QTRY_VERIFY(event->width() > 0 && person->width() > 0);

        // The field sits inside nested widgets, so its position is mapped to the screen before it
        // is measured. The 640-pixel body in 1200 leaves 280 on each side, so the field must lie
        // between 280 and 920.
        const QRect field(m_screen->queryField()->mapTo(m_screen, QPoint(0, 0)),
                          m_screen->queryField()->size());
        QVERIFY2(field.left() >= (1200 - 640) / 2, qPrintable(QString::number(field.left())));
        QVERIFY2(field.right() <= 1200 - (1200 - 640) / 2,
                 qPrintable(QString::number(field.right())));
        QVERIFY(event->width() <= 640);

        auto *badge = event->findChild<KitIconBadge *>();
        QVERIFY(badge);
        // 16 pixels in from the row's left edge, and centred vertically: in a row 60 high, for
        // example, y is (60 - 40) / 2 = 10.
        QCOMPARE(badge->geometry(), QRect(16, (event->height() - 40) / 2, 40, 40));

        auto *initials =
            person->findChild<ZelAvatarText *>(QStringLiteral("search-person-initials"));
        QVERIFY(initials);
        QCOMPARE(initials->geometry(), QRect(16, (person->height() - 40) / 2, 40, 40));
        auto *picture = initials->findChild<ZelAvatar *>();
        QVERIFY(picture);
        // The picture is a child of the initials and starts at their corner, so once loaded it
        // covers them instead of sitting beside them.
        QCOMPARE(picture->pos(), QPoint(0, 0));
        QImage shot = m_window->grab().toImage();
        QVERIFY(shot.save(QDir::temp().filePath(QStringLiteral("search_screen_wide.png"))));
    }
};

// Supplies main() and runs the private slots as tests. The moc file has to be included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TstSearchScreen)
#include "tst_search_screen.moc"
