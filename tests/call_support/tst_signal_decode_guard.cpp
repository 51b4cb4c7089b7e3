/*
 * Checks how room decode failures are turned into short codes, counted per call, added to the
 * diagnostics and sent to analytics, with a fake room in place of a network. Tests feed errors in
 * through the room's failure hook or straight into the guard, then read three results: the
 * diagnostics snapshot, the fake client's log and the list of uncaught errors. The analytics
 * client and the uncaught handler are process-wide and set up once, so both lists are emptied
 * before each test, and a test that swaps the client puts a working one back.
 */
#include "core/analytics/call/call_diagnostics.h"
#include "core/analytics/zel_analytics.h"
#include "core/callkit/support/livekit_signal_decode_guard.h"
#include "utils/clock.h"
#include "utils/detached.h"
#include "utils/logger.h"

#include "fake_analytics_client.h"
#include "fake_room.h"
#include "stderr_capture.h"

#include <QTest>

using namespace zel;
using Json = nlohmann::ordered_json;

class TestSignalDecodeGuard : public QObject
{
    Q_OBJECT

    QStringList m_log;
    QStringList m_uncaught;
    ManualClock m_clock;

    // Picks the decode captures out of the shared log by prefix, so other lines the fake client
    // may write there do not affect the comparisons.
    QStringList decodeCaptures() const
    {
        QStringList out;
        for (const QString &line : m_log) {
            if (line.startsWith(QLatin1String("capture call_signal_decode_failed")))
                out << line;
        }
        return out;
    }
    // Reduces the snapshot to code and count pairs in snapshot order. The count is the running
    // number stored with each entry, not a total for its code, so three equal failures read as 1,
    // 2, 3.
    static QList<std::pair<std::string, int>> entries(const CallDiagnostics &diagnostics)
    {
        QList<std::pair<std::string, int>> out;
        for (const Json &e : diagnostics.snapshot()) {
            if (e["event"] == "call_signal_decode_failed")
                out.append({e["code"].get<std::string>(), e["count"].get<int>()});
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        initLogger();
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_log));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
        setUncaughtHandler([this](const std::exception_ptr &error, const QString &source) {
            m_uncaught << source + QLatin1String(": ") + errorText(error);
        });
    }
    // Qt Test calls this before every test function and every data row. The lists must be emptied
    // here because the fake client and the handler keep appending to the same two members
    // throughout the run.
    void init()
    {
        m_log.clear();
        m_uncaught.clear();
    }

    void codes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::newRow("end-group") << "Protocol message end-group tag did not match expected tag."
                                   << "end_group_tag_mismatch";
        // The capitals are deliberate input: the text still has to give invalid_tag, so matching
        // must ignore case.
        QTest::newRow("invalid tag") << "Protocol message contained an INVALID TAG (zero)."
                                     << "invalid_tag";
        QTest::newRow("truncated") << "While parsing a protocol message, the input ended "
                                      "unexpectedly in the middle of a field (truncated)."
                                   << "truncated_message";
        QTest::newRow("wire type") << "Protocol message tag had invalid wire type."
                                   << "invalid_wire_type";
        QTest::newRow("varint") << "CodedBufferReader encountered a malformed varint."
                                << "malformed_varint";
        QTest::newRow("too large") << "Protocol message was too large."
                                   << "message_too_large";
        // The text holds two known phrases. "truncated" stands first in it, yet the expected code
        // is invalid_tag, so the order of the checks decides and not the position in the text.
        // Reordering the checks in signalDecodeCode would break this row.
        QTest::newRow("first match wins") << "truncated: invalid tag"
                                          << "invalid_tag";
        // Text with none of the known phrases falls back to the general code, so the result is
        // never empty for an unfamiliar message.
        QTest::newRow("other") << "undecodable room frame (json): x"
                               << "protobuf_decode";
    }
    void codes()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QCOMPARE(signalDecodeCode(text), code);
    }

    void decodeFailuresAreCountedPerCallAndSwallowed()
    {
        CallDiagnostics diagnostics(m_clock, [](const QString &, const QString &) {});
        LiveKitSignalDecodeGuard guard(diagnostics);
        FakeRoom room;
        guard.install(room);
        const RoomError failure(RoomErrorKind::SignalDecode,
                                "Protocol message end-group tag did not match expected tag.");
        for (int i = 0; i < 3; ++i)
            room.failAsync(failure);
        // Lets queued work run before the log and the uncaught list are read.
        QCoreApplication::processEvents();
        QCOMPARE(entries(diagnostics),
                 (QList<std::pair<std::string, int>>{{"end_group_tag_mismatch", 1},
                                                     {"end_group_tag_mismatch", 2},
                                                     {"end_group_tag_mismatch", 3}}));
        // Three failures with the same code leave three diagnostics entries but one capture, so a
        // stream of bad frames does not flood analytics.
        QCOMPARE(decodeCaptures(),
                 QStringList{"capture call_signal_decode_failed code=end_group_tag_mismatch"});
        QVERIFY(m_uncaught.isEmpty());
        QCOMPARE(guard.count(), 3);

        // A new call counts from 1 and reports its first failure again.
        guard.startCall();
        // A shorter text than the one in the table, without "Protocol message" in front: a
        // fragment is enough to find the code.
        room.failAsync(RoomError(RoomErrorKind::SignalDecode, "message was too large"));
        // Only the last entry is compared, because startCall resets the guard's count but the
        // three entries of the earlier call are still in the diagnostics.
        QCOMPARE(entries(diagnostics).constLast(),
                 (std::pair<std::string, int>{"message_too_large", 1}));
        // One capture from the first call plus one from the second; the log is not cleared between
        // them.
        QCOMPARE(decodeCaptures().size(), 2);
    }

    void otherFailuresReachTheUncaughtRecorder_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("signal timeout") << int(RoomErrorKind::SignalTimeout);
        QTest::newRow("negotiation") << int(RoomErrorKind::Negotiation);
        QTest::newRow("other") << int(RoomErrorKind::Other);
    }
    // The error's kind decides, not its text. "invalid tag" would give a decode code if the text
    // were consulted, yet for these kinds the error must go on to the uncaught handler and leave
    // no entry, count or capture.
    void otherFailuresReachTheUncaughtRecorder()
    {
        QFETCH(int, kind);
        CallDiagnostics diagnostics(m_clock, [](const QString &, const QString &) {});
        LiveKitSignalDecodeGuard guard(diagnostics);
        FakeRoom room;
        guard.install(room);
        // Its text names a decode failure, but the room did not report one.
        room.failAsync(RoomError(RoomErrorKind(kind), "invalid tag in reply"));
        QCOMPARE(m_uncaught.size(), 1);
        // The handler installed in initTestCase puts the source in front of the text, so this
        // prefix shows that the error was reported with the source "zone".
        QVERIFY2(m_uncaught.first().startsWith(QLatin1String("zone: ")),
                 qPrintable(m_uncaught.first()));
        QVERIFY(m_uncaught.first().contains(QLatin1String("invalid tag in reply")));
        QCOMPARE(diagnostics.size(), 0);
        QCOMPARE(guard.count(), 0);
        QVERIFY(decodeCaptures().isEmpty());
    }

    void aFailedAnalyticsSendIsLogged()
    {
        auto client = std::make_unique<FakeAnalyticsClient>(&m_log);
        client->failCapture = true;
        // Ownership moves to ZelAnalytics below, so this pointer is the only way left to switch
        // the failure off again. It is used only before the client is replaced at the end of the
        // test.
        FakeAnalyticsClient *raw = client.get();
        ZelAnalytics::instance().setClient(std::move(client));
        CallDiagnostics diagnostics(m_clock, [](const QString &, const QString &) {});
        LiveKitSignalDecodeGuard guard(diagnostics);
        StderrCapture err;
        // Called directly, with no room involved. The result must be true even though the capture
        // fails: the decode error counts as handled whatever happens to its report.
        QVERIFY(guard.handle(RoomError(RoomErrorKind::SignalDecode, "truncated")));
        // Gives the failed send a chance to be reported before the captured output is read.
        QCoreApplication::processEvents();
        const QByteArray printed = err.text();
        QVERIFY2(printed.contains("signal decode report failed: "), printed.constData());
        QCOMPARE(diagnostics.size(), 1); // the entry is there even though the send failed
        QVERIFY(m_uncaught.isEmpty());
        raw->failCapture = false;
        // Later tests use the same process-wide analytics object, so it gets a client whose
        // captures work.
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_log));
    }

    void processWideGuardWritesTheSharedRing()
    {
        auto &guard = LiveKitSignalDecodeGuard::instance();
        // The shared guard and the shared ring outlive any single test. Resetting the count makes
        // the expected 1 hold whatever ran before, and clearing the ring leaves exactly one entry
        // to compare.
        guard.startCall();
        CallDiagnostics::instance().clear();
        QVERIFY(guard.handle(RoomError(RoomErrorKind::SignalDecode, "invalid wire type")));
        QCOMPARE(entries(CallDiagnostics::instance()),
                 (QList<std::pair<std::string, int>>{{"invalid_wire_type", 1}}));
    }
};

QTEST_GUILESS_MAIN(TestSignalDecodeGuard)
#include "tst_signal_decode_guard.moc"
