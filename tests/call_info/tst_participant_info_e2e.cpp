// The participant info sheet against the dev server's room emulation: a
// scripted participant's attributes and the room's receive statistics, read
// through the room layer over real WSS and refreshed on the real clock.
#include "screens/meeting/info/participant_info_card.h"
#include "screens/meeting/info/participant_info_sheet.h"

#include "app_localizations.h"
#include "core/callkit/room/dev_room.h"
#include "dev_server_fixture.h"
#include "theme/zel_media_query.h"
#include "wait_task.h"
#include "widgets/zel_icon_assets.h"
#include "widgets/zel_modal_sheet.h"
#include "zel_l10n.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QtTest>

using namespace zel;
using zeldev::DevServerFixture;
using zeldev::Json;
using zeldev::TestClient;
using zeltest::wait;

namespace {
// Serves both as the actor the token is issued for and as the room named in the control calls, so
// the scripted participants land in the room the test joins.
const QString kActor = QStringLiteral("acme-p2p-1-2");
} // namespace

// The test drives both ends: control calls change the server's room, the connected DevRoom picks
// the change up, and the open sheet is read back through its rows. All waits are bounded polls
// because nothing here runs on a manual clock.
class TstParticipantInfoE2e : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_fixture;
    // Built from a reference to the fixture, so it is declared after it and thereby destroyed
    // before it.
    std::unique_ptr<TestClient> m_alice;

    QString url() const
    {
        QString u = m_fixture->site();
        u.replace(QStringLiteral("https://"), QStringLiteral("wss://"));
        return u + QStringLiteral("/rtc");
    }
    // Goes through the signed-in client, so initTestCase() has to have run signIn() first.
    QString token()
    {
        const auto r = m_alice->rpc(QStringLiteral("meet/token/create"),
                                    Json{{"accId", "ws-acme"}, {"actorId", kActor.toStdString()}});
        return QString::fromStdString(r.json["result"]["token"].get<std::string>());
    }
    // Fills in the room itself; callers pass just the participant's own fields.
    void script(const Json &participant)
    {
        Json body = participant;
        body["room"] = kActor.toStdString();
        const auto r = m_alice->control(QStringLiteral("/_test/room/participant"), body);
        QCOMPARE(r.status, 200);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The checks below compare English literals and number formats, so the locale is pinned
        // before any text is read.
        ZelL10n::applyLocale(*ZelL10n::fromTag(QStringLiteral("en")));
        ZelPlatformSettings::instance().setDisableAnimations(true);
        m_fixture = std::make_unique<DevServerFixture>();
        // Returns on failure, so no client is built on a fixture that did not start.
        QVERIFY2(m_fixture->ok(), qPrintable(m_fixture->error()));
        m_alice = std::make_unique<TestClient>(*m_fixture);
        m_alice->signIn(1);
    }

    void scriptedParticipantsOnTheSheet()
    {
        const AppLocalizations &t = ZelL10n::current();
        DevRoom room(RoomOptions{}, m_fixture->tls());
        room.setSignalTimeoutMs(5000);
        wait(room.connect(url(), token(), {}));
        script(Json{
            {"identity", "ana-win"},
            {"name", "Ana Lind"},
            {"attributes",
             {{"zel.client", "windows"},
              {"zel.form", "desktop"},
              {"zel.app", "3.5.0"},
              {"zel.region", "SE"}}},
            {"tracks", Json::array({Json{{"source", "microphone"}}, Json{{"source", "camera"}}})}});
        script(Json{{"identity", "sip-1"}, {"name", "+49 30 1234"}, {"kind", "sip"}});
        // A participant can be known before its tracks are, so the wait asks for both of Ana's
        // publications as well as for the phone line.
        QVERIFY(QTest::qWaitFor(
            [&] {
                RemoteParticipant *ana = room.remoteParticipant(QStringLiteral("ana-win"));
                return ana && ana->trackPublications().size() == 2 &&
                       room.remoteParticipant(QStringLiteral("sip-1"));
            },
            5000));
        RemoteParticipant *ana = room.remoteParticipant(QStringLiteral("ana-win"));
        RemoteParticipant *sip = room.remoteParticipant(QStringLiteral("sip-1"));
        QCOMPARE(deviceIconOf(*ana), zelIconPath("material__desktop_windows.svg"));
        QCOMPARE(deviceIconOf(*sip), zelIconPath("material__call.svg"));
        QCOMPARE(deviceIconOf(*room.localParticipant()), QString()); // no attributes written

        QWidget window;
        window.resize(720, 800);
        window.show();
        bool done = false;
        // The task and the flag are parameters, not captures: parameters are kept in the coroutine
        // frame, while captures would die with this temporary lambda at the end of the statement.
        auto showing = [](QCoro::Task<> task, bool *flag) -> QCoro::Task<> {
            co_await std::move(task);
            *flag = true;
        }(showParticipantInfo(&window, ana, false), &done);
        ParticipantInfoCard *card = nullptr;
        QTRY_VERIFY((card = window.findChild<ParticipantInfoCard *>()));
        // Captures card by reference, so after the reassignment further down it reads the second
        // sheet. A missing row gives an empty string, which the waits use to tell that a row is
        // absent.
        auto value = [&](const QString &label) {
            ParticipantInfoRow *row = card->view()->row(label);
            return row ? row->value() : QString();
        };
        // The first figures arrive without a bit rate, the next ones 2 s later with one.
        QTRY_VERIFY_WITH_TIMEOUT(!value(t.callInfoVideo()).isEmpty(), 5000);
        QVERIFY(QRegularExpression(QStringLiteral("^Opus · jitter 4 ms · loss \\d\\.\\d%$"))
                    .match(value(t.callInfoAudio()))
                    .hasMatch());
        // Six seconds leave room for the 2 s sampling interval plus the round trip.
        QTRY_VERIFY_WITH_TIMEOUT(value(t.callInfoVideo()).endsWith(QLatin1String(" kbps")), 6000);
        QVERIFY2(QRegularExpression(QStringLiteral("^1280×720 · 30 fps · \\d+ kbps$"))
                     .match(value(t.callInfoVideo()))
                     .hasMatch(),
                 qPrintable(value(t.callInfoVideo())));
        QCOMPARE(value(t.callInfoDevice()), QStringLiteral("Windows · Zelvaro 3.5.0"));
        QCOMPARE(value(t.callInfoRegion()),
                 ParticipantInfo::flagOf(QStringLiteral("SE")) + QStringLiteral("  SE"));
        // The join time comes from the running server, so the expected text is made with the
        // view's own formatter, not a literal.
        QCOMPARE(value(t.callInfoJoined()), ParticipantInfoView::joinedText(ana->joinedAt()));
        QApplication::processEvents();
        const QString dir = qEnvironmentVariable("ZEL_SCREENSHOT_DIR", QDir::tempPath());
        QVERIFY(window.grab().save(QDir(dir).filePath(QStringLiteral("participant_info_e2e.png"))));

        // The quality the server reports reaches the open sheet.
        m_alice->control(
            QStringLiteral("/_test/room/quality"),
            Json{{"room", kActor.toStdString()}, {"identity", "ana-win"}, {"quality", "poor"}});
        QTRY_COMPARE_WITH_TIMEOUT(value(t.callInfoConnection()), t.callInfoPoor(), 5000);

        // Leaving: the sheet keeps what it read, and the media rows go.
        m_alice->control(QStringLiteral("/_test/room/participant/remove"),
                         Json{{"room", kActor.toStdString()}, {"identity", "ana-win"}});
        // The rows go with a later sample, hence another wait longer than 2 s. From here on the
        // checks go through the card and leave the ana pointer alone.
        QTRY_VERIFY_WITH_TIMEOUT(value(t.callInfoAudio()).isEmpty(), 6000);
        QCOMPARE(card->view()->title(), QStringLiteral("Ana Lind"));
        QCOMPARE(value(t.callInfoDevice()), QStringLiteral("Windows · Zelvaro 3.5.0"));
        ZelModalSheet::of(card)->dismiss();
        // The task's end and the card's removal are awaited separately; the second matters because
        // findChild() below could otherwise return the old card.
        QTRY_VERIFY(done);
        QTRY_VERIFY(!window.findChild<ParticipantInfoCard *>());

        // A phone line: no version, no media rows until it publishes.
        bool sipDone = false;
        auto sipShowing = [](QCoro::Task<> task, bool *flag) -> QCoro::Task<> {
            co_await std::move(task);
            *flag = true;
        }(showParticipantInfo(&window, sip, false), &sipDone);
        // The assignment is repeated on each poll, and the null check comes first so
        // samplesStarted() is called on a found card.
        QTRY_VERIFY((card = window.findChild<ParticipantInfoCard *>()) && card->samplesStarted());
        QCOMPARE(value(t.callInfoDevice()), t.callInfoPhoneLine());
        QCOMPARE(card->view()->row(t.callInfoDevice())->icon(), zelIconPath("material__call.svg"));
        // sip-1 was scripted without tracks, so even after a sample there is nothing to fill an
        // audio row.
        QVERIFY(!card->view()->row(t.callInfoAudio()));
        ZelModalSheet::of(card)->dismiss();
        QTRY_VERIFY(sipDone);
        // Disposed while the fixture is still up, and after the sheets that showed its
        // participants have closed.
        wait(room.dispose());
    }
};

QTEST_MAIN(TstParticipantInfoE2e)
#include "tst_participant_info_e2e.moc"
