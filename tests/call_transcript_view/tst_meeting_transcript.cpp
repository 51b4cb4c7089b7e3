// The meeting transcript panel and its sheet, offscreen: session reuse,
// following new lines, speaker chips, search, line grouping, copy, notes,
// empty states and line actions. Sessions page a scripted history.
#include "screens/meeting/transcript/meeting_transcript.h"
#include "screens/meeting/transcript/transcript_line.h"
#include "screens/meeting/transcript/transcript_list.h"
#include "screens/meeting/transcript/transcript_sheet.h"

#include "core/analytics/zel_analytics.h"
#include "fake_analytics_client.h"
#include "fake_room.h"
#include "screens/meeting/call_resizable_sheet.h"
#include "theme/zel_theme_context.h"
#include "utils/app_toast.h"
#include "utils/detached.h"
#include "utils/shared_result.h"
#include "widgets/zel_modal_sheet.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleHints>
#include <QtTest>

#include <stdexcept>

using namespace zel;

namespace {

// Drives MeetingTranscript and its sheet without a server. A History object plays the stored
// lines, a FakeRoom the live captions and a ManualClock the time, while static hooks on the panel
// decide which session it gets. A test usually fills the history, builds a panel, waits for
// historyLoaded() and then compares what the panel shows with the store behind it. Analytics,
// toasts and the clipboard show the side effects. Hooks and history are shared by the tests, so
// init() resets the data and a test that swaps a hook has to put it back.
const QString kWs = QStringLiteral("ws-acme");
const QString kActor = QStringLiteral("acme-p2p-1-2");
const QString kOther = QStringLiteral("acme-event-kickoff");
// The user the panels are opened for. Lines with this id count as the user's own.
constexpr qint64 kMe = 1;
// 2026-01-01 15:07:00 UTC.
constexpr qint64 kBase = 1767280020;

// One stored line. The time is in whole seconds since the epoch, as kBase is, not in milliseconds.
ZelTranscription stored(const QString &rid, qint64 user, const QString &nick, qint64 at,
                        const QString &text)
{
    ZelTranscription t;
    t.reactionId = rid;
    t.userId = user;
    t.saId = 0;
    t.timestamp = at;
    t.text = text;
    t.userNick = nick;
    return t;
}

// A history of scripted pages; fails while `failing`.
struct History
{
    QList<ZelTranscription> lines;
    bool failing = false;
    // Counts requests for pages, including those still waiting and those that fail.
    int asked = 0;
    // While set, pages wait for it.
    std::optional<SharedResult<bool>> gate;
    // The lambda refers to this History by address, so the object must outlive the sessions using
    // it. The captures of a coroutine lambda live in the lambda and not in the coroutine frame, so
    // the loader itself must also outlive a page that is waiting.
    CallTranscriptSession::PageLoader loader()
    {
        return [this](qint64 offset) -> QCoro::Task<QList<ZelTranscription>> {
            ++asked;
            if (gate) {
                // A copy of its own, because a test may reset the gate while the page is still
                // waiting on it.
                const SharedResult<bool> wait = *gate;
                co_await wait;
            }
            // Checked after the wait, so what counts is the flag at the moment the gate opens, not
            // at the time of the request.
            if (failing)
                throw std::runtime_error("history down");
            // The offset counts lines, not pages. At or past the end mid() gives an empty list, so
            // an empty history simply returns an empty first page.
            co_return lines.mid(offset, CallTranscriptSession::pageSize);
        };
    }
};

// The directory for the saved pictures: the environment variable if set, otherwise zel-shots under
// the temporary directory. It is created when it does not exist.
QString screenshotDir()
{
    const QString dir = qEnvironmentVariable("ZEL_SCREENSHOT_DIR",
                                             QDir::temp().filePath(QStringLiteral("zel-shots")));
    QDir().mkpath(dir);
    return dir;
}

} // namespace

class TstMeetingTranscript : public QObject
{
    Q_OBJECT

    QStringList m_analytics;
    QStringList m_toasts;
    // Shared by the sessions and the panels. It moves only through advance(), so timeouts in a
    // test do not depend on real time.
    ManualClock m_clock;
    EventsController m_events;
    History m_history;
    // How many times a panel asked the openSession hook for a session of its own.
    int m_opened = 0;
    // Plays the session of the running call and is what the runningSession hook hands out. Members
    // are destroyed in reverse order, so it goes before the clock, the events and the history it
    // was made with.
    std::shared_ptr<CallTranscriptSession> m_running;

    // Sessions made here share one history, so two actors see the same stored lines. The tests
    // tell the sessions apart by address and actor id.
    std::shared_ptr<CallTranscriptSession> makeSession(const QString &actor)
    {
        return std::make_shared<CallTranscriptSession>(kWs, actor, m_history.loader(), m_clock,
                                                       m_events);
    }

    // Builds and shows a panel without a parent, so the returned pointer is its sole owner and the
    // end of a scope closes it. A null room stands for no running call, and an empty callback
    // leaves out the matching control, as menuAndCloseButton() checks.
    std::unique_ptr<MeetingTranscript> panel(Room *room, const QString &actor = kActor,
                                             std::function<void()> onClose = {},
                                             std::function<void()> onAiAsked = {})
    {
        auto p = std::make_unique<MeetingTranscript>(kWs, actor, room, kMe, std::move(onClose),
                                                     std::move(onAiAsked), nullptr, m_clock);
        p->resize(380, 600);
        p->show();
        return p;
    }

    // The events whose line starts with the given name, without "capture ". Callers then use
    // contains(), which compares whole entries, so an extra property on an event would fail the
    // check.
    QStringList captured(const QString &event) const
    {
        QStringList out;
        for (const QString &line : m_analytics)
            if (line.startsWith(QStringLiteral("capture ") + event))
                out << line.mid(8);
        return out;
    }

    static QStringList texts(const QList<TranscriptEntry> &entries)
    {
        QStringList out;
        for (const TranscriptEntry &e : entries)
            out << e.text;
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before any time is turned into text, because the copied lines show local hours and
        // minutes and the expected ones are in UTC.
        qputenv("TZ", "UTC");
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_analytics));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
        AppToast::setPresenter([this](QWidget *, const QString &message) { m_toasts << message; });
        // Reads m_running at each call, so a test may replace the session and the next panel gets
        // the new one.
        MeetingTranscript::runningSession = [this] { return m_running; };
        MeetingTranscript::openSession = [this](QString, QString actor) {
            ++m_opened;
            return makeSession(actor);
        };
    }

    void init()
    {
        m_analytics.clear();
        m_toasts.clear();
        // Assigning a new value keeps the address, so loaders handed out earlier still point at a
        // valid object. The gate, the failure flag and the counter go back to their defaults with
        // it.
        m_history = History{};
        m_opened = 0;
        m_running = makeSession(kActor);
    }

    void cleanup()
    {
        // The panels do not dispose the running session, so this is done here in place of the call
        // engine.
        if (m_running)
            m_running->dispose();
        m_running.reset();
        // Pending long presses and waits run out.
        m_clock.advance(60000);
        QCoreApplication::processEvents();
    }

    // A panel for the actor of the running call borrows the engine's session. It must neither open
    // another one nor end the borrowed one when it closes.
    void runningCallReusesTheEnginesSession()
    {
        FakeRoom room;
        QCoro::waitFor(room.connect(QStringLiteral("wss://room"), QStringLiteral("t"), {}));
        room.addRemote(QStringLiteral("agent-1"), ParticipantKind::Agent);
        // The room is attached before the panel exists, as the engine would have done, so the
        // caption handler is already registered.
        m_running->attachRoom(&room);
        {
            auto p = panel(&room);
            QCOMPARE(p->session(), m_running.get());
            QVERIFY(!p->ownsSession());
            QCOMPARE(m_opened, 0);
            QVERIFY(p->isLive());
            QVERIFY(p->noteField());
            // One caption handler: the room takes no second one.
            QVERIFY_THROWS_EXCEPTION(
                RoomError,
                room.registerTextStreamHandler(CallTranscriptSession::captionTopic,
                                               [](const TextStreamInfo &, const QString &) {}));
            // The agent is the sender, but zel.user_id names user 2 as the speaker of the caption.
            room.sendText({QStringLiteral("S1"),
                           CallTranscriptSession::captionTopic,
                           QStringLiteral("agent-1"),
                           {{QStringLiteral("lk.segment_id"), QStringLiteral("a")},
                            {QStringLiteral("lk.transcription_final"), QStringLiteral("true")},
                            {QStringLiteral("zel.user_id"), QStringLiteral("2")}}},
                          QStringLiteral("hello there"));
            QCOMPARE(texts(p->visibleEntries()), QStringList{QStringLiteral("hello there")});
        }
        // Closing the panel leaves the engine's session alive and listening.
        QVERIFY(!m_running->disposed());
        QCOMPARE(m_running->room(), &room);
        // This caption comes without the final mark and after the panel is gone. It still reaches
        // the store and makes the second entry next to "hello there".
        room.sendText({QStringLiteral("S2"),
                       CallTranscriptSession::captionTopic,
                       QStringLiteral("agent-1"),
                       {{QStringLiteral("lk.segment_id"), QStringLiteral("b")},
                        {QStringLiteral("zel.user_id"), QStringLiteral("2")}}},
                      QStringLiteral("still here"));
        QCOMPARE(m_running->store().size(), 2);
    }

    // The running session belongs to kActor, so a panel for kOther cannot borrow it and asks the
    // openSession hook.
    void anotherActorOpensAndDisposesItsOwnSession()
    {
        m_history.lines = {stored(QStringLiteral("r1"), 2, QStringLiteral("Bruno"), kBase,
                                  QStringLiteral("Stored before"))};
        {
            auto p = panel(nullptr, kOther);
            QCOMPARE(m_opened, 1);
            QVERIFY(p->ownsSession());
            QVERIFY(p->session() != m_running.get());
            QCOMPARE(p->session()->actorId(), kOther);
            QVERIFY(!p->session()->room()); // stored history only, no captions
            QVERIFY(!p->isLive());
            QVERIFY(!p->noteField());
            QTRY_VERIFY(p->session()->historyLoaded());
            QCOMPARE(texts(p->visibleEntries()), QStringList{QStringLiteral("Stored before")});
            QCOMPARE(p->statusLabel()->text(), QStringLiteral("1 line"));
            QVERIFY(!p->session()->disposed());
        }
        // Closing the other panel must not touch the running call's session.
        QVERIFY(!m_running->disposed());
    }

    void ownSessionIsDisposedWithThePanel()
    {
        // Keeps the session alive past the panel, so that disposed() can still be asked once the
        // panel is gone.
        std::shared_ptr<CallTranscriptSession> kept;
        MeetingTranscript::openSession = [this, &kept](QString, QString actor) {
            ++m_opened;
            kept = makeSession(actor);
            return kept;
        };
        {
            auto p = panel(nullptr, kOther);
            QVERIFY(kept && !kept->disposed());
        }
        QVERIFY(kept->disposed());
        // The hook above refers to the local kept, so the usual one must be back before this test
        // returns.
        MeetingTranscript::openSession = [this](QString, QString actor) {
            ++m_opened;
            return makeSession(actor);
        };
    }

    void newLinesWhileScrolledUpAreCounted()
    {
        // Forty lines from two speakers in turn, 200 s apart. Both the change of speaker and the
        // gap give each row its own header, which makes the list far taller than the panel of 600
        // pixels.
        for (int i = 0; i < 40; ++i)
            m_history.lines << stored(QStringLiteral("r%1").arg(i), 2 + i % 2,
                                      i % 2 ? QStringLiteral("Cleo") : QStringLiteral("Bruno"),
                                      kBase + i * 200, QStringLiteral("Line number %1").arg(i));
        auto p = panel(nullptr);
        QTRY_VERIFY(p->session()->historyLoaded());
        QTRY_VERIFY(p->list()->maximumOffset() > 0);
        QTRY_COMPARE(p->list()->offset(), p->list()->maximumOffset());
        QVERIFY(p->atBottom());
        QCOMPARE(p->seenCount(), 40);
        // The checks after the jump to the end have run.
        QTest::qWait(20);

        // 49 pixels short of the end is already enough to count as scrolled up, so new lines must
        // not pull the list down.
        p->list()->setOffset(p->list()->maximumOffset() - 49);
        QVERIFY(!p->atBottom());
        const int offset = p->list()->offset();
        // Written straight into the store, as new lines of the session would be. The seen count
        // stays at 40 while the store grows to 42, which gives the 2 on the button.
        p->session()->store().addStored({stored(QStringLiteral("n1"), 2, QStringLiteral("Bruno"),
                                                kBase + 9000, QStringLiteral("new one")),
                                         stored(QStringLiteral("n2"), 3, QStringLiteral("Cleo"),
                                                kBase + 9100, QStringLiteral("new two"))});
        QCoreApplication::processEvents();
        QCOMPARE(p->list()->offset(), offset); // the list does not move
        QVERIFY(p->newLinesButton()->isVisible());
        QCOMPARE(p->newLinesButton()->text(), QStringLiteral("2 new lines"));

        // Back at the end the button hides and the lines count as seen.
        p->jumpToLive();
        QVERIFY(captured(QStringLiteral("transcript_action"))
                    .contains(QStringLiteral("transcript_action action=jump_live")));
        QTRY_VERIFY(p->atBottom());
        QVERIFY(!p->newLinesButton()->isVisible());
        // Reaching the end marks the two waiting lines as seen: 40 + 2.
        QCOMPARE(p->seenCount(), 42);

        // At the end, new lines follow.
        p->session()->store().addStored({stored(QStringLiteral("n3"), 2, QStringLiteral("Bruno"),
                                                kBase + 9200, QStringLiteral("new three"))});
        QTRY_COMPARE(p->list()->offset(), p->list()->maximumOffset());
        // The list was at the end, so the third line is followed and seen at once: 42 becomes 43
        // and the button stays hidden.
        QCOMPARE(p->seenCount(), 43);
        QVERIFY(!p->newLinesButton()->isVisible());
    }

    // Three of the four lines contain the word, two of them from Bruno. The number of matches
    // therefore shows whether the speaker filter and the search work together.
    void speakerFilterWithSearchCountsThatSpeaker()
    {
        m_history.lines = {
            stored(QStringLiteral("r1"), 2, QStringLiteral("Bruno"), kBase,
                   QStringLiteral("Budget is fine")),
            stored(QStringLiteral("r2"), 3, QStringLiteral("Cleo"), kBase + 10,
                   QStringLiteral("The BUDGET grows")),
            stored(QStringLiteral("r3"), 2, QStringLiteral("Bruno"), kBase + 20,
                   QStringLiteral("Another budget line")),
            stored(QStringLiteral("r4"), 2, QStringLiteral("Bruno"), kBase + 30,
                   QStringLiteral("Nothing here")),
        };
        auto p = panel(nullptr);
        QTRY_VERIFY(p->session()->historyLoaded());
        const auto chips = p->speakerChips();
        // One chip for Everyone and one for each of the two speakers.
        QCOMPARE(chips.size(), 3);
        QCOMPARE(chips[0]->label(), QStringLiteral("Everyone"));
        QVERIFY(chips[0]->isSelected());
        QCOMPARE(chips[1]->label(), QStringLiteral("Bruno"));
        chips[1]->choose();
        QCOMPARE(p->speakerFilter(), std::optional<qint64>(2));
        // The chips are asked for again, so the check does not rely on the old widgets outliving
        // the choice.
        QVERIFY(p->speakerChips()[1]->isSelected());
        QVERIFY(captured(QStringLiteral("transcript_action"))
                    .contains(QStringLiteral("transcript_action action=filter")));

        p->startSearch();
        QVERIFY(p->isSearching());
        // The blanks around the text are dropped and case is ignored, so "  budget " finds both
        // "Budget" and "budget".
        p->setSearchText(QStringLiteral("  budget "));
        QCOMPARE(texts(p->visibleEntries()), (QStringList{QStringLiteral("Budget is fine"),
                                                          QStringLiteral("Another budget line")}));
        QCOMPARE(p->searchSuffix()->text(), QStringLiteral("2 matches"));
        // The matches are bright in the rows.
        TranscriptLine *first = p->list()->lineFor(QStringLiteral("r1"));
        QVERIFY(first);
        QVERIFY(first->runs().constFirst().match);
        // "Budget" opens the line, so the very first run is the match and has its 6 characters.
        QCOMPARE(first->runs().constFirst().length, 6);

        p->submitSearch();
        // Tracked when the search is submitted, with the number of matches left by the filter: 2
        // falls in the bucket 2-5.
        QVERIFY(captured(QStringLiteral("transcript_search"))
                    .contains(QStringLiteral("transcript_search results_bucket=2-5")));

        p->speakerChips()[0]->choose();
        QVERIFY(captured(QStringLiteral("transcript_action"))
                    .contains(QStringLiteral("transcript_action action=filter_all")));
        // Going back to everyone keeps the search, so Cleo's "The BUDGET grows" joins Bruno's two
        // lines.
        QCOMPARE(p->visibleEntries().size(), 3);
        QCOMPARE(p->searchSuffix()->text(), QStringLiteral("3 matches"));

        p->closeSearch();
        QVERIFY(!p->isSearching());
        // Closing the search drops its text too, and the line without the word is shown again.
        QCOMPARE(p->visibleEntries().size(), 4);
    }

    // The transcript has a line but the search finds none. This must not be taken for an empty
    // transcript, so the label appears and emptyState() stays null.
    void searchWithoutMatches()
    {
        m_history.lines = {stored(QStringLiteral("r1"), 2, QStringLiteral("Bruno"), kBase,
                                  QStringLiteral("hello"))};
        auto p = panel(nullptr);
        QTRY_VERIFY(p->session()->historyLoaded());
        // One named speaker: no chips.
        QVERIFY(p->speakerChips().isEmpty());
        p->startSearch();
        p->setSearchText(QStringLiteral("zebra"));
        QVERIFY(p->visibleEntries().isEmpty());
        QCOMPARE(p->searchSuffix()->text(), QStringLiteral("No lines match"));
        QVERIFY(p->noMatchesLabel()->isVisible());
        QCOMPARE(p->noMatchesLabel()->text(), QStringLiteral("No lines match"));
        QVERIFY(!p->emptyState());
        p->submitSearch();
        // No match has a bucket of its own, separate from small counts.
        QVERIFY(captured(QStringLiteral("transcript_search"))
                    .contains(QStringLiteral("transcript_search results_bucket=0")));
    }

    // Chips go by user id, not by name. The two lines of user 3 have different names and share one
    // chip, which shows the later "Cleo R.", and the user's own chip gets "(you)".
    void chipsNameTheUser()
    {
        m_history.lines = {
            stored(QStringLiteral("r1"), kMe, QStringLiteral("Alice"), kBase,
                   QStringLiteral("mine")),
            stored(QStringLiteral("r2"), 3, QStringLiteral("Cleo"), kBase + 5,
                   QStringLiteral("hers")),
            stored(QStringLiteral("r3"), 3, QStringLiteral("Cleo R."), kBase + 9,
                   QStringLiteral("renamed")),
        };
        auto p = panel(nullptr);
        QTRY_VERIFY(p->session()->historyLoaded());
        QStringList labels;
        for (auto *chip : p->speakerChips())
            labels << chip->label();
        QCOMPARE(labels, (QStringList{QStringLiteral("Everyone"), QStringLiteral("Alice (you)"),
                                      QStringLiteral("Cleo R.")}));
    }

    // The line at 119 s follows the first closely enough to share its header. The one at 239 s
    // comes exactly 120 s after the second and starts a new one. The comment follows 11 s later
    // from the same user, but typed after spoken also starts a new one.
    void linesShareAHeaderWithin120Seconds()
    {
        auto p = panel(nullptr);
        CallTranscriptStore &store = p->session()->store();
        store.addStored(
            {stored(QStringLiteral("a"), 2, QStringLiteral("Bruno"), kBase, QStringLiteral("one")),
             stored(QStringLiteral("b"), 2, QStringLiteral("Bruno"), kBase + 119,
                    QStringLiteral("two")),
             stored(QStringLiteral("c"), 2, QStringLiteral("Bruno"), kBase + 239,
                    QStringLiteral("three"))});
        store.addComment(QDateTime::fromSecsSinceEpoch(kBase + 250), QStringLiteral("chat-1"), 0,
                         QStringLiteral("Bruno"), QStringLiteral("typed"), 2);
        QCOMPARE(p->list()->rowCount(), 4);
        QList<bool> headers;
        for (int i = 0; i < 4; ++i)
            headers << p->list()->rowHeader(i);
        QCOMPARE(headers, (QList<bool>{true, false, true, true}));
        TranscriptLine *chat = p->list()->lineFor(p->list()->rowAt(3).id);
        QVERIFY(chat);
        QVERIFY(chat->showsChatPill());
        QVERIFY(!p->list()->lineFor(QStringLiteral("a"))->showsChatPill());
        QCOMPARE(p->list()->lineFor(QStringLiteral("a"))->timeText().isEmpty(), false);
        // Rows under a shared header leave out the avatar, so b has none while a, which opens the
        // group, has one.
        QVERIFY(!p->list()->lineFor(QStringLiteral("b"))->avatar());
        QVERIFY(p->list()->lineFor(QStringLiteral("a"))->avatar());
    }

    void headerRule_data()
    {
        QTest::addColumn<qint64>("prevUser");
        QTest::addColumn<bool>("prevComment");
        QTest::addColumn<qint64>("gapMs");
        QTest::addColumn<bool>("comment");
        QTest::addColumn<bool>("header");
        // The limit lies between 119999 and 120000 ms: the gap is compared in milliseconds, and
        // exactly 120 s already counts as too long.
        QTest::newRow("same, 119 s") << qint64(2) << false << qint64(119999) << false << false;
        QTest::newRow("same, 120 s") << qint64(2) << false << qint64(120000) << false << true;
        QTest::newRow("other user") << qint64(3) << false << qint64(1000) << false << true;
        QTest::newRow("chat after spoken") << qint64(2) << false << qint64(1000) << true << true;
        // A typed line under another typed line of the same user shares its header. Only the
        // change between spoken and typed splits them.
        QTest::newRow("chat after chat") << qint64(2) << true << qint64(1000) << true << false;
    }
    void headerRule()
    {
        QFETCH(qint64, prevUser);
        QFETCH(bool, prevComment);
        QFETCH(qint64, gapMs);
        QFETCH(bool, comment);
        QFETCH(bool, header);
        const QDateTime t0 = QDateTime::fromSecsSinceEpoch(kBase);
        // The two entries have different names, P and N, even where the user id is the same. A row
        // that expects no header thus shows that the id decides and not the name.
        const auto prev = TranscriptEntry::make(QStringLiteral("p"), prevUser, 0,
                                                QStringLiteral("P"), QStringLiteral("x"), t0, false,
                                                std::nullopt, std::nullopt, 1, prevComment);
        const auto next = TranscriptEntry::make(QStringLiteral("n"), 2, 0, QStringLiteral("N"),
                                                QStringLiteral("y"), t0.addMSecs(gapMs), false,
                                                std::nullopt, std::nullopt, 1, comment);
        QCOMPARE(transcriptHeaderShown(next, &prev), header);
        // The first row has no line before it and gets a header whatever the entry holds.
        QVERIFY(transcriptHeaderShown(next, nullptr));
    }

    // Each expected run is written as start, length, settled and match, with 1 for true, and the
    // runs are joined by blanks. Together they must cover the text without gaps.
    void spans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("stable");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("runs"); // start:length:settled:match, ...
        QTest::newRow("settled") << "hello" << 5 << ""
                                 << "0:5:1:0";
        // The first 6 characters, "hello " with its blank, are settled. The 3 of "you" may still
        // change and form a run of their own.
        QTest::newRow("pending tail") << "hello you" << 6 << ""
                                      << "0:6:1:0 6:3:0:0";
        // The match covers the characters 2 and 3 and so ends just where the settled part ends, at
        // 4. That gives three runs: "ab" plain, "ca" as a settled match and "bc" pending.
        QTest::newRow("match across the border") << "abcabc" << 4 << "ca"
                                                 << "0:2:1:0 2:2:1:1 4:2:0:0";
        // The search goes on after a match, not inside it, so "aa" is found at 0 and 2 but not at
        // 1. The two matches touch and look alike, so they come out as one run of 4.
        QTest::newRow("no overlaps") << "aaaa" << 4 << "aa"
                                     << "0:4:1:1";
        // A settled length of 9 is cut to the 2 characters there are, so no run reaches past the
        // text.
        QTest::newRow("stable past the end") << "ab" << 9 << ""
                                             << "0:2:1:0";
    }
    void spans()
    {
        QFETCH(QString, text);
        QFETCH(int, stable);
        QFETCH(QString, search);
        QFETCH(QString, runs);
        QStringList got;
        for (const TranscriptRun &r : transcriptSpans(text, stable, search))
            got << QStringLiteral("%1:%2:%3:%4")
                       .arg(r.start)
                       .arg(r.length)
                       .arg(int(r.settled))
                       .arg(int(r.match));
        QCOMPARE(got.join(u' '), runs);
    }

    void copyAllIncludesThePartialLine()
    {
        FakeRoom room;
        auto p = panel(&room);
        CallTranscriptStore &store = p->session()->store();
        store.addStored({stored(QStringLiteral("r1"), 2, QStringLiteral("Bruno"), kBase,
                                QStringLiteral("We ship on Friday."))});
        // Six hours after the first line, hence 21:07 after 15:07 in the copied text.
        store.addComment(QDateTime::fromSecsSinceEpoch(kBase + 3600 * 6), QStringLiteral("c1"), 0,
                         QStringLiteral("Cleo"), QStringLiteral("Sounds good"), 3);
        // The false marks the caption as not final. It is copied like the others but left out of
        // the line count in the status.
        store.applyCaption(CaptionSegment{QStringLiteral("s9"), QStringLiteral("and then we"),
                                          false, 2, QStringLiteral("Bruno")});
        m_clock.advance(0);
        p->copyAll();
        const QString copied = QGuiApplication::clipboard()->text();
        const QStringList lines = copied.split(u'\n');
        QCOMPARE(lines.size(), 4); // three lines, each ending with a line feed
        QCOMPARE(lines[0], QStringLiteral("[15:07] Bruno: We ship on Friday."));
        QCOMPARE(lines[1], QStringLiteral("[21:07] Cleo: Sounds good"));
        // The time of this line is left open because the caption carries none, so only the part
        // after it is compared.
        QVERIFY2(lines[2].endsWith(QStringLiteral("] Bruno: and then we")), qPrintable(lines[2]));
        QVERIFY(captured(QStringLiteral("transcript_action"))
                    .contains(QStringLiteral("transcript_action action=copy_all")));
        QCOMPARE(m_toasts, QStringList{QStringLiteral("Copied")});
        // The live status counts settled lines, comments included.
        QCOMPARE(p->statusLabel()->text(), QStringLiteral("Live · 2 lines"));
        // A caption line that has not been stored is found under "seg:" plus its segment id, where
        // a stored one uses its reaction id.
        QVERIFY(p->list()->lineFor(QStringLiteral("seg:s9")) &&
                p->list()->lineFor(QStringLiteral("seg:s9"))->showsTyping());
    }

    // Sends the same note twice, first with a failing hook and then with a working one. The text
    // may be cleared only after the note is saved, or the user would lose it.
    void noteFailureKeepsTheText()
    {
        FakeRoom room;
        QStringList saved;
        bool fail = true;
        // Stands in for the server call. It refers to two locals of this test, so it is cleared at
        // the end, before they go out of scope.
        MeetingTranscript::saveNote = [&saved, &fail](QString actor,
                                                      QString text) -> QCoro::Task<> {
            if (fail)
                throw std::runtime_error("server down");
            saved << actor + u'|' + text;
            co_return;
        };
        auto p = panel(&room);
        QVERIFY(!p->sendButton()->isEnabled());
        p->noteField()->setText(QStringLiteral("   "));
        // The button goes by the trimmed text: three blanks do not enable it.
        QVERIFY(!p->sendButton()->isEnabled());
        p->noteField()->setText(QStringLiteral("  Follow up on pricing  "));
        QVERIFY(p->sendButton()->isEnabled());
        p->sendButton()->click();
        QTRY_VERIFY(!p->isSending());
        QCOMPARE(m_toasts, QStringList{QStringLiteral("The note was not saved")});
        // The field keeps the text as typed, blanks included, and not the trimmed form that was
        // sent.
        QCOMPARE(p->noteField()->text(), QStringLiteral("  Follow up on pricing  "));

        fail = false;
        // Return sends the text that stayed in the field, so a retry needs no typing. The hook
        // gets it trimmed, together with the actor.
        QTest::keyClick(p->noteField(), Qt::Key_Return);
        QTRY_VERIFY(p->noteField()->text().isEmpty());
        QCOMPARE(saved, QStringList{kActor + QStringLiteral("|Follow up on pricing")});
        QVERIFY(captured(QStringLiteral("transcript_action"))
                    .contains(QStringLiteral("transcript_action action=note")));
        MeetingTranscript::saveNote = {};
    }

    // An empty panel has four faces: a spinner while loading, waiting during a call, no call
    // without a room, and failed with a retry button. The three blocks reach them one after
    // another.
    void emptyStates()
    {
        {
            FakeRoom room;
            SharedResult<bool> gate;
            // Set before the panel is made, so its first page already waits. The history and this
            // test share the result through their copies.
            m_history.gate = gate;
            auto p = panel(&room);
            // The history is still loading.
            QVERIFY(p->showsSpinner());
            QVERIFY(!p->emptyState());
            // Taken away before the result is set, so later pages do not wait. The page under way
            // has its own copy and is released by setValue().
            m_history.gate.reset();
            gate.setValue(true);
            QTRY_VERIFY(p->emptyState());
            QCOMPARE(p->emptyState()->kind(), TranscriptEmptyKind::waiting);
            QCOMPARE(p->emptyState()->titleLabel()->text(), QStringLiteral("Nothing said yet"));
            QVERIFY(!p->emptyState()->retryButton());
            QCOMPARE(p->statusLabel()->text(), QStringLiteral("Live"));
        }
        {
            auto p = panel(nullptr);
            QTRY_VERIFY(p->emptyState());
            // The same empty history as above, but without a room nothing more can arrive, so the
            // text differs.
            QCOMPARE(p->emptyState()->kind(), TranscriptEmptyKind::noCall);
            QCOMPARE(p->emptyState()->titleLabel()->text(), QStringLiteral("No call is running"));
            QCOMPARE(p->statusLabel()->text(), QStringLiteral("0 lines"));
        }
        {
            m_history.failing = true;
            // The session used so far has already loaded its empty history. A new one has to ask
            // the loader and meets the failure.
            m_running = makeSession(kActor);
            auto p = panel(nullptr);
            QTRY_VERIFY(p->emptyState());
            QCOMPARE(p->emptyState()->kind(), TranscriptEmptyKind::failed);
            QCOMPARE(p->emptyState()->titleLabel()->text(),
                     QStringLiteral("Could not load the transcript"));
            QPushButton *retry = p->emptyState()->retryButton();
            QVERIFY(retry);
            QCOMPARE(retry->text(), QStringLiteral("Try again"));
            m_history.failing = false;
            m_history.lines = {stored(QStringLiteral("r1"), 2, QStringLiteral("Bruno"), kBase,
                                      QStringLiteral("back again"))};
            // Taken before the click, so the later comparison shows that the retry asked the
            // loader again.
            const int asked = m_history.asked;
            retry->click();
            QVERIFY(
                captured(QStringLiteral("ui_error_state"))
                    .contains(QStringLiteral("ui_error_state surface=transcript,action=retry")));
            QTRY_COMPARE(texts(p->visibleEntries()), QStringList{QStringLiteral("back again")});
            QVERIFY(m_history.asked > asked);
            QVERIFY(!p->emptyState());
        }
    }

    void lineActionsCopyAndTrack()
    {
        m_history.lines = {stored(QStringLiteral("r1"), 2, QStringLiteral("Bruno"), kBase,
                                  QStringLiteral("hello"))};
        auto p = panel(nullptr);
        QTRY_VERIFY(p->list()->lineFor(QStringLiteral("r1")));
        TranscriptLine *line = p->list()->lineFor(QStringLiteral("r1"));
        // A press held for the long-press time opens the sheet.
        QTest::mousePress(line, Qt::LeftButton, {}, QPoint(60, 20));
        // The press is timed by the manual clock, so moving it by the platform's hold time opens
        // the sheet without a real wait.
        m_clock.advance(QGuiApplication::styleHints()->mousePressAndHoldInterval());
        const auto sheets = ZelModalSheet::openSheets(p->window());
        QCOMPARE(sheets.size(), 1);
        auto *actions = sheets.constFirst()->content()->findChild<QPushButton *>(
            QStringLiteral("transcriptLineAction_copy"));
        QVERIFY(actions);
        // The sheet opens while the button is still down. The release comes after it and must not
        // close it, since the action is clicked next.
        QTest::mouseRelease(line, Qt::LeftButton, {}, QPoint(60, 20));
        actions->click();
        // A single line is copied with its speaker but without the time that copying the whole
        // transcript puts in front.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Bruno: hello"));
        QVERIFY(captured(QStringLiteral("transcript_action"))
                    .contains(QStringLiteral("transcript_action action=line_copy")));
        QCOMPARE(m_toasts, QStringList{QStringLiteral("Copied")});
        // Choosing an action closes the sheet, though not necessarily within the click, so this is
        // polled.
        QTRY_VERIFY(ZelModalSheet::openSheets(p->window()).isEmpty());
    }

    // Both controls depend on the callbacks: a panel without a close callback has no close button,
    // and "ai" joins the menu only when a handler for it is given.
    void menuAndCloseButton()
    {
        int closed = 0;
        auto p = panel(nullptr, kActor, [&closed] { ++closed; });
        QCOMPARE(p->menuKeys(), (QStringList{QStringLiteral("copy"), QStringLiteral("share")}));
        QVERIFY(p->closeButton());
        p->closeButton()->click();
        QCOMPARE(closed, 1);
        auto withAi = panel(nullptr, kActor, {}, [] {});
        QCOMPARE(withAi->menuKeys(), (QStringList{QStringLiteral("ai"), QStringLiteral("copy"),
                                                  QStringLiteral("share")}));
        QVERIFY(!withAi->closeButton());
    }

    void sidePanelScreenshot()
    {
        m_history.lines = {
            stored(QStringLiteral("r1"), 2, QStringLiteral("Bruno Diaz"), kBase,
                   QStringLiteral("Let's go through the launch plan for Friday.")),
            stored(QStringLiteral("r2"), 2, QStringLiteral("Bruno Diaz"), kBase + 30,
                   QStringLiteral("The budget is approved, design is nearly done.")),
            stored(QStringLiteral("r3"), kMe, QStringLiteral("Alice Moreau"), kBase + 60,
                   QStringLiteral("I will send the press kit tomorrow morning.")),
        };
        // Declared before the host, so it outlives the panel that uses it, as locals are destroyed
        // in reverse order.
        FakeRoom room;
        QWidget host;
        host.resize(404, 640);
        new ZelThemeScope(&host, ZelTheme::light());
        // The host is the parent and deletes the panel, so no smart pointer may own it here.
        auto *p = new MeetingTranscript(
            kWs, kActor, &room, kMe, [] {}, [] {}, &host, m_clock);
        p->setGeometry(12, 12, 380, 616);
        host.show();
        // The comment and the open caption are added after the stored lines are in, so the picture
        // shows the three kinds together.
        QTRY_VERIFY(p->session()->historyLoaded());
        p->session()->store().addComment(QDateTime::fromSecsSinceEpoch(kBase + 90),
                                         QStringLiteral("c1"), 0, QStringLiteral("Cleo"),
                                         QStringLiteral("Can we move the demo to 3 pm?"), 3);
        p->session()->store().applyCaption(CaptionSegment{QStringLiteral("s1"),
                                                          QStringLiteral("Sure, that works for"),
                                                          false, 2, QStringLiteral("Bruno Diaz")});
        QTest::qWait(50);
        // Drawn dark even inside a light window.
        QVERIFY(ZelThemeContext::isDark(p));
        const QString file = QDir(screenshotDir()).filePath(QStringLiteral("transcript_panel.png"));
        QVERIFY(host.grab().save(file));
    }

    // Goes through showTranscriptSheet() as a caller would and follows it from the opened event to
    // the click that closes it.
    void sheetTracksAndHoldsThePanel()
    {
        QWidget screen;
        screen.resize(600, 800);
        screen.show();
        FakeRoom room;
        m_history.lines = {stored(QStringLiteral("r1"), 2, QStringLiteral("Bruno"), kBase,
                                  QStringLiteral("In the sheet"))};
        bool done = false;
        // The lambda captures nothing and takes what it needs as parameters. It is a temporary
        // that is gone after this statement, while the coroutine keeps its parameters in its own
        // frame until the sheet closes.
        detached(
            [](QWidget *screen, Room *room, Clock *clock, bool *done) -> QCoro::Task<> {
                co_await showTranscriptSheet(screen, kWs, kActor, QStringLiteral("captions"), kMe,
                                             {}, room, *clock);
                *done = true;
            }(&screen, &room, &m_clock, &done),
            QStringLiteral("test"));
        // Looked up without waiting, so the sheet has to exist by the time detached() returns.
        auto *sheet = screen.findChild<CallResizableSheet *>();
        QVERIFY(sheet);
        auto *p = sheet->findChild<MeetingTranscript *>();
        QVERIFY(p);
        QVERIFY(p->isLive());
        // The sheet gives its panel no close button. It is closed from outside, here through the
        // barrier.
        QVERIFY(!p->closeButton());
        QVERIFY(ZelThemeContext::isDark(p));
        QVERIFY(captured(QStringLiteral("transcript_opened"))
                    .contains(QStringLiteral("transcript_opened surface=captions")));
        QTRY_COMPARE(texts(p->visibleEntries()), QStringList{QStringLiteral("In the sheet")});
        QTest::qWait(50);
        QVERIFY(screen.grab().save(
            QDir(screenshotDir()).filePath(QStringLiteral("transcript_sheet.png"))));
        // The sheet itself is dark too, over a barrier that closes it.
        QVERIFY(ZelThemeContext::isDark(sheet));
        auto *barrier = screen.findChild<QWidget *>(QStringLiteral("transcriptSheetBarrier"));
        QVERIFY(barrier && barrier->isVisible());
        // The point lies near the top left corner of the barrier, away from the sheet, so the
        // click hits the barrier itself.
        QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(20, 20));
        // The awaited call returns only when the sheet has closed, so done proves that the caller
        // goes on. The barrier may take longer to disappear and is polled separately.
        QTRY_VERIFY(done);
        QTRY_VERIFY(!screen.findChild<QWidget *>(QStringLiteral("transcriptSheetBarrier")));
    }
};

QTEST_MAIN(TstMeetingTranscript)
#include "tst_meeting_transcript.moc"
