// The transcript panel during a call on the dev server: a note written in
// the panel is stored by the server and comes back through the realtime
// socket as a transcript line; a question asked from the panel's ask-AI
// sheet lands in the call's chat and the AI answers it there.
#include "api/config.h"
#include "api/http/request_factory.h"
#include "core/callkit/engine/call_kit.h"
#include "screens/meeting/transcript/ai_call_ask.h"
#include "screens/meeting/transcript/meeting_transcript.h"
#include "screens/meeting/transcript/transcript_list.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "widgets/zel_modal_sheet.h"

#include "call_kit_rig.h"
#include "dev_call_engine.h"
#include "dev_server_fixture.h"

#include <QPushButton>
#include <QWebSocket>
#include <QtTest>

using namespace zel;
using zeldev::DevServerFixture;
using zeldev::TestClient;
using zeltest::Outcome;
using zeltest::track;
using Json = nlohmann::ordered_json;

namespace {
const QString kActor = QStringLiteral("acme-p2p-1-2");

// The call chat's realtime events of the actor: new and changed reactions.
struct ChatEvents
{
    QStringList created;
    EventSubscription subscription;
    ChatEvents()
    {
        subscription = eventsController().listen([this](const EventMsg &event) {
            if (event.type != EventMsgType::createReaction || !event.payload.is_object())
                return;
            const Json model = event.payload.value("model", Json());
            if (model.is_object() && model.value("rootActorId", "") == kActor.toStdString())
                created << QString::fromStdString(model.value("description", ""));
        });
    }
};

} // namespace

class TstE2eCallTranscript : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_fixture;
    std::unique_ptr<TestClient> m_alice;
    std::unique_ptr<QWebSocket> m_realtime;

    // The thread of the actor as the server holds it.
    QStringList thread()
    {
        const auto reply = m_alice->rpc(QStringLiteral("reaction/list"),
                                        Json{{"accId", "ws-acme"},
                                             {"rootActorId", kActor.toStdString()},
                                             {"limit", 30},
                                             {"offset", 0}});
        QStringList out;
        for (const Json &r : reply.json["result"]["list"])
            out << QString::fromStdString(r.value("description", ""));
        return out;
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

    void noteAndAskAiDuringACall()
    {
        zeltest::DevCallEngine engine(*m_fixture, *m_alice);
        QVERIFY(engine.join(kActor, QStringLiteral("Bruno"), 10000));
        const auto session = engine.kit->transcriptSession();
        QVERIFY(session);
        MeetingTranscript::runningSession = [&engine] { return engine.kit->transcriptSession(); };

        int asked = 0;
        QWidget screen;
        screen.resize(420, 700);
        auto *panel = new MeetingTranscript(
            QStringLiteral("ws-acme"), kActor, engine.kit->room(), 1, {}, [&asked] { ++asked; },
            &screen, engine.clock);
        panel->resize(420, 700);
        screen.show();
        QCOMPARE(panel->session(), session.get());
        QTRY_VERIFY(session->historyLoaded());

        // A note goes to the server and comes back as a line of the transcript.
        const QString note = QStringLiteral("Note from the panel: ship on Friday");
        panel->noteField()->setText(note);
        panel->sendButton()->click();
        QTRY_VERIFY(panel->noteField()->text().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const TranscriptEntry &e : panel->visibleEntries())
                    if (e.text == note && e.userId == 1 && e.reactionId)
                        return true;
                return false;
            }(),
            10000);
        QVERIFY(panel->list()->rowCount() >= 1);

        // The ask-AI entry posts the question in the call's chat; the AI answers.
        ChatEvents chat;
        QVERIFY(panel->menuKeys().contains(QStringLiteral("ai")));
        panel->chooseMenu(QStringLiteral("ai"));
        const auto sheets = ZelModalSheet::openSheets(&screen);
        QCOMPARE(sheets.size(), 1);
        auto *sheet = qobject_cast<AiCallAskSheet *>(sheets.constFirst()->content());
        QVERIFY(sheet);
        sheet->chips().at(1)->click();
        QTRY_COMPARE(asked, 1);
        QTRY_VERIFY_WITH_TIMEOUT(chat.created.contains(QStringLiteral("Who promised what?")),
                                 10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const QString &text : thread())
                    if (text.contains(QLatin1String("Anything else?")))
                        return true;
                return false;
            }(),
            20000);
        QVERIFY(thread().contains(QStringLiteral("Who promised what?")));

        delete panel;
        MeetingTranscript::runningSession = {};
        Outcome end;
        auto t = track(engine.kit->endCall(), &end);
        QTRY_VERIFY(end.done);
    }
};

QTEST_MAIN(TstE2eCallTranscript)
#include "tst_e2e_call_transcript.moc"
