/*
 * Checks what a call session reports and when it stays silent. A report can go two ways: as an
 * entry into the diagnostics ring and as a capture to analytics, whose fake client writes a line
 * into m_log. The helpers read both sides back with the time removed and the random session id
 * written as S, so whole texts can be compared. reportRows() runs one report per row; the tests
 * after it cover what depends on order: repeated calls, reports after the end, finished microphone
 * operations and the codes given to errors. Each test gets a new ring, while clock and analytics
 * client last for the whole run.
 */
#include "api/api_failure.h"
#include "core/analytics/call/call_diagnostics.h"
#include "core/analytics/call/call_telemetry_config.h"
#include "core/analytics/call/call_telemetry_session.h"
#include "core/analytics/zel_analytics.h"
#include "core/callkit/room/room_types.h"
#include "utils/clock.h"
#include "utils/logger.h"

#include "fake_analytics_client.h"
#include "wait_task.h"

#include <QTest>

#include <stdexcept>

using namespace zel;
using Json = nlohmann::ordered_json;

namespace other {
// Lives in a namespace so that the error code can be seen to drop it: the expected code is
// "DeviceGone" alone.
struct DeviceGone : std::runtime_error
{
    DeviceGone()
        : std::runtime_error("device went away")
    {}
};
} // namespace other

// A type whose name passes 100 characters.
#define ZEL_STR2(x) #x
// The extra step is needed because # does not expand its argument. ZEL_STR2(ZEL_LONG_NAME) would
// give the text "ZEL_LONG_NAME" and not the long name.
#define ZEL_STR(x) ZEL_STR2(x)
// A macro, so that the type below and the expected text in errorCodes_data() come from one
// spelling.
#define ZEL_LONG_NAME                                                                              \
    ErrorTypeWhoseNameIsLongerThanOneHundredCharactersSoThatItsCodeIsCutAfterTheFirstHundredCharactersOfIt
struct ZEL_LONG_NAME : std::runtime_error
{
    using std::runtime_error::runtime_error;
};
using ErrorWithAVeryLongName = ZEL_LONG_NAME;

// One session over a ring of its own, with analytics on a fake client.
class TestCallTelemetry : public QObject
{
    Q_OBJECT

    QStringList m_log;
    // Not set back between tests, so the tests rely on how far they advance it and not on its
    // absolute time.
    ManualClock m_clock;
    // Declared before the session, which reports into it, so that it is destroyed after it.
    std::unique_ptr<CallDiagnostics> m_diagnostics;
    std::unique_ptr<CallTelemetrySession> m_session;

    // The state a session asks for while reporting. Its three fields close most of the microphone
    // entries in the table below.
    static Json state()
    {
        return Json{{"mic_permission", "granted"},
                    {"lk_connection_state", "connected"},
                    {"mic_enabled", false}};
    }

    // Replaces the session of the test, so a reference from an earlier call is dead afterwards. An
    // empty callId stands for a call whose id is not known yet.
    CallTelemetrySession &session(const QString &callId = {}, const QString &kind = "meeting")
    {
        m_session = std::make_unique<CallTelemetrySession>(callId, kind, &TestCallTelemetry::state,
                                                           *m_diagnostics, m_clock);
        return *m_session;
    }

    // Takes the text by value because replace() edits it in place. It knows the id of the current
    // session only; lines of a session that has been replaced keep their own id.
    QString withS(QString text) const
    {
        return text.replace(m_session->callSessionId(), QStringLiteral("S"));
    }
    // Every entry without its time, the session identifier written as S.
    QStringList entries() const
    {
        QStringList out;
        // Copies the entry, as the time is erased from it.
        for (Json e : m_diagnostics->snapshot()) {
            e.erase("at");
            out << withS(QString::fromStdString(e.dump()));
        }
        return out;
    }
    QStringList captures() const
    {
        QStringList out;
        for (const QString &line : m_log) {
            // Keeps the capture lines and cuts their prefix of 8 characters, so "capture
            // call_joined kind=..." becomes "call_joined kind=...". Other lines of the client are
            // passed over.
            if (line.startsWith(QLatin1String("capture ")))
                out << withS(line.mid(8));
        }
        return out;
    }
    QStringList capturesNamed(const QString &name) const
    {
        QStringList out;
        for (const QString &c : captures()) {
            // The event name is what stands before the first space. Comparing it whole keeps a
            // name from matching a longer one that starts the same.
            if (c.section(u' ', 0, 0) == name)
                out << c;
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        initLogger();
        // Set before initPosthog(), so that the start already uses the fake. The client writes
        // through a pointer to m_log, which is why init() clears the list and does not replace it.
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_log));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
        QVERIFY(ZelAnalytics::instance().isInitialized());
    }

    void init()
    {
        m_log.clear();
        // The writer drops everything, since the tests read the ring itself.
        // markEndingWritesTheRingNow() builds a ring of its own to see the writes.
        m_diagnostics =
            std::make_unique<CallDiagnostics>(m_clock, [](const QString &, const QString &) {});
    }
    void cleanup()
    {
        // The session goes first because it reports into the ring. The turn of the event loop then
        // lets a scheduled write run while the ring still exists.
        m_session.reset();
        QCoreApplication::processEvents();
        m_diagnostics.reset();
    }

    // One row per report: the last ring entry and the captures it causes. The two differ on
    // purpose in places, for example true and false in the ring against on, off, yes and no in the
    // captures.
    void reportRows_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("events");
        // The fields of state() as they appear in an entry, without braces, so that they can be
        // joined to the end of a row's text.
        const QString st = QStringLiteral(
            R"("mic_permission":"granted","lk_connection_state":"connected","mic_enabled":false)");
        // Operation ids are made of the session id and a number, so they also begin with S once
        // the id is replaced.
        const QString mic = QStringLiteral(R"("call_session_id":"S","operation_id":"S-mic-1")");
        const QString micIds = QStringLiteral("call_session_id=S,operation_id=S-mic-1");

        QTest::newRow("start")
            << "start"
            << R"({"event":"call_session_started","call_session_id":"S","kind":"meeting"})"
            << QStringList{"call_session_started kind=meeting,call_session_id=S"};
        // join_ms runs from the construction of the session, 250 ms before, which falls in the
        // bucket 200-500. One call to connected() causes two captures.
        QTest::newRow("connected")
            << "connected"
            << R"({"event":"call_connected","call_session_id":"S","room_sid":"RM_1"})"
            << QStringList{
                   "call_joined join_ms=250,join_bucket=200-500,kind=meeting,call_session_id=S",
                   "call_connection_state state=connected,reconnect_count=0,call_session_id=S"};
        // An empty sid leaves the key out of the entry instead of storing an empty text. The
        // captures are the same as with a sid.
        QTest::newRow("connected without sid")
            << "connected_nosid"
            << R"({"event":"call_connected","call_session_id":"S"})"
            << QStringList{
                   "call_joined join_ms=250,join_bucket=200-500,kind=meeting,call_session_id=S",
                   "call_connection_state state=connected,reconnect_count=0,call_session_id=S"};
        QTest::newRow("disconnected")
            << "disconnected"
            << R"({"event":"call_disconnected","call_session_id":"S","reason":"server_shutdown"})"
            << QStringList{"call_connection_state state=disconnected,reason=server_shutdown,"
                           "reconnect_count=0,call_session_id=S"};
        QTest::newRow("reconnecting")
            << "reconnecting"
            << R"({"event":"call_reconnecting","call_session_id":"S","count":1})"
            << QStringList{
                   "call_connection_state state=reconnecting,reconnect_count=1,call_session_id=S"};
        // The count is 1 because reportRows() lets the session lose its connection first. Coming
        // back does not raise it.
        QTest::newRow("reconnected")
            << "reconnected"
            << R"({"event":"call_reconnected","call_session_id":"S","count":1})"
            << QStringList{
                   "call_connection_state state=reconnected,reconnect_count=1,call_session_id=S"};
        // The report names the total first, while the method takes the late part first: it is
        // called with (400, 1500).
        QTest::newRow("tail late")
            << "tail_late"
            << R"({"event":"call_reconnect_tail_late","call_session_id":"S","total_ms":1500,"late_ms":400})"
            << QStringList{"call_reconnect_tail_late total_ms=1500,late_ms=400,call_session_id=S"};
        // In the ring the field is called platform_event, because "event" already holds the name
        // of the entry. The capture can use the short name.
        QTest::newRow("platform event")
            << "platform"
            << R"({"event":"call_platform_event","call_session_id":"S","platform":"desktop","platform_event":"suspend"})"
            << QStringList{"call_platform_event platform=desktop,event=suspend,call_session_id=S"};
        QTest::newRow("permission blocked")
            << "blocked"
            << R"({"event":"mic_publish_blocked","call_session_id":"S","permission":"denied",)" +
                   st + "}"
            << QStringList{"mic_publish_blocked permission=denied,call_session_id=S"};
        // The packet and byte counts go to the ring but not to analytics.
        QTest::newRow("silent mic")
            << "silent"
            << R"({"event":"silent_mic_detected","call_session_id":"S","reason":"rtp_bytes_not_progressing","stagnant_samples":6,"packets_sent":30,"bytes_sent":1200,)" +
                   st + "}"
            << QStringList{
                   "silent_mic_detected reason=rtp_bytes_not_progressing,stagnant_samples=6,"
                   "call_session_id=S"};
        // Called without counts, the entry leaves out both keys rather than showing zeros.
        QTest::newRow("silent mic without counts")
            << "silent_nocounts"
            << R"({"event":"silent_mic_detected","call_session_id":"S","reason":"track_missing","stagnant_samples":6,)" +
                   st + "}"
            << QStringList{
                   "silent_mic_detected reason=track_missing,stagnant_samples=6,call_session_id=S"};
        // An empty list here means that nothing is captured: the coming end is noted in the ring
        // only.
        QTest::newRow("ending")
            << "ending"
            << R"({"event":"call_ending","call_session_id":"S","reason":"user_left"})"
            << QStringList{};
        // Neither start() nor connected() was called, so joined is false, yet the duration is
        // there: it counts from construction. The capture rounds 250 ms down to 0 whole seconds.
        QTest::newRow("end")
            << "end"
            << R"({"event":"call_ended","call_session_id":"S","reason":"user_left","duration_ms":250,"joined":false,"reconnect_count":0,"publish_failures":0,"mic_ever_enabled":false})"
            << QStringList{"call_ended duration_sec=0,duration_bucket=0-10s,reconnect_count=0,"
                           "publish_failures=0,mic_ever_enabled=no,joined=no,reason=user_left,"
                           "call_session_id=S"};
        // Made with origin keyboard, unlike the other microphone rows, whose operation is created
        // beforehand with origin ui.
        QTest::newRow("mic requested")
            << "mic_requested"
            << R"({"event":"mic_toggle_requested",)" + mic +
                   R"(,"target":true,"origin":"keyboard",)" + st + "}"
            << QStringList{"mic_toggle_requested target=on,origin=keyboard," + micIds};
        QTest::newRow("mic deferred")
            << "mic_deferred"
            << R"({"event":"mic_toggle_deferred",)" + mic +
                   R"(,"target":true,"origin":"ui","reason":"room_not_connected",)" + st + "}"
            << QStringList{};
        QTest::newRow("mic attempt")
            << "mic_attempt"
            << R"({"event":"mic_toggle_attempt",)" + mic + R"(,"attempt":2,"stage":"publish",)" +
                   st + "}"
            << QStringList{"mic_toggle_attempt target=on,origin=ui,attempt=2," + micIds};
        // Stage and error code come from the failure reported, the attempt number from the attempt
        // before it. A single failed attempt stays in the ring; analytics hears of the final
        // result.
        QTest::newRow("mic attempt failed")
            << "mic_attempt_failed"
            << R"({"event":"mic_toggle_attempt_failed",)" + mic +
                   R"(,"attempt":1,"stage":"track","error_code":"publish_failed",)" + st + "}"
            << QStringList{};
        // The 250 ms run from the request to the result. The one attempt is the one reportRows()
        // makes during preparation.
        QTest::newRow("mic succeeded")
            << "mic_succeeded"
            << R"({"event":"mic_toggle_result",)" + mic +
                   R"(,"result":"success","attempts":1,"duration_ms":250,)" + st + "}"
            << QStringList{"mic_toggle_result target=on,origin=ui,result=success,attempts=1,"
                           "duration_bucket=200-500," +
                           micIds};
        // No stage is passed with the failure, so "publish" is the one the operation kept from its
        // last attempt. The error code is derived from the message "Publisher is closed".
        QTest::newRow("mic failed")
            << "mic_failed"
            << R"({"event":"mic_toggle_result",)" + mic +
                   R"(,"result":"failed","failure_stage":"publish","error_code":"publisher_closed","attempts":1,"duration_ms":250,)" +
                   st + "}"
            << QStringList{"mic_toggle_result target=on,origin=ui,result=failed,attempts=1,"
                           "duration_bucket=200-500,failure_stage=publish,"
                           "error_code=publisher_closed," +
                           micIds};
        // The ring entry has the reason but neither state nor duration. The capture has no reason,
        // but gives the duration bucket and the stage the operation had reached.
        QTest::newRow("mic cancelled")
            << "mic_cancelled"
            << R"({"event":"mic_toggle_result",)" + mic +
                   R"(,"result":"cancelled","reason":"superseded","attempts":1})"
            << QStringList{"mic_toggle_result target=on,origin=ui,result=cancelled,attempts=1,"
                           "duration_bucket=200-500,failure_stage=publish," +
                           micIds};
    }
    void reportRows()
    {
        QFETCH(QString, op);
        QFETCH(QString, entry);
        QFETCH(QStringList, events);
        CallTelemetrySession &s = session();
        MicrophoneTelemetryOperationPtr operation;
        // Rows about an existing operation need one first. mic_requested is left out, since making
        // the request is what it tests.
        if (op.startsWith(QLatin1String("mic_")) && op != QLatin1String("mic_requested")) {
            operation = s.microphoneRequested(MicrophoneRequestOrigin::ui, true);
            // These two rows start without an attempt: a deferral comes before the first one, and
            // mic_attempt makes its own.
            if (op != QLatin1String("mic_deferred") && op != QLatin1String("mic_attempt"))
                s.microphoneAttempt(operation, 1, QStringLiteral("publish"));
        }
        if (op == QLatin1String("reconnected"))
            s.reconnecting();
        // Advanced after the preparation, so session and operation are both exactly 250 ms old
        // when the report is made.
        m_clock.advance(250);
        // Captures made during preparation are skipped by counting from here. The ring needs no
        // such mark, as its last entry is the one compared.
        const qsizetype mark = captures().size();

        if (op == "start")
            s.start();
        else if (op == "connected")
            s.connected(QStringLiteral("RM_1"));
        else if (op == "connected_nosid")
            s.connected(QString());
        else if (op == "disconnected")
            s.disconnected(QStringLiteral("server_shutdown"));
        else if (op == "reconnecting" || op == "reconnected")
            op == "reconnecting" ? s.reconnecting() : s.reconnected();
        else if (op == "tail_late")
            s.reconnectTailLate(400, 1500);
        else if (op == "platform")
            s.platformEvent(QStringLiteral("suspend"));
        else if (op == "blocked")
            s.microphonePermissionBlocked(QStringLiteral("denied"));
        else if (op == "silent")
            zeltest::wait(
                s.silentMicDetected(QStringLiteral("rtp_bytes_not_progressing"), 6, 1200, 30));
        else if (op == "silent_nocounts")
            zeltest::wait(s.silentMicDetected(QStringLiteral("track_missing"), 6));
        else if (op == "ending")
            zeltest::wait(s.markEnding(QStringLiteral("user_left")));
        else if (op == "end")
            zeltest::wait(s.end(QStringLiteral("user_left")));
        else if (op == "mic_requested")
            s.microphoneRequested(MicrophoneRequestOrigin::keyboard, true);
        else if (op == "mic_deferred")
            s.microphoneDeferred(operation, QStringLiteral("room_not_connected"));
        else if (op == "mic_attempt")
            s.microphoneAttempt(operation, 2, QStringLiteral("publish"));
        else if (op == "mic_attempt_failed")
            s.microphoneAttemptFailed(
                operation, std::make_exception_ptr(std::runtime_error("Failed to publish track")),
                QStringLiteral("track"));
        else if (op == "mic_succeeded")
            zeltest::wait(s.microphoneSucceeded(operation));
        else if (op == "mic_failed")
            zeltest::wait(s.microphoneFailed(
                operation, std::make_exception_ptr(std::runtime_error("Publisher is closed"))));
        else if (op == "mic_cancelled")
            zeltest::wait(s.microphoneCancelled(operation, QStringLiteral("superseded")));
        else
            QFAIL("unknown row");

        QCOMPARE(entries().constLast(), entry);
        QCOMPARE(captures().mid(mark), events);
    }

    void callIdIsCarriedOnceKnown()
    {
        CallTelemetrySession &s = session();
        s.platformEvent(QStringLiteral("a"));
        s.updateAppCallId(QString()); // an empty one changes nothing
        s.platformEvent(QStringLiteral("b"));
        s.updateAppCallId(QStringLiteral("call-9"));
        s.platformEvent(QStringLiteral("c"));
        // The id is not written back into earlier entries: the first two stay without it.
        const QStringList e = entries();
        QVERIFY(!e.at(0).contains(QLatin1String("call_id")));
        QVERIFY(!e.at(1).contains(QLatin1String("call_id")));
        QVERIFY2(e.at(2).startsWith(
                     R"({"event":"call_platform_event","call_session_id":"S","call_id":"call-9",)"),
                 qPrintable(e.at(2)));
        const QStringList c = captures();
        QVERIFY(!c.at(1).contains(QLatin1String("call_id")));
        // In a capture the id comes last, after the session id; in an entry it follows the session
        // id directly and stands before the report's own fields.
        QVERIFY2(c.at(2).endsWith(QLatin1String("call_session_id=S,call_id=call-9")),
                 qPrintable(c.at(2)));
        // Given at construction it is there from the first report.
        CallTelemetrySession &t = session(QStringLiteral("given"), QStringLiteral("incoming"));
        t.start();
        QCOMPARE(entries().constLast(),
                 QStringLiteral(R"({"event":"call_session_started","call_session_id":"S",)"
                                R"("call_id":"given","kind":"incoming"})"));
    }

    void startEmptiesTheRing()
    {
        // Left over from another call. start() must drop it, so that the ring describes one call.
        m_diagnostics->add(QStringLiteral("previous_call"));
        session().start();
        QCOMPARE(entries().size(), 1);
        QVERIFY(entries().first().contains(QLatin1String("call_session_started")));
    }

    void endTwiceReportsOnceWithTheFirstReason()
    {
        CallTelemetrySession &s = session();
        m_clock.advance(1200);
        // The report is made by this call and not when the task is awaited, so it holds 1200 ms
        // although the clock goes on before anyone waits.
        auto first = s.end(QStringLiteral("user_left"));
        m_clock.advance(5000);
        auto second = s.end(QStringLiteral("superseded"));
        // The second end is awaited first. Both tasks must finish in either order, with nothing
        // further reported.
        zeltest::wait(std::move(second));
        zeltest::wait(std::move(first));
        QVERIFY(s.ended());
        QCOMPARE(capturesNamed(QStringLiteral("call_ended")).size(), 1);
        QVERIFY(capturesNamed(QStringLiteral("call_ended")).first().contains(u"reason=user_left"));
        int ended = 0;
        for (const QString &e : entries()) {
            if (e.contains(QLatin1String("\"call_ended\""))) {
                ++ended;
                // The second call would have given "superseded" and 6200 ms; the first reason and
                // duration stand.
                QVERIFY(e.contains(QLatin1String(R"("reason":"user_left","duration_ms":1200)")));
            }
        }
        QCOMPARE(ended, 1);
    }

    void connectedTwiceJoinsOnce()
    {
        CallTelemetrySession &s = session();
        s.connected(QStringLiteral("RM_1"));
        // Dropped as a whole: the sid stays RM_1, no second call_connected enters the ring and
        // call_joined is not captured again.
        s.connected(QStringLiteral("RM_2"));
        s.reconnecting();
        s.reconnected();
        QCOMPARE(s.roomSid(), QStringLiteral("RM_1"));
        QCOMPARE(capturesNamed(QStringLiteral("call_joined")).size(), 1);
        QCOMPARE(
            entries(),
            (QStringList{R"({"event":"call_connected","call_session_id":"S","room_sid":"RM_1"})",
                         R"({"event":"call_reconnecting","call_session_id":"S","count":1})",
                         R"({"event":"call_reconnected","call_session_id":"S","count":1})"}));
    }

    void afterEndOnlyMarkEndingReports()
    {
        CallTelemetrySession &s = session();
        zeltest::wait(s.end(QStringLiteral("user_left")));
        // Everything reported up to the end. The reports that follow must leave both lists as they
        // are.
        const QStringList entriesBefore = entries();
        const QStringList capturesBefore = captures();
        s.connected(QStringLiteral("RM_1"));
        s.disconnected(QStringLiteral("x"));
        s.reconnecting();
        s.reconnected();
        s.reconnectTailLate(1, 2);
        s.platformEvent(QStringLiteral("resume"));
        s.microphonePermissionBlocked(QStringLiteral("denied"));
        zeltest::wait(s.silentMicDetected(QStringLiteral("track_missing"), 6));
        QCOMPARE(entries(), entriesBefore);
        QCOMPARE(captures(), capturesBefore);
        // A reconnect after the end is not merely unreported, it is not counted either.
        QCOMPARE(s.reconnectCount(), 0);
        // Still goes into the ring after the end, as one entry more.
        zeltest::wait(s.markEnding(QStringLiteral("late")));
        QCOMPARE(entries().size(), entriesBefore.size() + 1);
        QCOMPARE(
            entries().constLast(),
            QStringLiteral(R"({"event":"call_ending","call_session_id":"S","reason":"late"})"));
        // Microphone reports follow their operation only.
        auto op = s.microphoneRequested(MicrophoneRequestOrigin::initial, false);
        // A request after the end still makes an operation and an entry, because a microphone
        // report depends on the state of its operation and not on that of the session.
        QVERIFY(entries().constLast().contains(QLatin1String("mic_toggle_requested")));
        QVERIFY(op);
    }

    void silentMicOncePerCall()
    {
        CallTelemetrySession &s = session();
        zeltest::wait(s.silentMicDetected(QStringLiteral("track_missing"), 6));
        // Another reason and another count do not make it a second case; the first report of a
        // call is the one that stays.
        zeltest::wait(s.silentMicDetected(QStringLiteral("track_inactive"), 7));
        QCOMPARE(capturesNamed(QStringLiteral("silent_mic_detected")).size(), 1);
        QCOMPARE(entries().size(), 1);
    }

    void markEndingWritesTheRingNow()
    {
        QStringList writes;
        // Records the writes, which the ring of the fixture throws away. The list is declared
        // first because the lambda refers to it.
        CallDiagnostics diagnostics(m_clock,
                                    [&](const QString &, const QString &text) { writes << text; });
        CallTelemetrySession s(QString(), QStringLiteral("outgoing"), {}, diagnostics, m_clock);
        // Once this has been awaited the entry is already written, without a turn of the event
        // loop in the test. It can therefore be kept even if the program ends right after.
        zeltest::wait(s.markEnding(QStringLiteral("user_left")));
        QCOMPARE(writes.size(), 1);
        QVERIFY(writes.first().contains(QLatin1String("call_ending")));
        QCoreApplication::processEvents(); // the scheduled write may follow; it holds the same
        QVERIFY(writes.constLast().contains(QLatin1String("call_ending")));
    }

    // The last argument of microphoneFailed() says whether a failure adds to publish_failures. The
    // microphone counts as enabled in both rows, since a later request succeeds.
    void publishFailuresAndMicEverEnabledReachTheEnd_data()
    {
        QTest::addColumn<bool>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("counted") << true << R"("publish_failures":1,"mic_ever_enabled":true)";
        QTest::newRow("not counted") << false << R"("publish_failures":0,"mic_ever_enabled":true)";
    }
    void publishFailuresAndMicEverEnabledReachTheEnd()
    {
        QFETCH(bool, count);
        QFETCH(QString, expected);
        CallTelemetrySession &s = session();
        auto off = s.microphoneRequested(MicrophoneRequestOrigin::ui, false);
        // A success with target false: the operation went well, but the microphone was not
        // switched on.
        zeltest::wait(s.microphoneSucceeded(off));
        QVERIFY(!s.micEverEnabled()); // turning it off does not count
        auto failing = s.microphoneRequested(MicrophoneRequestOrigin::ui, true);
        zeltest::wait(
            s.microphoneFailed(failing, std::make_exception_ptr(std::runtime_error("x")), count));
        QCOMPARE(s.publishFailures(), count ? 1 : 0);
        auto on = s.microphoneRequested(MicrophoneRequestOrigin::ui, true);
        zeltest::wait(s.microphoneSucceeded(on));
        zeltest::wait(s.end(QStringLiteral("user_left")));
        // The two fields are the last of the call_ended entry, so the expected text and the
        // closing brace must end it.
        QVERIFY2(entries().constLast().endsWith(expected + "}"), qPrintable(entries().constLast()));
    }

    void operationIdsCountAndFinishedOperationsAreQuiet()
    {
        CallTelemetrySession &s = session();
        auto first = s.microphoneRequested(MicrophoneRequestOrigin::initial, false);
        auto second = s.microphoneRequested(MicrophoneRequestOrigin::ui, true);
        QCOMPARE(first->id(), s.callSessionId() + QStringLiteral("-mic-1"));
        QCOMPARE(second->id(), s.callSessionId() + QStringLiteral("-mic-2"));
        // The stage an operation has before any attempt or deferral.
        QCOMPARE(first->stage(), QStringLiteral("prerequisites"));
        // Finishes the operation. The six reports on it below, one of each kind and two with an
        // empty exception pointer, must change nothing.
        zeltest::wait(s.microphoneCancelled(first, QStringLiteral("superseded")));
        QVERIFY(first->finished());
        const QStringList before = entries();
        const QStringList capturesBefore = captures();
        s.microphoneDeferred(first, QStringLiteral("r"));
        s.microphoneAttempt(first, 3, QStringLiteral("publish"));
        s.microphoneAttemptFailed(first, {}, QStringLiteral("publish"));
        zeltest::wait(s.microphoneSucceeded(first));
        zeltest::wait(s.microphoneFailed(first, {}));
        zeltest::wait(s.microphoneCancelled(first));
        QCOMPARE(entries(), before);
        QCOMPARE(captures(), capturesBefore);
        // The attempt numbered 3 came after the finish, so it was not stored in the operation
        // either.
        QCOMPARE(first->attempts(), 0);
        // The other operation goes on; a new session counts from 1 again.
        s.microphoneDeferred(second, QStringLiteral("room_not_connected"));
        // Deferring also moves the stage, so a later failure can tell that the operation was still
        // waiting for the room.
        QCOMPARE(second->stage(), QStringLiteral("waiting_for_room"));
        // Replaces the session that made the first two operations. The number starts again at 1,
        // but the new session id in front of it keeps the ids distinct.
        CallTelemetrySession &next = session();
        QVERIFY(
            next.microphoneRequested(MicrophoneRequestOrigin::ui, true)->id().endsWith(u"-mic-1"));
    }

    // The state is extra detail: when the function that supplies it throws, the report goes on
    // with its own fields and the exception does not reach the caller.
    void stateProviderFailureKeepsTheEntry()
    {
        CallTelemetrySession s(
            QString(), QStringLiteral("meeting"),
            []() -> Json { throw std::runtime_error("no room"); }, *m_diagnostics, m_clock);
        s.microphonePermissionBlocked(QStringLiteral("denied"));
        QCOMPARE(m_diagnostics->size(), 1);
        QCOMPARE(m_diagnostics->snapshot().first()["permission"].get<std::string>(),
                 std::string("denied"));
    }

    void errorCodes_data()
    {
        // The number picks a case in errorCodes(), where the exception is built.
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("code");
        // The message contains both words, so this row fixes which one wins: permission is matched
        // before timeout.
        QTest::newRow("timeout and permission") << 0 << "permission";
        // The message in this case is all capitals, so matching must ignore case.
        QTest::newRow("publisher closed") << 1 << "publisher_closed";
        QTest::newRow("failed to publish") << 2 << "publish_failed";
        QTest::newRow("not ready") << 3 << "prerequisites_not_ready";
        QTest::newRow("timeout") << 4 << "timeout";
        // The message holds none of the known phrases, so the name of the type becomes the code.
        // The three rows after it fall back in the same way.
        QTest::newRow("room error") << 5 << "RoomError";
        QTest::newRow("rpc exception") << 6 << "RpcException";
        QTest::newRow("api failure") << 7 << "ApiFailure";
        QTest::newRow("own type in a namespace") << 8 << "DeviceGone";
        // The name is cut to its first 100 characters, which keeps the code bounded however long a
        // type name is.
        QTest::newRow("long type name cut to 100")
            << 9 << QStringLiteral(ZEL_STR(ZEL_LONG_NAME)).left(100);
    }
    void errorCodes()
    {
        QFETCH(int, which);
        QFETCH(QString, code);
        std::exception_ptr error;
        switch (which) {
        case 0:
            error = std::make_exception_ptr(
                std::runtime_error("Timeout while asking for the microphone Permission"));
            break;
        case 1:
            error = std::make_exception_ptr(std::runtime_error("PUBLISHER IS CLOSED"));
            break;
        case 2:
            error = std::make_exception_ptr(std::runtime_error("failed to publish track"));
            break;
        case 3:
            error = std::make_exception_ptr(std::runtime_error("engine not ready"));
            break;
        case 4:
            error =
                std::make_exception_ptr(RoomError(RoomErrorKind::MediaTimeout, "media timeout"));
            break;
        case 5:
            error = std::make_exception_ptr(RoomError(RoomErrorKind::Negotiation, "offer refused"));
            break;
        case 6:
            // The code is the type name; neither "badRequest" nor the message shows up in it.
            error = std::make_exception_ptr(RpcException("badRequest", "refused"));
            break;
        case 7:
            error = std::make_exception_ptr(
                ApiFailure(ApiFailureKind::server, QStringLiteral("boom"), QStringLiteral("down")));
            break;
        case 8:
            error = std::make_exception_ptr(other::DeviceGone());
            break;
        default:
            // Built from the exact type, because make_exception_ptr copies its argument by static
            // type. Through a reference to std::runtime_error the long name would be lost.
            error = std::make_exception_ptr(ErrorWithAVeryLongName("plain"));
        }
        QCOMPARE(CallTelemetrySession::errorCode(error), code);
    }

    // Compares against plain numbers, so a changed setting fails here and has to be changed on
    // purpose in both places.
    void configIsFixed()
    {
        const auto &c = CallTelemetryConfig::instance();
        QVERIFY(c.telemetryEnabled && c.micHealthCheckEnabled && c.silentMicReportEnabled);
        QCOMPARE(c.micHealthSampleMs, 10000);
        QCOMPARE(c.silentMicThreshold, 6);
    }
};

// No window is needed; the scheduled ring writes and the awaited tasks run on a QCoreApplication.
QTEST_GUILESS_MAIN(TestCallTelemetry)
#include "tst_call_telemetry.moc"
