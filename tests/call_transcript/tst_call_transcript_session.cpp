// The call transcript session over a scripted room: captions only from the
// room's agent, the captions opt-in, history paging (joined passes, failures,
// disposal) and realtime stored lines.
#include "core/callkit/transcript/call_transcript_session.h"

#include "fake_room.h"
#include "utils/logger.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace zel;
using Json = nlohmann::ordered_json;

namespace {

const QString kActor = QStringLiteral("acme-meeting-1");

ZelTranscription line(int n, qint64 user = 1)
{
    ZelTranscription t;
    t.reactionId = QStringLiteral("r%1").arg(n);
    t.userId = user;
    t.timestamp = 1767225600 + n;
    t.text = QStringLiteral("line %1").arg(n);
    return t;
}

ZelTranscription bareLine(int n)
{
    ZelTranscription t = line(n);
    t.reactionId.clear();
    return t;
}

// A page loader that serves `total` lines and records each offset asked for;
// a page can be held until released, and an offset can fail.
struct Pages
{
    int total = 0;
    bool withReactionIds = true;
    QList<qint64> asked;
    std::optional<qint64> failAt;
    bool hold = false;
    QList<std::function<void()>> held;

    CallTranscriptSession::PageLoader loader()
    {
        return [this](qint64 offset) -> QCoro::Task<QList<ZelTranscription>> {
            asked << offset;
            if (hold) {
                bool released = false;
                held << [&released] { released = true; };
                while (!released) {
                    QTimer timer;
                    timer.setSingleShot(true);
                    timer.start(1);
                    co_await timer;
                }
            }
            if (failAt && *failAt == offset)
                throw std::runtime_error("page refused");
            QList<ZelTranscription> page;
            for (qint64 i = offset; i < qMin<qint64>(total, offset + 100); ++i)
                page << (withReactionIds ? line(int(i)) : bareLine(int(i)));
            co_return page;
        };
    }
    void release()
    {
        const auto all = std::move(held);
        held.clear();
        for (const auto &fn : all)
            fn();
    }
};

EventMsg transcriptionEvent(const QString &actor, const Json &list)
{
    EventMsg event;
    event.type = EventMsgType::sipTranscription;
    event.payload = Json{{"model", {{"id", actor.toStdString()}}}, {"extra", {{"list", list}}}};
    return event;
}

RoomAttributes captionAttributes(const QString &segment, bool final, const QString &user = "5")
{
    return {{QStringLiteral("lk.segment_id"), segment},
            {QStringLiteral("lk.transcription_final"), final ? "true" : "false"},
            {QStringLiteral("zel.user_id"), user},
            {QStringLiteral("zel.speaker_identity"), QStringLiteral("speaker-5")}};
}

} // namespace

class TstCallTranscriptSession : public QObject
{
    Q_OBJECT

    ManualClock m_clock;
    EventsController m_events;

    struct Fixture
    {
        Pages pages;
        FakeRoom room;
        std::unique_ptr<CallTranscriptSession> session;
        Fixture(Clock &clock, EventsController &events)
        {
            session = std::make_unique<CallTranscriptSession>(QStringLiteral("ws-acme"), kActor,
                                                              pages.loader(), clock, events);
        }
    };

    // Parameters, not captures: the coroutine outlives the lambda object.
    static QCoro::Task<> loadAndMark(CallTranscriptSession *session, bool *done)
    {
        co_await session->loadHistory();
        *done = true;
    }

    static void connectRoom(FakeRoom &room)
    {
        QCoro::waitFor(room.connect(QStringLiteral("wss://room"), QStringLiteral("t"), {}));
    }

private Q_SLOTS:
    void captionsOnlyFromTheAgent()
    {
        Fixture f(m_clock, m_events);
        connectRoom(f.room);
        f.room.addRemote(QStringLiteral("agent-1"), ParticipantKind::Agent);
        f.room.addRemote(QStringLiteral("mallory"), ParticipantKind::Standard,
                         {{QStringLiteral("userId"), QStringLiteral("5")}});
        f.session->attachRoom(&f.room);
        QTRY_COMPARE(f.room.localParticipant()->attributes().value(QStringLiteral("zel.captions")),
                     QStringLiteral("1"));

        QStringList logged;
        const int listener = Logger::addListener([&logged](const LogRecord &r) {
            if (r.message.contains(QLatin1String("caption stream dropped")))
                logged << r.message;
        });
        const auto send = [&](const QString &sender, const QString &segment, const QString &text) {
            f.room.sendText({QStringLiteral("ST"), CallTranscriptSession::captionTopic, sender,
                             captionAttributes(segment, false)},
                            text);
        };
        send(QStringLiteral("mallory"), QStringLiteral("x1"), QStringLiteral("I resign"));
        send(QStringLiteral("mallory"), QStringLiteral("x2"), QStringLiteral("I resign today"));
        send(QStringLiteral("nobody"), QStringLiteral("x3"), QStringLiteral("ghost"));
        QVERIFY(f.session->store().isEmpty());
        QCOMPARE(logged.size(), 2); // one line per sender

        send(QStringLiteral("agent-1"), QStringLiteral("s1"), QStringLiteral("hello"));
        QCOMPARE(f.session->store().size(), 1);
        // The speaker's name comes from the participant whose "userId" matches.
        QCOMPARE(f.session->store().entries().constFirst().speaker, QStringLiteral("mallory"));
        Logger::removeListener(listener);
    }

    void optInFailureIsLoggedAndCaptionsStillRead()
    {
        Fixture f(m_clock, m_events);
        connectRoom(f.room);
        f.room.addRemote(QStringLiteral("agent-1"), ParticipantKind::Agent);
        f.room.script(QStringLiteral("setAttributes"), FakeRoom::Mode::Fail);
        QStringList warnings;
        const int listener = Logger::addListener([&warnings](const LogRecord &r) {
            if (r.message.startsWith(QLatin1String("transcript:")))
                warnings << r.message;
        });
        f.session->attachRoom(&f.room);
        QTRY_VERIFY(warnings.contains(QStringLiteral("transcript: captions opt-in failed")));
        f.room.sendText({QStringLiteral("ST"), CallTranscriptSession::captionTopic,
                         QStringLiteral("agent-1"), captionAttributes(QStringLiteral("s1"), true)},
                        QStringLiteral("hi"));
        QCOMPARE(f.session->store().size(), 1);
        Logger::removeListener(listener);
    }

    void handlerTakenMeansNoOptIn()
    {
        Fixture f(m_clock, m_events);
        connectRoom(f.room);
        f.room.registerTextStreamHandler(CallTranscriptSession::captionTopic,
                                         [](const TextStreamInfo &, const QString &) {});
        QStringList warnings;
        const int listener = Logger::addListener([&warnings](const LogRecord &r) {
            if (r.message.startsWith(QLatin1String("transcript:")))
                warnings << r.message;
        });
        f.session->attachRoom(&f.room);
        QTest::qWait(20);
        QCOMPARE(warnings,
                 QStringList{QStringLiteral("transcript: caption handler not registered")});
        QVERIFY(!f.room.calls().contains(QStringLiteral("setAttributes")));
        Logger::removeListener(listener);
    }

    void disposeDetachesAndDropsCaptions()
    {
        Fixture f(m_clock, m_events);
        connectRoom(f.room);
        f.room.addRemote(QStringLiteral("agent-1"), ParticipantKind::Agent);
        f.session->attachRoom(&f.room);
        f.session->applyCaption(captionAttributes(QStringLiteral("s1"), true), QStringLiteral("a"));
        f.session->dispose();
        f.session->applyCaption(captionAttributes(QStringLiteral("s2"), true), QStringLiteral("b"));
        QCOMPARE(f.session->store().size(), 1);
        // The topic is free again.
        f.room.registerTextStreamHandler(CallTranscriptSession::captionTopic,
                                         [](const TextStreamInfo &, const QString &) {});
    }

    void pagingStops_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<QList<qint64>>("asked");
        QTest::addColumn<int>("entries");
        QTest::newRow("short first page") << 42 << QList<qint64>{0} << 42;
        QTest::newRow("exactly one full page") << 100 << QList<qint64>{0, 100} << 100;
        QTest::newRow("a short third page") << 250 << QList<qint64>{0, 100, 200} << 250;
        QList<qint64> hundred;
        for (qint64 i = 0; i < 100; ++i)
            hundred << i * 100;
        QTest::newRow("at 10,000") << 12000 << hundred << 10000;
    }
    void pagingStops()
    {
        QFETCH(int, total);
        QFETCH(QList<qint64>, asked);
        QFETCH(int, entries);
        Fixture f(m_clock, m_events);
        f.pages.total = total;
        QSignalSpy changed(&f.session->store(), &CallTranscriptStore::changed);
        QCoro::waitFor(f.session->loadHistory());
        QCOMPARE(f.pages.asked, asked);
        QCOMPARE(f.session->store().size(), entries);
        QVERIFY(f.session->historyLoaded());
        QVERIFY(!f.session->historyFailed());
        QVERIFY(changed.count() >= 1);
        // Loaded once: a later call pages nothing.
        QCoro::waitFor(f.session->loadHistory());
        QCOMPARE(f.pages.asked, asked);
    }

    void failedPageThenRetryFromZero_data()
    {
        QTest::addColumn<bool>("reactionIds");
        QTest::newRow("lines with reaction ids") << true;
        QTest::newRow("lines without reaction ids") << false;
    }
    void failedPageThenRetryFromZero()
    {
        QFETCH(bool, reactionIds);
        Fixture f(m_clock, m_events);
        f.pages.total = 150;
        f.pages.withReactionIds = reactionIds;
        f.pages.failAt = 100;
        QCoro::waitFor(f.session->loadHistory());
        QVERIFY(f.session->historyFailed());
        QVERIFY(!f.session->historyLoaded());
        QCOMPARE(f.pages.asked, (QList<qint64>{0, 100}));
        f.pages.failAt.reset();
        QCoro::waitFor(f.session->loadHistory());
        QVERIFY(!f.session->historyFailed());
        QVERIFY(f.session->historyLoaded());
        QCOMPARE(f.pages.asked, (QList<qint64>{0, 100, 0, 100}));
        // The first page's lines come again and are merged once.
        QCOMPARE(f.session->store().size(), 150);
    }

    void secondCallJoinsTheRunningPass()
    {
        Fixture f(m_clock, m_events);
        f.pages.total = 130;
        f.pages.withReactionIds = false;
        f.pages.hold = true;
        bool firstDone = false;
        bool secondDone = false;
        auto first = loadAndMark(f.session.get(), &firstDone);
        auto second = loadAndMark(f.session.get(), &secondDone);
        QTRY_COMPARE(f.pages.held.size(), 1);
        f.pages.release();
        QTRY_COMPARE(f.pages.held.size(), 1);
        QVERIFY(!firstDone && !secondDone);
        f.pages.release();
        QTRY_VERIFY(firstDone && secondDone);
        QCOMPARE(f.pages.asked, (QList<qint64>{0, 100}));
        QCOMPARE(f.session->store().size(), 130); // lines without a reaction id once
    }

    void pagesAfterDisposeDropped()
    {
        Fixture f(m_clock, m_events);
        f.pages.total = 10;
        f.pages.hold = true;
        bool done = false;
        auto pass = loadAndMark(f.session.get(), &done);
        QTRY_COMPARE(f.pages.held.size(), 1);
        f.session->dispose();
        f.pages.release();
        QTRY_VERIFY(done);
        QVERIFY(f.session->store().isEmpty());
        QVERIFY(!f.session->historyLoaded());
        // A disposed session that never loaded counts as loaded without paging.
        QCoro::waitFor(f.session->loadHistory());
        QVERIFY(f.session->historyLoaded());
        QCOMPARE(f.pages.asked.size(), 1);
    }

    void sessionGoneMidPass()
    {
        Fixture f(m_clock, m_events);
        f.pages.total = 10;
        f.pages.hold = true;
        bool done = false;
        auto pass = loadAndMark(f.session.get(), &done);
        QTRY_COMPARE(f.pages.held.size(), 1);
        f.session.reset();
        f.pages.release();
        QTRY_VERIFY(done);
    }

    void realtimeLines()
    {
        Fixture f(m_clock, m_events);
        const Json first{
            {"reactionId", "r1"}, {"userId", 5}, {"timestamp", 1767225600}, {"text", "first"}};
        const Json second{
            {"reactionId", "r2"}, {"userId", 5}, {"timestamp", 1767225601}, {"text", "second"}};
        m_events.add(transcriptionEvent(QStringLiteral("another-actor"), Json::array({first})));
        m_events.add(transcriptionEvent(kActor, Json::array({first, "not an object", second})));
        m_events.add(transcriptionEvent(kActor, Json::array({first}))); // echoed again
        EventMsg noList = transcriptionEvent(kActor, Json::array());
        noList.payload["extra"] = Json{{"list", "nope"}};
        m_events.add(noList);
        QTRY_COMPARE(f.session->store().size(), 2);
        QTest::qWait(10);
        QCOMPARE(f.session->store().size(), 2);
        QCOMPARE(f.session->store().entries().constLast().text, QStringLiteral("second"));

        f.session->dispose();
        m_events.add(transcriptionEvent(
            kActor, Json::array({Json{
                        {"reactionId", "r3"}, {"timestamp", 1767225602}, {"text", "after"}}})));
        QTest::qWait(10);
        QCOMPARE(f.session->store().size(), 2);
    }
};

QTEST_GUILESS_MAIN(TstCallTranscriptSession)
#include "tst_call_transcript_session.moc"
