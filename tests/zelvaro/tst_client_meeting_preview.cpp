// The event's meeting tab in the running client on the media component's
// test devices, against the dev server: the camera preview shows the test
// camera's picture and follows the camera chosen in the gear sheet; with
// every test camera unplugged the preview says the camera could not be
// opened and the log says why; the gear sheet's input level meters the
// chosen microphone on the decibel scale.
#include "client_start.h"
#include "client_views.h"
#include "dev_server_fixture.h"
#include "engine_window.h"
#include "in_process_client.h"

#include "api/rpc/rpc_actor.h"
#include "core/callkit/media/hardware_service.h"
#include "core/callkit/media/media_channel_values.h"
#include "core/callkit/room/local_media.h"
#include "core/routing/app_route.h"
#include "core/routing/nav_queries.h"
#include "core/routing/zel_router.h"
#include "screens/event/event_screen.h"
#include "screens/meeting/devices/call_device_field.h"
#include "screens/meeting/devices/call_device_picker.h"
#include "screens/meeting/devices/mic_level_row.h"
#include "screens/meeting/preview/camera_preview_widget.h"
#include "screens/meeting/preview/meeting_preview.h"
#include "screens/meeting/preview/preview_controls.h"
#include "screens/meeting/preview/preview_widget.h"
#include "screens/meeting/stage/call_audio_level.h"
#include "screens/meeting/video/call_tile.h"
#include "screens/settings/whats_new_view.h"
#include "utils/logger.h"
#include "widgets/images/zel_avatar.h"
#include "widgets/zel_modal_sheet.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;

// Named: the folder's tests are built as one unit.
namespace meeting_preview {

constexpr int kStartMs = 90000; // a sanitized build starts slowly
constexpr int kFlowMs = 30000;

const QString kWorkspace = QStringLiteral("ws-acme");
const QString kEvent = QStringLiteral("acme-event-kickoff");
const QString kRed = QStringLiteral("colour:#ff0000");
const QString kBlue = QStringLiteral("colour:#0000ff");

// How many of a grabbed picture's sampled points (a grid of 4 x 4 inside it)
// are near the colour.
int pointsNear(const QImage &picture, const QColor &want)
{
    const QRect area = picture.rect();
    if (area.isEmpty())
        return 0;
    int near = 0;
    for (int ix = 1; ix <= 4; ++ix) {
        for (int iy = 1; iy <= 4; ++iy) {
            const QPoint p(area.left() + area.width() * ix / 5,
                           area.top() + area.height() * iy / 5);
            const QColor c = picture.pixelColor(p);
            if (qAbs(c.red() - want.red()) < 40 && qAbs(c.green() - want.green()) < 40 &&
                qAbs(c.blue() - want.blue()) < 40)
                ++near;
        }
    }
    return near;
}

} // namespace meeting_preview

class TestClientMeetingPreview : public QObject
{
    Q_OBJECT

    std::unique_ptr<zeldev::DevServerFixture> m_server;
    std::unique_ptr<zeldev::TestClient> m_alice;
    QTemporaryDir m_home;
    std::unique_ptr<EngineWindow> m_window;
    QList<LogRecord> m_logs;
    int m_logListener = 0;

    PreviewWidget *preview() const
    {
        auto *screen = zeltest::onTop<EventScreen>();
        auto *tab = screen ? qobject_cast<MeetingPreview *>(screen->page(2)) : nullptr;
        return tab ? tab->preview() : nullptr;
    }
    // The camera's tile as the window shows it (null while it is not shown).
    QImage grabTile() const
    {
        CallTile *tile = preview()->cameraPreview()->tile();
        if (!tile || !tile->isVisible())
            return {};
        QWidget *top = tile->window();
        return top->grab().toImage().copy(QRect(tile->mapTo(top, QPoint(0, 0)), tile->size()));
    }
    QString save(const QString &name) const
    {
        const QString path = QDir::temp().filePath(name);
        m_window->grab().save(path);
        return path;
    }
    // The preview's gear sheet, open.
    CallDevicePickerPanel *openDevices()
    {
        zeltest::click(preview()->controls()->devicesButton());
        CallDevicePickerPanel *panel = nullptr;
        QTest::qWaitFor(
            [this, &panel] {
                for (ZelModalSheet *sheet : ZelModalSheet::openSheets(m_window.get()))
                    if (!sheet->isClosed())
                        if ((panel = qobject_cast<CallDevicePickerPanel *>(sheet->content())))
                            return true;
                return false;
            },
            meeting_preview::kFlowMs);
        return panel;
    }
    void closeDevices()
    {
        for (ZelModalSheet *sheet : ZelModalSheet::openSheets(m_window.get()))
            sheet->dismiss();
        QTRY_VERIFY_WITH_TIMEOUT(ZelModalSheet::openSheets(m_window.get()).isEmpty(),
                                 meeting_preview::kFlowMs);
        // The meter's capture is released once the picker has closed.
        QTRY_VERIFY_WITH_TIMEOUT(!preview()->devicesOpen(), meeting_preview::kFlowMs);
    }
    void cameraOff()
    {
        if (preview()->cameraOn())
            zeltest::click(preview()->controls()->cameraButton());
        QTRY_VERIFY_WITH_TIMEOUT(!preview()->cameraTrack() && !preview()->cameraBusy(),
                                 meeting_preview::kFlowMs);
    }
    int warningsAbout(const QString &message, QString *error) const
    {
        int n = 0;
        for (const LogRecord &r : m_logs) {
            if (r.message == message) {
                ++n;
                *error = r.error;
            }
        }
        return n;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString started = zeltest::startClient(m_server, m_alice, m_home, m_window, 1,
                                                     meeting_preview::kWorkspace);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QTRY_VERIFY_WITH_TIMEOUT(zeltest::homeScreen(), meeting_preview::kStartMs);
        QTRY_VERIFY_WITH_TIMEOUT(zelNotifier().state().workspace, meeting_preview::kStartMs);
        // The first home screen of a fresh profile offers the release note: skipped.
        WhatsNewView *note = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((note = zeltest::whatsNewOver(m_window.get())),
                                 meeting_preview::kStartMs);
        QTest::mouseClick(note->skipButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!zeltest::whatsNewOver(m_window.get()), meeting_preview::kFlowMs);
        m_logListener = Logger::addListener([this](const LogRecord &r) { m_logs << r; });

        // The event's meeting tab.
        std::shared_ptr<ZelActor> kickoff = QCoro::waitFor(
            RpcActor().actorGet(meeting_preview::kWorkspace, meeting_preview::kEvent));
        QVERIFY(kickoff);
        const NavEventQ tab(QStringLiteral("meeting"));
        Routes::event.push(&tab, kickoff);
        QTRY_VERIFY_WITH_TIMEOUT(zeltest::onTop<EventScreen>(), meeting_preview::kFlowMs);
        QTRY_COMPARE(zeltest::onTop<EventScreen>()->currentTab(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(preview() && preview()->isVisible(), meeting_preview::kFlowMs);
    }

    void cleanupTestCase()
    {
        Logger::removeListener(m_logListener);
        m_window.reset();
        m_alice.reset();
        m_server.reset();
    }

    // The camera button opens the default test camera: the preview's square
    // shows its red picture; choosing the blue test camera in the gear sheet
    // turns it blue without closing the preview's capture.
    void thePreviewShowsTheTestCamera()
    {
        PreviewWidget *shown = preview();
        QVERIFY(shown);
        QVERIFY(shown->cameraPreview()->avatar());
        zeltest::click(shown->controls()->cameraButton());
        QTRY_VERIFY_WITH_TIMEOUT(shown->cameraTrack(), meeting_preview::kFlowMs);
        QVERIFY(shown->cameraOn());
        QVERIFY(!shown->cameraFailed());
        QCOMPARE(shown->cameraTrack()->deviceId(), meeting_preview::kRed);
        QVERIFY(shown->cameraPreview()->tile());
        QTRY_COMPARE_WITH_TIMEOUT(meeting_preview::pointsNear(grabTile(), QColor(255, 0, 0)), 16,
                                  meeting_preview::kFlowMs);
        qInfo("screenshot: %s", qPrintable(save(QStringLiteral("zel_preview_camera_red.png"))));

        CallDevicePickerPanel *panel = openDevices();
        QVERIFY(panel);
        // The panel builds its fields again at each change: each is read afresh.
        QTRY_COMPARE_WITH_TIMEOUT(panel->field(CallDeviceKind::camera)->devices().size(), 2,
                                  meeting_preview::kFlowMs);
        QCOMPARE(panel->field(CallDeviceKind::camera)->shownText(),
                 QStringLiteral("Test camera red"));
        const std::shared_ptr<LocalVideoTrack> track = shown->cameraTrack();
        const CallDevice blue = panel->field(CallDeviceKind::camera)->devices().at(1);
        QCOMPARE(blue.label, QStringLiteral("Test camera blue"));
        QCoro::waitFor(panel->choose(blue));
        QTRY_COMPARE_WITH_TIMEOUT(panel->field(CallDeviceKind::camera)->shownText(),
                                  QStringLiteral("Test camera blue"), meeting_preview::kFlowMs);
        QCOMPARE(shown->cameraTrack(), track);
        QCOMPARE(track->deviceId(), meeting_preview::kBlue);
        closeDevices();
        QTRY_COMPARE_WITH_TIMEOUT(meeting_preview::pointsNear(grabTile(), QColor(0, 0, 255)), 16,
                                  meeting_preview::kFlowMs);
        qInfo("screenshot: %s", qPrintable(save(QStringLiteral("zel_preview_camera_blue.png"))));
        cameraOff();
        QVERIFY(shown->cameraPreview()->avatar());
    }

    // With every test camera unplugged there is nothing to open: the camera
    // stays off, the avatar stays, the line under it says so, and the log
    // says why; once a camera is back, it opens and the line goes.
    void withoutACameraThePreviewSaysSo()
    {
        PreviewWidget *shown = preview();
        QVERIFY(shown);
        QVERIFY(zeltest::testDevice(QStringLiteral("devices.testUnplug"), meeting_preview::kRed));
        QVERIFY(zeltest::testDevice(QStringLiteral("devices.testUnplug"), meeting_preview::kBlue));
        m_logs.clear();
        zeltest::click(shown->controls()->cameraButton());
        QTRY_VERIFY_WITH_TIMEOUT(shown->cameraFailed(), meeting_preview::kFlowMs);
        QVERIFY(!shown->cameraOn());
        QVERIFY(!shown->cameraTrack());
        QVERIFY(!shown->controls()->cameraOn());
        CameraPreviewWidget *camera = shown->cameraPreview();
        QVERIFY(camera->avatar() && camera->avatar()->isVisible());
        QLabel *notice = camera->noticeLabel();
        QVERIFY(notice);
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), QStringLiteral("Couldn't switch the camera."));
        // Below the avatar, inside the camera area.
        QVERIFY(notice->geometry().top() >= camera->avatar()->geometry().bottom());
        QVERIFY(camera->rect().contains(notice->geometry()));
        QString cause;
        QCOMPARE(warningsAbout(QStringLiteral("Camera preview unavailable"), &cause), 1);
        QVERIFY2(cause.contains(QLatin1String("No camera detected")), qPrintable(cause));
        QVERIFY2(cause.contains(QLatin1String("noDevice")), qPrintable(cause));
        qInfo("screenshot: %s", qPrintable(save(QStringLiteral("zel_preview_no_camera.png"))));

        // A camera plugged in again opens, and the line goes.
        QVERIFY(zeltest::testDevice(QStringLiteral("devices.testPlug"), meeting_preview::kBlue));
        zeltest::click(shown->controls()->cameraButton());
        QTRY_VERIFY_WITH_TIMEOUT(shown->cameraTrack(), meeting_preview::kFlowMs);
        QVERIFY(!shown->cameraFailed());
        QVERIFY(shown->cameraPreview()->notice().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(meeting_preview::pointsNear(grabTile(), QColor(0, 0, 255)), 16,
                                  meeting_preview::kFlowMs);
        cameraOff();
        QVERIFY(zeltest::testDevice(QStringLiteral("devices.testPlug"), meeting_preview::kRed));
    }

    // The gear sheet's input level meters the chosen microphone through the
    // device layer a call uses: a test tone of a known peak level lights
    // the bars the decibel scale gives it.
    void theInputLevelFollowsTheTone_data()
    {
        QTest::addColumn<QString>("microphone");
        QTest::addColumn<int>("lit");
        QTest::newRow("-12 dBFS") << QStringLiteral("tone:440@-12") << 4;
        QTest::newRow("-36 dBFS") << QStringLiteral("tone:660@-36") << 2;
    }
    void theInputLevelFollowsTheTone()
    {
        QFETCH(QString, microphone);
        QFETCH(int, lit);
        MediaDevice tone;
        tone.deviceId = microphone;
        tone.kind = QStringLiteral("audioinput");
        tone.label = microphone;
        HardwareService::instance().selectAudioInput(tone);
        CallDevicePickerPanel *panel = openDevices();
        QVERIFY(panel);
        QVERIFY(preview()->devicesOpen());
        // The panel builds its rows again at each change: the row is read afresh.
        const auto bars = [panel] { return panel->micLevel()->bars(); };
        QVERIFY(panel->micLevel());
        QCOMPARE(bars()->objectName(), QStringLiteral("call-device-mic-level"));
        QTRY_COMPARE_WITH_TIMEOUT(CallAudioLevel::lit(bars()->level()), lit,
                                  meeting_preview::kFlowMs);
        // It stays there: a steady tone, read every period.
        for (int i = 0; i < 5; ++i) {
            QTest::qWait(120);
            QCOMPARE(CallAudioLevel::lit(bars()->level()), lit);
        }
        QCOMPARE(panel->micLevel()->statusText(), QStringLiteral("Input level"));
        QCOMPARE(bars()->accessibleDescription(), QStringLiteral("%1 of 5").arg(lit));
        qInfo("screenshot: %s",
              qPrintable(save(QStringLiteral("zel_preview_level_%1.png").arg(lit))));
        closeDevices();
    }
};

QTEST_MAIN(TestClientMeetingPreview)
#include "tst_client_meeting_preview.moc"
