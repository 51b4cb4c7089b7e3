// The control bar end to end: the call engine joins a room of the dev server
// with the stage and its bar; a second client of the room (another user's
// engine) sees the screen the first one shares through the source picker;
// the bar's microphone and camera reach the room; leaving ends the call and
// the other client sees the user go. The bar's pictures are saved.
#include "core/app_binding.h"
#include "core/callkit/engine/call_kit.h"
#include "core/callkit/room/dev_room.h"
#include "engine/binary_messenger.h"
#include "screens/meeting/controls/call_bar_buttons.h"
#include "screens/meeting/controls/stop_sharing_button.h"
#include "screens/meeting/video/buttons_bar.h"
#include "screens/meeting/video/call_widget.h"
#include "theme/zel_media_query.h"
#include "utils/logger.h"
#include "widgets/sheets/screen_share_dialog.h"
#include "widgets/zel_modal_sheet.h"

#include "call_kit_rig.h"
#include "dev_call_engine.h"
#include "dev_server_fixture.h"
#include "synthetic_media_stack.h"

#include "screenshot_path.h"

#include <QDir>
#include <QPushButton>
#include <QtTest>

using namespace zel;
using zeldev::DevServerFixture;
using zeldev::TestClient;

namespace {

const QString kActor = QStringLiteral("acme-group-design");
constexpr int kFlowMs = 20000;

using zeltest::shotPath;

struct Engine : zeltest::DevCallEngine
{
    Engine(DevServerFixture &fixture, TestClient &user)
        : DevCallEngine(fixture, user, [](CallKitDeps &deps) {
            deps.transcriptPages = [](QString, QString,
                                      qint64) -> QCoro::Task<QList<ZelTranscription>> {
                co_return QList<ZelTranscription>{};
            };
        })
    {}
    bool join() { return DevCallEngine::join(kActor, QStringLiteral("Design"), kFlowMs); }
};

RemoteParticipant *remoteOf(Room *room, const QString &identity)
{
    if (!room)
        return nullptr;
    for (RemoteParticipant *p : room->remoteParticipants())
        if (p->identity() == identity)
            return p;
    return nullptr;
}

} // namespace

class TstE2eCallControls : public QObject
{
    Q_OBJECT

    std::unique_ptr<DevServerFixture> m_fixture;
    std::unique_ptr<TestClient> m_alice;
    std::unique_ptr<TestClient> m_carol;
    engine::ChannelBus *m_bus = nullptr;
    std::unique_ptr<zeltest::SyntheticMediaStack> m_stack;

private Q_SLOTS:
    void initTestCase()
    {
        initLogger();
        ZelPlatformSettings::instance().setDisableAnimations(true);
        m_fixture = std::make_unique<DevServerFixture>();
        QVERIFY2(m_fixture->ok(), qPrintable(m_fixture->error()));
        m_alice = std::make_unique<TestClient>(*m_fixture);
        QVERIFY(!m_alice->signIn(1).isEmpty());
        // A member of the design group, on a client of her own.
        m_carol = std::make_unique<TestClient>(*m_fixture);
        QVERIFY(!m_carol->signIn(3).isEmpty());
        // Devices, captures and the screen-share sources of a made-up media stack.
        m_bus = new engine::ChannelBus(this);
        m_stack = std::make_unique<zeltest::SyntheticMediaStack>(m_bus->platformSide());
        AppBinding::setMessenger(m_bus->clientSide());
    }

    void cleanupTestCase()
    {
        AppBinding::setMessenger(nullptr);
        m_stack.reset();
    }

    void cleanup() { m_alice->control(QStringLiteral("/_test/reset")); }

    void shareThroughThePickerAndLeave()
    {
        Engine alice(*m_fixture, *m_alice);
        QVERIFY(alice.join());
        Engine carol(*m_fixture, *m_carol);
        QVERIFY(carol.join());
        Room *room = alice.kit->room();
        const QString me = room->localParticipant()->identity();
        QTRY_VERIFY_WITH_TIMEOUT(remoteOf(carol.kit->room(), me), kFlowMs);

        QWidget window;
        window.resize(1280, 720);
        auto *stage = new CallWidget(*alice.kit, alice.clock, &window);
        stage->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ButtonsBar *bar = stage->buttonsBar();
        QVERIFY(bar);
        QVERIFY(!bar->shownLayout().landscape);
        QVERIFY(bar->devices());

        // The microphone and the camera through the bar reach the other client.
        const bool micBefore = room->localParticipant()->isMicrophoneEnabled();
        QTest::mouseClick(bar->microphone(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(room->localParticipant()->isMicrophoneEnabled(), !micBefore,
                                  kFlowMs);
        QTRY_COMPARE_WITH_TIMEOUT(remoteOf(carol.kit->room(), me)->isMicrophoneEnabled(),
                                  !micBefore, kFlowMs);
        QCOMPARE(bar->microphone()->isOn(), !micBefore);
        QTest::mouseClick(bar->camera(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(room->localParticipant()->isCameraEnabled(), kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(remoteOf(carol.kit->room(), me)->isCameraEnabled(), kFlowMs);
        QVERIFY(bar->camera()->isOn());

        // Share: the picker lists the stack's screen; choosing it publishes it.
        QTest::mouseClick(bar->shareScreen(), Qt::LeftButton);
        QTRY_COMPARE(ZelModalSheet::openSheets(&window).size(), 1);
        auto *picker = qobject_cast<DesktopScreenShareDialog *>(
            ZelModalSheet::openSheets(&window).first()->content());
        QVERIFY(picker);
        QTRY_COMPARE_WITH_TIMEOUT(picker->sources().size(), 1, kFlowMs);
        QCOMPARE(picker->sources().first().id, QStringLiteral("screen:0"));
        picker->select(picker->sources().first());
        QTRY_VERIFY(picker->shareButton()->isEnabled());
        QTest::mouseClick(picker->shareButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(room->localParticipant()->isScreenShareEnabled(), kFlowMs);
        QTRY_VERIFY(ZelModalSheet::openSheets(&window).isEmpty());
        QVERIFY(m_stack->calls().contains(QStringLiteral("desktopCapturer.getSources")));
        // The other client sees the share.
        QTRY_VERIFY_WITH_TIMEOUT(remoteOf(carol.kit->room(), me)->isScreenShareEnabled(), kFlowMs);
        QTRY_VERIFY(bar->shareScreen()->isSharing());
        QVERIFY(bar->stopSharing());
        QVERIFY(window.grab().save(shotPath(QStringLiteral("call_bar_portrait_sharing.png"))));

        // A landscape window: the bar turns into a compact column.
        window.resize(800, 400);
        stage->resize(window.size());
        QTRY_VERIFY(stage->buttonsBar() && stage->buttonsBar()->shownLayout().landscape);
        bar = stage->buttonsBar();
        QVERIFY(window.grab().save(shotPath(QStringLiteral("call_bar_landscape_sharing.png"))));

        // The pill stops the share; the other client sees it go.
        QTest::mouseClick(bar->stopSharing(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!room->localParticipant()->isScreenShareEnabled(), kFlowMs);
        QTRY_VERIFY_WITH_TIMEOUT(!remoteOf(carol.kit->room(), me)->isScreenShareEnabled(), kFlowMs);
        QTRY_VERIFY(!bar->stopSharing());

        // Leave ends the call; the other client sees the user leave.
        QTest::mouseClick(bar->leave(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(alice.kit->ended(), kFlowMs);
        QVERIFY(!alice.kit->IsActiveCall());
        QTRY_VERIFY_WITH_TIMEOUT(!remoteOf(carol.kit->room(), me), kFlowMs);
        QVERIFY(carol.kit->IsActiveCall());
        // Let the teardown's timers run out.
        for (int i = 0; i < 10; ++i) {
            alice.clock.advance(1000);
            QCoreApplication::processEvents();
        }
        zeltest::Outcome ended;
        auto end = zeltest::track(carol.kit->endCall(), &ended);
        for (int i = 0; i < 20 && !ended.done; ++i) {
            carol.clock.advance(1000);
            QTest::qWait(20);
        }
        QTRY_VERIFY_WITH_TIMEOUT(ended.done, kFlowMs);
    }
};

QTEST_MAIN(TstE2eCallControls)
#include "tst_e2e_call_controls.moc"
