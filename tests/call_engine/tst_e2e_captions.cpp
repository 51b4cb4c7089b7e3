// Live captions end to end: the call engine joins a room of the dev server,
// opts in to captions, and the room's caption agent speaks; the lines show in
// the captions overlay partial then final, the stored line of the same words
// (pushed on the realtime socket) merges with the live one, and a caption
// sent by an ordinary participant never shows. Captions go on after the room
// drops and resumes, without a line twice; a second history reader joins the
// running pass, as the server's recorder sees it.
#include "api/config.h"
#include "api/http/request_factory.h"
#include "core/callkit/engine/call_kit.h"
#include "core/callkit/room/dev_room.h"
#include "core/callkit/transcript/call_transcript_session.h"
#include "core/callkit/transcript/caption_settings.h"
#include "screens/meeting/captions/caption_line.h"
#include "screens/meeting/captions/live_captions_overlay.h"
#include "utils/logger.h"

#include "call_kit_rig.h"
#include "dev_call_engine.h"
#include "dev_server_fixture.h"

#include <QSet>
#include <QWebSocket>
#include <QtTest>

#include <algorithm>

using namespace zel;
using zeldev::DevServerFixture;
using zeldev::TestClient;
using zeltest::Outcome;
using zeltest::track;
using Json = nlohmann::ordered_json;

namespace {
// The same id in two string types, for the engine and for the JSON sent to the server. They must
// stay equal, or the agent would speak in a room the engine has not joined.
const QString kActor = QStringLiteral("acme-p2p-1-2");
const std::string kRoom = "acme-p2p-1-2";
// One name with three uses: calling the method, matching the fault that delays it, and picking its
// requests out of the server's record.
const QString kListMethod = QStringLiteral("meet/transcription/list");

// Counts the stored lines that reach the process-wide event stream (the
// realtime socket).
struct RealtimeLines
{
    int count = 0;
    EventSubscription subscription;
    RealtimeLines()
    {
        // The listener holds a pointer to this object, so a RealtimeLines must stay where it was
        // built. The tests create it before the agent speaks, so that no pushed line is missed.
        subscription = eventsController().listen([this](const EventMsg &event) {
            if (event.type != EventMsgType::sipTranscription || !event.payload.is_object())
                return;
            const Json extra = event.payload.value("extra", Json());
            // One event can carry several lines, so the count grows by the length of its list and
            // not by one.
            if (extra.is_object() && extra.contains("list") && extra["list"].is_array())
                count += int(extra["list"].size());
        });
    }
};
} // namespace

// Captions reach the session's store by three ways: live through the room, stored through the
// realtime socket, and stored through the history pages. The tests send the same words by more
// than one of them and check that the store holds one entry for each line. The server and its
// realtime socket last for the whole run, while the engine is built anew in each test, after any
// history it should find has been stored.
class TstE2eCaptions : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_fixture;
    std::unique_ptr<TestClient> m_alice;
    std::unique_ptr<QWebSocket> m_realtime;
    // Each run speaks its own segments and words: the server keeps the
    // stored lines of earlier runs.
    int m_run = 0;

    // The engine on the dev server's rooms, its rooms on a clock of their own;
    // stored lines paged through the server's "meet/transcription/list".
    struct Engine : zeltest::DevCallEngine
    {
        // Counts the pages fetched through the test client, and stays 0 with clientPages. The
        // function given to the base constructor exists before this member is initialised, so it
        // must not touch the count itself; the inner function does so later, when a page is asked
        // for.
        int pages = 0;

        // clientPages: the session pages with the client's own
        // "meet/transcription/list" (counted by the server's recorder).
        Engine(DevServerFixture &fixture, TestClient &alice, bool clientPages = false)
            : DevCallEngine(
                  fixture, alice,
                  [this, &alice, clientPages](CallKitDeps &deps) {
                      // Leaves transcriptPages as the base engine set it, so the pages are asked
                      // for by the client's own code.
                      if (clientPages)
                          return;
                      deps.transcriptPages =
                          [this, &alice](QString workspaceId, QString actorId,
                                         qint64 offset) -> QCoro::Task<QList<ZelTranscription>> {
                          ++pages;
                          // A blocking call: the page is complete before the coroutine goes on, so
                          // it does not suspend.
                          const auto reply = alice.rpc(
                              kListMethod, zeldev::Json{{"accId", workspaceId.toStdString()},
                                                        {"actorId", actorId.toStdString()},
                                                        {"limit", 100},
                                                        {"offset", offset}});
                          QList<ZelTranscription> out;
                          for (const auto &item : reply.json["result"]["list"])
                              out << ZelTranscription::fromJson(item);
                          co_return out;
                      };
                  },
                  true)
        {}

        bool join() { return DevCallEngine::join(kActor, QStringLiteral("Bruno"), 10000); }
    };

    // The kind is what sets the caption agent ("agent") apart from an ordinary participant
    // ("standard"). A failed check inside this helper marks the test as failed but returns from
    // the helper alone.
    void addParticipant(const std::string &identity, const std::string &kind)
    {
        const auto r = m_alice->control(QStringLiteral("/_test/room/participant"),
                                        zeldev::Json{{"room", kRoom},
                                                     {"identity", identity},
                                                     {"name", identity},
                                                     {"kind", kind},
                                                     {"userId", 2}});
        QCOMPARE(r.status, 200);
    }
    // Sends a single segment in the sender's name and returns how many live captions went out. An
    // answer without that field counts as 0, so callers that ask for more than 0 fail on it.
    int speak(const std::string &sender, const zeldev::Json &segment)
    {
        const auto r = m_alice->control(QStringLiteral("/_test/room/captions"),
                                        zeldev::Json{{"room", kRoom},
                                                     {"identity", sender},
                                                     {"speaker", "Bruno"},
                                                     {"userId", 2},
                                                     {"segments", zeldev::Json::array({segment})}});
        return r.json.value("sent", 0);
    }
    // The agent's script for the room; the server's answer ("sent" live,
    // "stored" lines).
    Json script(const zeldev::Json &segments)
    {
        // Unlike speak(), this takes a whole array of segments, speaks as the agent, and hands
        // back the full answer so that callers can check live and stored counts apart.
        const auto r = m_alice->control(QStringLiteral("/_test/room/captions"),
                                        zeldev::Json{{"room", kRoom},
                                                     {"identity", "agent-captions"},
                                                     {"speaker", "Bruno"},
                                                     {"userId", 2},
                                                     {"segments", segments}});
        return r.json;
    }
    // How many stored lines the server holds for the call's actor.
    int storedLineCount()
    {
        // Reads pages of 100 until one comes back short: 130 lines take two requests (100, then
        // 30), and exactly 100 also take two, the second one empty. These requests use the method
        // that recordedPageOffsets() filters by, so the tests call this before they note how many
        // requests there have been.
        int total = 0;
        for (;;) {
            const auto reply = m_alice->rpc(kListMethod, zeldev::Json{{"accId", "ws-acme"},
                                                                      {"actorId", kRoom},
                                                                      {"limit", 100},
                                                                      {"offset", total}});
            const int got = int(reply.json["result"]["list"].size());
            total += got;
            if (got < 100)
                return total;
        }
    }
    // The offsets of the history pages the server was asked for, in order.
    QList<qint64> recordedPageOffsets()
    {
        // A request without an offset is listed as -1, which matches no expected page and so shows
        // up in the comparison.
        QList<qint64> out;
        const auto recorded = m_alice->control(QStringLiteral("/_test/requests"));
        for (const Json &r : recorded.json["list"])
            if (r.value("method", "") == kListMethod.toStdString())
                out << r["params"].value("offset", qint64(-1));
        return out;
    }
    // The offsets one pass over total stored lines asks for.
    static QList<qint64> onePass(int total)
    {
        QList<qint64> out;
        // The pass ends with the first page that is not full. With a page size of 100, 130 lines
        // would give the offsets 0 and 100, 40 lines just 0, and 100 lines again 0 and 100,
        // because a full page does not tell that it was the last. An empty history still asks
        // once.
        for (qint64 offset = 0;; offset += CallTranscriptSession::pageSize) {
            out << offset;
            if (total - offset < CallTranscriptSession::pageSize)
                return out;
        }
    }
    // No entry twice: ids, stored reaction ids and segments are each held once.
    static QString duplicateIn(const CallTranscriptStore &store)
    {
        // Returns the first value found twice, with its kind, or an empty string when there is
        // none, so a failed comparison prints the culprit. Entries without a reaction id or a
        // segment are skipped for that check, as many may lack one.
        QSet<QString> ids;
        QSet<QString> reactions;
        QSet<QString> segments;
        for (const TranscriptEntry &e : store.entries()) {
            if (ids.contains(e.id))
                return QStringLiteral("id ") + e.id;
            ids.insert(e.id);
            if (e.reactionId) {
                if (reactions.contains(*e.reactionId))
                    return QStringLiteral("reaction id ") + *e.reactionId;
                reactions.insert(*e.reactionId);
            }
            if (e.segmentId) {
                if (segments.contains(*e.segmentId))
                    return QStringLiteral("segment ") + *e.segmentId;
                segments.insert(*e.segmentId);
            }
        }
        return {};
    }
    static int entriesSaying(const CallTranscriptStore &store, const QString &text)
    {
        // Both sides are normalised by the store's own function. Counting by words finds a live
        // and a stored entry that failed to merge, which duplicateIn() would miss because their
        // ids differ.
        const QString wanted = CallTranscriptStore::normalise(text);
        int n = 0;
        for (const TranscriptEntry &e : store.entries())
            n += CallTranscriptStore::normalise(e.text) == wanted ? 1 : 0;
        return n;
    }
    static bool overlayShows(LiveCaptionsOverlay *overlay, const QString &id, const QString &text)
    {
        // The id and the exact text must match on the same line, so a partial line with the right
        // id does not pass for its final wording.
        const QList<CaptionLine *> lines = overlay->lines();
        return std::any_of(lines.cbegin(), lines.cend(), [&](CaptionLine *line) {
            return line->entry().id == id && line->entry().text == text;
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        initLogger();
        m_fixture = std::make_unique<DevServerFixture>();
        QVERIFY2(m_fixture->ok(), qPrintable(m_fixture->error()));
        m_alice = std::make_unique<TestClient>(*m_fixture);
        const QString sid = m_alice->signIn(1);
        QVERIFY(!sid.isEmpty());
        // The client's own server calls go to the dev server as Alice, and her
        // realtime socket feeds the process-wide event stream.
        m_realtime = zeltest::bindClientToDevServer(*m_fixture, *m_alice, sid);
        QVERIFY(m_realtime);
    }

    void cleanup() { m_alice->control(QStringLiteral("/_test/reset")); }

    void agentCaptionsShowAndMergeWithTheStoredLine()
    {
        Engine engine(*m_fixture, *m_alice);
        // The opt-in is set before the join, because it is the choice applied on joining.
        engine.captions.update(CaptionSettings::Update{.onJoin = true});
        QVERIFY(engine.join());
        const auto session = engine.kit->transcriptSession();
        QVERIFY(session);
        QTRY_VERIFY(session->historyLoaded());
        QTRY_VERIFY(engine.captions.visible());
        // The server knows the opt-in: the agent's captions reach this client.
        QTRY_COMPARE(engine.kit->room()->localParticipant()->attributes().value(
                         QStringLiteral("zel.captions")),
                     QStringLiteral("1"));

        // The stage owns the overlay. It is declared after the engine and the session, so it is
        // destroyed before them, and the overlay does not outlive the store and the settings it
        // points to.
        QWidget stage;
        stage.resize(900, 600);
        auto *overlay = new LiveCaptionsOverlay(&session->store(), &engine.captions, 1, {}, {},
                                                6000, engine.clock, &stage);
        stage.show();
        // The store may already hold lines from the server's history, so growth is measured
        // against this size.
        const int before = session->store().size();

        addParticipant("agent-captions", "agent");
        QVERIFY(speak("agent-captions",
                      zeldev::Json{{"id", "SG1"}, {"revisions", {"we ship", "we ship on fri"}}}) >
                0);
        QTRY_COMPARE(overlay->lines().size(), 1);
        // The first revision may be on show for a moment, so the text is polled until the second
        // has replaced it. Both belong to segment SG1, which is why the overlay has one line and
        // not two.
        QTRY_COMPARE(overlay->lines().constFirst()->entry().text, QStringLiteral("we ship on fri"));
        QVERIFY(overlay->lines().constFirst()->entry().partial);
        // The stable part is what the two revisions share, "we" and "ship" with the space after
        // each: 2 + 1 + 4 + 1 = 8 characters.
        QCOMPARE(overlay->lines().constFirst()->entry().stable, 8); // "we ship "

        QVERIFY(speak("agent-captions",
                      zeldev::Json{{"id", "SG1"}, {"final", "We ship on Friday."}}) > 0);
        // The empty check comes first because constFirst() must not be called on an empty list.
        QTRY_VERIFY(!overlay->lines().isEmpty() && !overlay->lines().constFirst()->entry().partial);
        QCOMPARE(overlay->lines().constFirst()->entry().text, QStringLiteral("We ship on Friday."));
        // The stored line arrives on the realtime socket and confirms the live one.
        QTRY_VERIFY(session->store().entries().constLast().reactionId.has_value());
        const TranscriptEntry merged = session->store().entries().constLast();
        // The merged entry keeps the live id and gains the stored line's reaction id. With the
        // size check below this proves that the stored line was joined to the live one and not
        // added beside it.
        QCOMPARE(merged.id, QStringLiteral("seg:SG1"));
        QCOMPARE(*merged.reactionId, QStringLiteral("tr-SG1"));
        QCOMPARE(session->store().size(), before + 1);

        // An ordinary participant cannot put words in anyone's mouth.
        addParticipant("mallory", "standard");
        // The count above 0 matters: the server did send this caption, so its absence from the
        // store is the client's doing.
        QVERIFY(speak("mallory", zeldev::Json{{"id", "SG2"}, {"revisions", {"I resign"}}}) > 0);
        // Something that must not happen cannot be polled for, so the caption is given a fixed
        // time to arrive.
        QTest::qWait(300);
        for (const TranscriptEntry &e : session->store().entries())
            QVERIFY(!e.text.contains(QLatin1String("resign")));

        // A reconnect-safe history: a second pass adds no duplicates.
        QCOMPARE(engine.pages, 1);
        Outcome end;
        auto t = track(engine.kit->endCall(), &end);
        QTRY_VERIFY(end.done);
    }

    void captionsSurviveAReconnect_data()
    {
        // The two columns are independent. A slow history makes the stored lines of the call reach
        // the session before its first page does; lines without reaction ids have to be matched in
        // some other way than by that id.
        QTest::addColumn<bool>("historySlow");
        QTest::addColumn<bool>("reactionIds");
        QTest::newRow("history loaded before the drop, lines with reaction ids") << false << true;
        QTest::newRow("history loaded before the drop, lines without reaction ids")
            << false << false;
        QTest::newRow("history still loading across the drop, lines with reaction ids")
            << true << true;
        QTest::newRow("history still loading across the drop, lines without reaction ids")
            << true << false;
    }
    void captionsSurviveAReconnect()
    {
        QFETCH(bool, historySlow);
        QFETCH(bool, reactionIds);
        // The counter goes up for each row and is shared with the history test. In run 1 the
        // segment S1 is "r1-S1", its live entry "seg:r1-S1" and its reaction id "tr-r1-S1", and
        // the texts begin with "r1" too, so lines left by earlier rows cannot match.
        const QString run = QStringLiteral("r%1").arg(++m_run);
        const auto seg = [&run](const char *name) {
            return QString(run + QLatin1Char('-') + QLatin1String(name)).toStdString();
        };
        const auto segId = [&seg](const char *name) -> QString {
            return QStringLiteral("seg:") + QString::fromStdString(seg(name));
        };
        const QString before = run + QStringLiteral(" said before the call");
        const QString away = run + QStringLiteral(" said while the room was away");
        const QString shipping = run + QStringLiteral(" we ship");
        const QString friday = run + QStringLiteral(" we ship on Friday.");
        const QString flowing = run + QStringLiteral(" captions still");
        const QString flow = run + QStringLiteral(" captions still flow.");
        // Speaks one segment as the agent. A final text is also stored by the server, while a
        // revision is sent live but not stored, which is what the counts of pushed lines further
        // down rely on.
        const auto line = [&](const char *name, const QString &text, bool final) {
            zeldev::Json segment{{"id", seg(name)}, {"withReactionId", reactionIds}};
            if (final)
                segment["final"] = text.toStdString();
            else
                segment["revisions"] = zeldev::Json::array({text.toStdString()});
            return script(zeldev::Json::array({segment}));
        };

        // A line stored before the call: the history of the call.
        RealtimeLines pushed;
        addParticipant("agent-captions", "agent");
        QCOMPARE(line("H", before, true).value("stored", 0), 1);
        // Waits until the push has come and gone. Otherwise the line could reach the new session
        // through the realtime socket, and the test would not show that the history brought it.
        QTRY_COMPARE(pushed.count, 1); // before the session exists
        // Includes the lines of earlier rows. The three still to come must fit on the same page,
        // since the test expects a single page request, at offset 0.
        const int stored = storedLineCount();
        QVERIFY(stored + 3 < CallTranscriptSession::pageSize);
        // The server's record may already hold requests for this method, so later checks look only
        // at those after this point.
        const qsizetype asked = recordedPageOffsets().size();
        if (historySlow) {
            // The history's page is answered after the room is back.
            QCOMPARE(m_alice
                         ->control(QStringLiteral("/_test/faults"),
                                   zeldev::Json{{"match", kListMethod.toStdString()},
                                                {"mode", "delay"},
                                                {"delayMs", 8000},
                                                {"times", 1}})
                         .status,
                     200);
        }

        Engine engine(*m_fixture, *m_alice, true);
        engine.captions.update(CaptionSettings::Update{.onJoin = true});
        QVERIFY(engine.join());
        const auto session = engine.kit->transcriptSession();
        QVERIFY(session);
        const CallTranscriptStore &store = session->store();
        // In the slow rows the history must still be loading here, or the row would test the same
        // as the fast one.
        if (historySlow)
            QVERIFY(!session->historyLoaded());
        else
            QTRY_VERIFY(session->historyLoaded());
        QTRY_COMPARE(engine.kit->room()->localParticipant()->attributes().value(
                         QStringLiteral("zel.captions")),
                     QStringLiteral("1"));
        QWidget stage;
        stage.resize(900, 600);
        auto *overlay = new LiveCaptionsOverlay(&session->store(), &engine.captions, 1, {}, {},
                                                6000, engine.clock, &stage);
        stage.show();
        // Kept to check after the resume that the engine still uses the same room object and has
        // not built a new one.
        Room *room = engine.kit->room();
        QStringList states;
        // The context object of the connection below. It is declared after states and so destroyed
        // before it, which ends the connection while the list still exists; the engine lives
        // longer and may still change the room's state.
        QObject watcher;
        connect(room, &Room::stateChanged, &watcher,
                [&states](RoomConnectionState state) { states << roomConnectionStateName(state); });

        // Captions flow.
        QVERIFY(line("S1", shipping, false).value("sent", 0) > 0);
        QTRY_VERIFY(overlayShows(overlay, segId("S1"), shipping));

        // The room's socket drops. Its first resume hangs, so the agent
        // speaks while the room is away: that line comes only as a stored one.
        const std::string identity = room->localParticipant()->identity().toStdString();
        // The fault holds one resume, so the first attempt hangs and the second gets through.
        QCOMPARE(
            m_alice
                ->control(QStringLiteral("/_test/room/fault"), zeldev::Json{{"room", kRoom},
                                                                            {"identity", identity},
                                                                            {"op", "resume"},
                                                                            {"mode", "hang"},
                                                                            {"times", 1}})
                .status,
            200);
        // Exactly one socket was cut, so the identity was right and the client had a single
        // connection to the room.
        QCOMPARE(m_alice
                     ->control(QStringLiteral("/_test/room/drop"),
                               zeldev::Json{{"room", kRoom}, {"identity", identity}})
                     .json.value("dropped", 0),
                 1);
        QTRY_VERIFY(states.contains(QStringLiteral("reconnecting")));
        // The resume goes out as soon as the new socket is open; the server
        // holds it unanswered.
        const auto socketOpen = [room] {
            // The room's sockets are found as its child objects. After the drop, a connected one
            // means that the new socket is open.
            const QList<QWebSocket *> sockets = room->findChildren<QWebSocket *>();
            return std::any_of(sockets.cbegin(), sockets.cend(), [](QWebSocket *ws) {
                return ws->state() == QAbstractSocket::ConnectedState;
            });
        };
        QTRY_VERIFY(socketOpen());
        QTest::qWait(200); // the resume frame reaches the server
        const Json spokenAway = line("S2", away, true);
        // Nothing went out live, because the client is away from the room. The default of -1 keeps
        // an answer without the field from passing as 0.
        QCOMPARE(spokenAway.value("sent", -1), 0);
        QCOMPARE(spokenAway.value("stored", 0), 1);
        // The line still arrives, through the realtime socket, which the drop of the room's socket
        // does not touch.
        QTRY_COMPARE(entriesSaying(store, away), 1);
        if (historySlow)
            QVERIFY2(!session->historyLoaded(), "the history came before the room was back");
        // The hung attempt is given up at the signal limit; after the back-off
        // the next one resumes the session.
        QCOMPARE(engine.roomClock.pendingTimers(), 1);
        // The rooms' clock has not been moved yet, so the 10 s limit of the hung attempt is due at
        // 10000. A back-off of 250 ms follows, which puts the next attempt at 10250.
        QCOMPARE(engine.roomClock.nextDue(), qint64(10000));
        engine.roomClock.advance(10000);
        // Polled, because the back-off timer may be set only after the failed attempt has been
        // handled in the event loop.
        QTRY_COMPARE(engine.roomClock.nextDue(), qint64(10250));
        engine.roomClock.advance(250);
        QTRY_COMPARE(states.constLast(), QStringLiteral("connected"));
        // Two attempts were needed, but they count as one reconnect.
        QCOMPARE(engine.kit->telemetry()->reconnectCount(), 1);
        QCOMPARE(engine.kit->room(), room);
        QCOMPARE(engine.kit->transcriptSession(), session);

        // The segment spoken across the drop ends, and new ones follow.
        QVERIFY(line("S1", friday, true).value("sent", 0) > 0);
        // The segment began before the drop and ends after it. The same id with the final text
        // shows that the old line was replaced and no second one begun.
        QTRY_VERIFY(overlayShows(overlay, segId("S1"), friday));
        QVERIFY(line("S3", flowing, false).value("sent", 0) > 0);
        QTRY_VERIFY(overlayShows(overlay, segId("S3"), flowing));
        QVERIFY(line("S3", flow, true).value("sent", 0) > 0);
        QTRY_VERIFY(overlayShows(overlay, segId("S3"), flow));
        // The four final lines were pushed: H before the call, S2 while the room was away, then S1
        // and S3. The revisions were not stored and so are not counted.
        QTRY_COMPARE(pushed.count, 4);
        // The delayed page takes 8 s of real time, hence a limit longer than the default one.
        QTRY_VERIFY_WITH_TIMEOUT(session->historyLoaded(), 20000);
        // The transcript panel reads the history again.
        QCoro::waitFor(session->loadHistory());
        QVERIFY(!session->historyFailed());

        // One request in all, although the history was asked for again just above: a loaded
        // history is not fetched a second time.
        QCOMPARE(recordedPageOffsets().mid(asked), QList<qint64>{0});
        QCOMPARE(duplicateIn(store), QString());
        // The wordings of the revisions are left out, since the final texts have taken their
        // place.
        for (const QString &text : {before, away, friday, flow})
            QVERIFY2(entriesSaying(store, text) == 1, qPrintable(text));
        // The line spoken before the call is already in the stored count, so S1, S2 and S3 make
        // the three new entries.
        QCOMPARE(store.size(), stored + 3);
        // The two segments heard live must be found under their live ids, even after the stored
        // copies came. S2 is not in this list because it came as a stored line alone.
        for (const char *name : {"S1", "S3"}) {
            const auto entries = store.entries();
            const auto it =
                std::find_if(entries.cbegin(), entries.cend(),
                             [&](const TranscriptEntry &e) { return e.id == segId(name); });
            QVERIFY(it != entries.cend());
            QVERIFY(!it->partial);
            if (reactionIds)
                QCOMPARE(it->reactionId.value_or(QString()),
                         QStringLiteral("tr-") + QString::fromStdString(seg(name)));
        }
        QVERIFY(overlayShows(overlay, segId("S3"), flow));

        Outcome end;
        auto t = track(engine.kit->endCall(), &end);
        QTRY_VERIFY(end.done);
    }

    void secondHistoryReaderJoinsTheRunningPass_data()
    {
        // The number of page requests is not a column: it is worked out from what the server
        // really holds, which may be more than the lines of this row.
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("reactionIds");
        QTest::newRow("130 lines without reaction ids") << 130 << false;
        QTest::newRow("130 lines with reaction ids") << 130 << true;
        QTest::newRow("40 lines without reaction ids") << 40 << false;
    }
    void secondHistoryReaderJoinsTheRunningPass()
    {
        QFETCH(int, lines);
        QFETCH(bool, reactionIds);
        const QString run = QStringLiteral("r%1").arg(++m_run);
        RealtimeLines pushed;
        addParticipant("agent-captions", "agent");
        zeldev::Json segments = zeldev::Json::array();
        QStringList texts;
        // The lines are built first and sent in one script, so they are stored by a single
        // command. The index makes each text unique within the run.
        for (int i = 0; i < lines; ++i) {
            texts << run + QStringLiteral(" stored line %1").arg(i);
            segments.push_back(
                zeldev::Json{{"id", QString(run + QStringLiteral("-L%1").arg(i)).toStdString()},
                             {"final", texts.constLast().toStdString()},
                             {"withReactionId", reactionIds}});
        }
        QCOMPARE(script(segments).value("stored", 0), lines);
        // As in the reconnect test, the pushes must be over before the session exists, so that
        // what it holds comes from the history pages.
        QTRY_COMPARE(pushed.count, lines); // before the session exists
        const int stored = storedLineCount();
        // Lines of earlier rows may still be there, so the count can be higher than this row's
        // own.
        QVERIFY(stored >= lines);
        const qsizetype asked = recordedPageOffsets().size();
        // The first page is slow: the engine's pass still runs when the
        // transcript panel asks for the history.
        QCOMPARE(m_alice
                     ->control(QStringLiteral("/_test/faults"),
                               zeldev::Json{{"match", kListMethod.toStdString()},
                                            {"mode", "delay"},
                                            {"delayMs", 1500},
                                            {"times", 1}})
                     .status,
                 200);

        // The client's own paging is used, so its requests are in the server's record and can be
        // compared below.
        Engine engine(*m_fixture, *m_alice, true);
        QVERIFY(engine.join());
        const auto session = engine.kit->transcriptSession();
        QVERIFY(session);
        // The delayed first page keeps the pass that the join started running; without it the two
        // readers below might find the history already loaded.
        QVERIFY(!session->historyLoaded());
        Outcome first;
        Outcome second;
        auto a = track(session->loadHistory(), &first);
        auto b = track(session->loadHistory(), &second);
        // Both readers are waiting, so neither was turned away with an early return while the pass
        // was under way.
        QVERIFY(!first.done && !second.done);
        QTRY_VERIFY_WITH_TIMEOUT(first.done && second.done, 20000);
        QVERIFY(!first.error && !second.error);
        QVERIFY(session->historyLoaded());
        QVERIFY(!session->historyFailed());

        // The offsets of exactly one pass, for the engine and both readers together. A reader with
        // a pass of its own would make offset 0 show up again.
        QCOMPARE(recordedPageOffsets().mid(asked), onePass(stored));
        const CallTranscriptStore &store = session->store();
        QCOMPARE(duplicateIn(store), QString());
        // Equal to the server's count: no line was lost between pages and none was added twice.
        // The words are checked below as well, since lines without reaction ids could be doubled
        // under different ids.
        QCOMPARE(store.size(), stored);
        for (const QString &text : std::as_const(texts))
            QVERIFY2(entriesSaying(store, text) == 1, qPrintable(text));

        Outcome end;
        auto t = track(engine.kit->endCall(), &end);
        QTRY_VERIFY(end.done);
    }
};

// The overlay is a widget and needs a full QApplication, which this macro creates when the test is
// built with Qt Widgets.
QTEST_MAIN(TstE2eCaptions)
#include "tst_e2e_captions.moc"
