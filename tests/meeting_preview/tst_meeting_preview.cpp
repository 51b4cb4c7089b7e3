// The meeting tab of an event, offscreen with a manual clock: who is in the
// meeting (polled with back-off while the tab's page is on top, paused while
// the application is hidden), the camera preview, joining and its failure,
// the devices and transcript buttons, and the return-to-call panel while the
// user is in this event's call.
#include "core/analytics/zel_analytics.h"
#include "screens/meeting/devices/call_devices_controller.h"
#include "screens/meeting/preview/camera_preview_widget.h"
#include "screens/meeting/preview/preview_controls.h"
#include "screens/meeting/preview/return_to_call_panel.h"
#include "screens/meeting/stage/call_control_button.h"
#include "screens/meeting/video/call_tile.h"
#include "utils/app_toast.h"
#include "widgets/images/zel_avatar.h"
#include "widgets/video/video_renderer_view.h"
#include "zel_modal_sheet.h"

#include "call_kit_rig.h"
#include "fake_analytics_client.h"
#include "preview_rig.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace zel;
using namespace zeltest;

namespace {
void click(QWidget *widget)
{
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}
} // namespace

class TstMeetingPreview : public QObject
{
    Q_OBJECT
    QStringList m_analytics;
    std::unique_ptr<CallKitRig> m_calls;
    std::unique_ptr<PreviewRig> m_rig;

    QStringList controls() const { return m_analytics.filter(QStringLiteral("ui_control")); }

    // Opens the tab and lets its first poll run.
    PreviewWidget *open(QSize size = QSize(720, 720))
    {
        m_rig->open(size);
        PreviewWidget *preview = m_rig->preview();
        if (!preview || !QTest::qWaitFor([this] { return m_rig->users.polls() == 1; }))
            return nullptr;
        return preview;
    }

private Q_SLOTS:
    void initTestCase()
    {
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_analytics));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
    }

    void init()
    {
        m_analytics.clear();
        m_calls = std::make_unique<CallKitRig>();
        m_rig = std::make_unique<PreviewRig>();
        CallKitRig *calls = m_calls.get();
        m_rig->call = [calls] { return CallKitActiveCall(*calls->kit); };
    }

    void cleanup()
    {
        m_rig.reset();
        m_calls.reset();
    }

    void isInMeetingOf_data()
    {
        QTest::addColumn<std::optional<QString>>("active");
        QTest::addColumn<bool>("inMeeting");
        QTest::newRow("no call") << std::optional<QString>() << false;
        QTest::newRow("another actor's call") << std::optional<QString>("actor-2") << false;
        QTest::newRow("this actor's call") << std::optional<QString>("actor-1") << true;
        QTest::newRow("empty identifier") << std::optional<QString>("") << false;
    }
    void isInMeetingOf()
    {
        QFETCH(std::optional<QString>, active);
        QFETCH(bool, inMeeting);
        QCOMPARE(zel::isInMeetingOf(*planningActor(), active), inMeeting);
    }

    // The camera square: the shorter side less 40, centred; the avatar: 150,
    // or less to fit with a margin of 16.
    void cameraGeometry()
    {
        QCOMPARE(CameraPreviewWidget::squareIn(QSize(600, 400)), QRect(120, 20, 360, 360));
        QCOMPARE(CameraPreviewWidget::squareIn(QSize(300, 500)), QRect(20, 120, 260, 260));
        QCOMPARE(CameraPreviewWidget::squareIn(QSize(30, 30)), QRect(15, 15, 0, 0));
        QCOMPARE(CameraPreviewWidget::avatarSideIn(QSize(600, 400)), 150);
        QCOMPARE(CameraPreviewWidget::avatarSideIn(QSize(600, 100)), 68);
        QCOMPARE(CameraPreviewWidget::avatarSideIn(QSize(20, 20)), 0);
    }

    // Nobody in the meeting: the waiting line; the first successful poll
    // shows the avatars, and a failed one keeps them.
    void waitingThenAvatars()
    {
        PreviewWidget *preview = open();
        QVERIFY(preview);
        QVERIFY(preview->waitingLabel());
        QCOMPARE(preview->waitingLabel()->text(), QStringLiteral("Waiting for others to join..."));
        QTRY_VERIFY(preview->waitingLabel()->isVisible());
        QVERIFY(preview->avatars().isEmpty());

        m_rig->users.users = {userOf(2, QStringLiteral("Bruno")),
                              userOf(3, QStringLiteral("Chiara"))};
        m_rig->clock.advance(5000);
        QCOMPARE(m_rig->users.polls(), 2);
        QVERIFY(!preview->waitingLabel());
        QCOMPARE(preview->avatars().size(), 2);
        QCOMPARE(preview->avatars().at(0)->saId(), 102);
        QCOMPARE(preview->avatars().at(1)->saId(), 103);

        m_rig->users.fail = true;
        m_rig->clock.advance(5000);
        QCOMPARE(m_rig->users.polls(), 3);
        QCOMPARE(preview->avatars().size(), 2);
        QCOMPARE(preview->poller().failures(), 1);
    }

    // Another route over the tab: due polls are skipped and not counted; the
    // polling goes on once the tab's page is on top again.
    void coveredTabSkipsPolls()
    {
        PreviewWidget *preview = open();
        QVERIFY(preview);
        ZelRouter::instance().push(QStringLiteral("/other"));
        QVERIFY(!preview->routeIsCurrent());
        m_rig->clock.advance(5000);
        m_rig->clock.advance(5000);
        m_rig->clock.advance(5000);
        QCOMPARE(m_rig->users.polls(), 1);
        QCOMPARE(preview->poller().failures(), 0);
        QCOMPARE(preview->poller().delay(), 5000);
        ZelRouter::instance().pop();
        QVERIFY(preview->routeIsCurrent());
        m_rig->clock.advance(5000);
        QCOMPARE(m_rig->users.polls(), 2);
    }

    // Failures in a row: 10 s, 20 s, then 40 s after the third and 60 s after
    // the fourth and every later one; a success goes back to 5 s.
    void backOff()
    {
        m_rig->users.fail = true;
        PreviewWidget *preview = open();
        QVERIFY(preview);
        const QList<qint64> waits{10000, 20000, 40000, 60000, 60000};
        for (int i = 0; i < waits.size(); ++i) {
            const int before = m_rig->users.polls();
            QCOMPARE(preview->poller().failures(), i + 1);
            m_rig->clock.advance(waits.at(i) - 1);
            QCOMPARE(m_rig->users.polls(), before);
            m_rig->clock.advance(1);
            QCOMPARE(m_rig->users.polls(), before + 1);
        }
        const QList<qint64> times = m_rig->users.pollTimes;
        QCOMPARE(times.at(3) - times.at(2), 40000);
        QCOMPARE(times.at(4) - times.at(3), 60000);
        QCOMPARE(times.at(5) - times.at(4), 60000);
        m_rig->users.fail = false;
        m_rig->clock.advance(60000);
        QCOMPARE(preview->poller().failures(), 0);
        const int before = m_rig->users.polls();
        m_rig->clock.advance(5000);
        QCOMPARE(m_rig->users.polls(), before + 1);
    }

    // Hidden: no polls however long; shown again: one poll at once.
    void hiddenAndShown()
    {
        PreviewWidget *preview = open();
        QVERIFY(preview);
        m_rig->engine.setLifecycleState(engine::AppLifecycleState::Resumed);
        const int before = m_rig->users.polls();
        m_rig->engine.setLifecycleState(engine::AppLifecycleState::Hidden);
        QVERIFY(!preview->poller().isRunning());
        m_rig->clock.advance(120000);
        QCOMPARE(m_rig->users.polls(), before);
        m_rig->engine.setLifecycleState(engine::AppLifecycleState::Resumed);
        QVERIFY(preview->poller().isRunning());
        QCOMPARE(m_rig->users.polls(), before + 1);
        m_rig->clock.advance(5000);
        QCOMPARE(m_rig->users.polls(), before + 2);
    }

    // A new theme or language polls at once; a poll that just failed does not.
    void themeOrLanguageChangePolls()
    {
        PreviewWidget *preview = open();
        QVERIFY(preview);
        QEvent theme(ZelThemeScope::changeEventType());
        QCoreApplication::sendEvent(preview, &theme);
        QCOMPARE(m_rig->users.polls(), 2);
        QEvent language(QEvent::LanguageChange);
        QCoreApplication::sendEvent(preview, &language);
        QCOMPARE(m_rig->users.polls(), 3);
        m_rig->users.fail = true;
        m_rig->clock.advance(5000);
        QCOMPARE(m_rig->users.polls(), 4);
        QCoreApplication::sendEvent(preview, &theme);
        QCOMPARE(m_rig->users.polls(), 4);
    }

    // The camera on and off twice: a capture each time, shown in the tile,
    // and none left running; each tap reported with its new state. The
    // microphone only changes the flag.
    void cameraOnAndOffTwice()
    {
        PreviewWidget *preview = open();
        QVERIFY(preview);
        CallControlButton *camera = preview->controls()->cameraButton();
        QCOMPARE(camera->toolTip(), QStringLiteral("Turn camera on"));
        QCOMPARE(camera->tone(), CallButtonTone::off);
        QVERIFY(preview->cameraPreview()->avatar());
        for (int round = 0; round < 2; ++round) {
            click(camera);
            QTRY_VERIFY(preview->cameraTrack());
            QVERIFY(preview->cameraOn());
            QCOMPARE(m_rig->stack->runningCaptures(), 1);
            QVERIFY(preview->cameraPreview()->tile());
            QVERIFY(!preview->cameraPreview()->avatar());
            // The camera's tile is what the preview shows.
            QTRY_VERIFY(preview->cameraPreview()->isVisible());
            QVERIFY(preview->cameraPreview()->tile()->isVisible());
            QCOMPARE(camera->toolTip(), QStringLiteral("Turn camera off"));
            QCOMPARE(camera->tone(), CallButtonTone::neutral);
            QTRY_VERIFY(!preview->cameraPreview()->renderer()->currentFrame().isNull());
            QVERIFY(preview->cameraPreview()->renderer()->isMirrored());
            click(camera);
            QVERIFY(!preview->cameraTrack());
            QVERIFY(!preview->cameraOn());
            QVERIFY(preview->cameraPreview()->avatar());
            QTRY_COMPARE(m_rig->stack->runningCaptures(), 0);
        }
        QCOMPARE(m_rig->stack->calls().filter(QStringLiteral("camera.start")).size(), 2);
        QCOMPARE(controls(),
                 (QStringList{"capture ui_control screen=meeting,control=camera,state=on",
                              "capture ui_control screen=meeting,control=camera,state=off",
                              "capture ui_control screen=meeting,control=camera,state=on",
                              "capture ui_control screen=meeting,control=camera,state=off"}));

        CallControlButton *mic = preview->controls()->microphoneButton();
        QCOMPARE(mic->toolTip(), QStringLiteral("Unmute"));
        click(mic);
        QVERIFY(preview->microphoneOn());
        QCOMPARE(mic->toolTip(), QStringLiteral("Mute"));
        QCOMPARE(mic->toggled(), std::optional<bool>(true));
        QCOMPARE(m_rig->stack->runningCaptures(), 0);
        QCOMPARE(controls().size(), 4);
    }

    // The camera captures only while the preview is seen: another tab of the
    // event, a page over it, a minimised window or a hidden application give
    // it up, keeping the choice, and it is opened again once the preview is
    // seen; a capture that opens while the preview is hidden is let go.
    void cameraFollowsWhatIsSeen_data()
    {
        QTest::addColumn<QString>("cover");
        QTest::addColumn<bool>("whileOpening");
        for (const char *cover : {"tab", "page", "minimised", "application"}) {
            QTest::addRow("%s", cover) << QString::fromLatin1(cover) << false;
            QTest::addRow("%s while opening", cover) << QString::fromLatin1(cover) << true;
        }
    }
    void cameraFollowsWhatIsSeen()
    {
        QFETCH(QString, cover);
        QFETCH(bool, whileOpening);
        PreviewWidget *preview = open();
        QVERIFY(preview);
        m_rig->engine.setLifecycleState(engine::AppLifecycleState::Resumed);
        const auto hide = [&] {
            if (cover == QLatin1String("tab"))
                m_rig->tab()->hide();
            else if (cover == QLatin1String("page"))
                ZelRouter::instance().push(QStringLiteral("/other"));
            else if (cover == QLatin1String("minimised"))
                m_rig->window->root->showMinimized();
            else
                m_rig->engine.setLifecycleState(engine::AppLifecycleState::Hidden);
        };
        const auto show = [&] {
            if (cover == QLatin1String("tab"))
                m_rig->tab()->show();
            else if (cover == QLatin1String("page"))
                ZelRouter::instance().pop();
            else if (cover == QLatin1String("minimised"))
                m_rig->window->root->showNormal();
            else
                m_rig->engine.setLifecycleState(engine::AppLifecycleState::Resumed);
        };
        const auto starts = [&] {
            return m_rig->stack->calls().filter(QStringLiteral("camera.start")).size();
        };

        if (whileOpening) {
            m_rig->stack->setHoldOpens(true);
            click(preview->controls()->cameraButton());
            QTRY_COMPARE(starts(), 1);
            hide();
            m_rig->stack->releaseHeldOpens();
            m_rig->stack->setHoldOpens(false);
            QTRY_VERIFY(!preview->cameraBusy());
        } else {
            click(preview->controls()->cameraButton());
            QTRY_VERIFY(preview->cameraTrack());
            QCOMPARE(m_rig->stack->runningCaptures(), 1);
            hide();
        }
        QVERIFY(!preview->cameraShown());
        QVERIFY(!preview->cameraTrack());
        QVERIFY(preview->cameraOn());
        QTRY_COMPARE(m_rig->stack->runningCaptures(), 0);
        // Nothing reopens it while it stays unseen.
        m_rig->clock.advance(5000);
        PreviewRig::settle();
        QCOMPARE(m_rig->stack->runningCaptures(), 0);
        QCOMPARE(starts(), 1);

        show();
        QTRY_VERIFY(preview->cameraTrack());
        QVERIFY(preview->cameraShown());
        QVERIFY(preview->cameraOn());
        QCOMPARE(m_rig->stack->runningCaptures(), 1);
        QCOMPARE(starts(), 2);
        QVERIFY(preview->cameraPreview()->tile());
        click(preview->controls()->cameraButton());
        QTRY_COMPARE(m_rig->stack->runningCaptures(), 0);
    }

    // Without a camera: the flag stays off, the avatar stays, the line under
    // it says the camera could not be opened, and one warning says why.
    void noCamera()
    {
        m_rig->stack->unplug(QStringLiteral("cam-front"));
        PreviewWidget *preview = open();
        QVERIFY(preview);
        LogRecorder logs;
        click(preview->controls()->cameraButton());
        QTRY_VERIFY(!m_rig->stack->calls().filter(QStringLiteral("camera.start")).isEmpty());
        QTRY_VERIFY(!preview->cameraBusy());
        QVERIFY(!preview->cameraOn());
        QVERIFY(!preview->cameraTrack());
        QVERIFY(preview->cameraPreview()->avatar());
        QCOMPARE(preview->controls()->cameraButton()->toolTip(), QStringLiteral("Turn camera on"));
        QCOMPARE(logs.count(QStringLiteral("Camera preview unavailable")), 1);
        int warnings = 0;
        for (const LogRecord &r : logs.records) {
            warnings += r.level == LogLevel::Warning ? 1 : 0;
            if (r.message == QLatin1String("Camera preview unavailable"))
                QCOMPARE(r.error, QStringLiteral("No camera detected (noDevice)"));
        }
        QCOMPARE(warnings, 1);
        QVERIFY(preview->cameraFailed());
        CameraPreviewWidget *camera = preview->cameraPreview();
        QCOMPARE(camera->notice(), QStringLiteral("Couldn't switch the camera."));
        QVERIFY(camera->noticeLabel() && camera->noticeLabel()->isVisible());
        QCOMPARE(camera->noticeLabel()->text(), QStringLiteral("Couldn't switch the camera."));
        QVERIFY(camera->noticeLabel()->geometry().top() >= camera->avatar()->geometry().bottom());
        QVERIFY(camera->rect().contains(camera->noticeLabel()->geometry()));

        // The camera is back: it opens and the line goes.
        m_rig->stack->plug({QStringLiteral("cam-front"), QStringLiteral("Front camera"),
                            QStringLiteral("videoinput")});
        click(preview->controls()->cameraButton());
        QTRY_VERIFY(preview->cameraTrack());
        QVERIFY(!preview->cameraFailed());
        QVERIFY(preview->cameraPreview()->notice().isEmpty());
        QVERIFY(preview->cameraPreview()->tile());
    }

    // Joining pushes "/meeting" with the actor's title and the chosen flags
    // and gives the camera up for the call, keeping the flag; back on the
    // tab the camera is opened again.
    void joinPushesTheMeetingAndReleasesTheCamera()
    {
        PreviewWidget *preview = open();
        QVERIFY(preview);
        click(preview->controls()->microphoneButton());
        click(preview->controls()->cameraButton());
        QTRY_VERIFY(preview->cameraTrack());
        m_analytics.clear();
        click(preview->controls()->joinButton());
        QCOMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/meeting"));
        QVERIFY(m_rig->meetingOptions);
        const CallOptions &options = *m_rig->meetingOptions;
        QCOMPARE(options.actorId, QStringLiteral("actor-1"));
        QCOMPARE(options.workspaceId, QStringLiteral("ws1"));
        QCOMPARE(options.title, QStringLiteral("Planning"));
        QVERIFY(options.callId.isEmpty());
        QVERIFY(options.microphoneOn);
        QVERIFY(options.cameraOn);
        QVERIFY(!options.peerUserId && !options.peerSaId);
        QCOMPARE(m_rig->meetingTitle, QStringLiteral("Planning"));
        QCOMPARE(controls(), QStringList{"capture ui_control screen=meeting,control=join"});
        // The call gets the camera: the preview's capture is gone, the flag kept.
        QVERIFY(!preview->cameraTrack());
        QVERIFY(preview->cameraOn());
        QTRY_COMPARE(m_rig->stack->runningCaptures(), 0);
        // Under the meeting screen nothing reopens it.
        m_rig->clock.advance(5000);
        QCOMPARE(m_rig->stack->runningCaptures(), 0);
        QCOMPARE(m_rig->users.polls(), 1);

        ZelRouter::instance().pop();
        QTRY_VERIFY(preview->cameraTrack());
        QVERIFY(preview->cameraOn());
        QCOMPARE(m_rig->stack->runningCaptures(), 1);
        click(preview->controls()->cameraButton());
        QTRY_COMPARE(m_rig->stack->runningCaptures(), 0);
    }

    // Joining with the camera off: nothing to release, no capture made.
    void joinWithTheCameraOff()
    {
        PreviewWidget *preview = open();
        QVERIFY(preview);
        click(preview->controls()->joinButton());
        QVERIFY(m_rig->meetingOptions);
        QVERIFY(!m_rig->meetingOptions->microphoneOn);
        QVERIFY(!m_rig->meetingOptions->cameraOn);
        ZelRouter::instance().pop();
        PreviewRig::settle();
        QVERIFY(!preview->cameraTrack());
        QVERIFY(m_rig->stack->calls().filter(QStringLiteral("camera.start")).isEmpty());
    }

    // A failure while joining: logged, and nothing changes.
    void failedJoinChangesNothing()
    {
        PreviewWidget *preview = open();
        QVERIFY(preview);
        click(preview->controls()->cameraButton());
        QTRY_VERIFY(preview->cameraTrack());
        const auto track = preview->cameraTrack();
        m_rig->meetingFails = true;
        LogRecorder logs;
        click(preview->controls()->joinButton());
        QCOMPARE(logs.count(QStringLiteral("Failed to join room: ")), 1);
        QVERIFY(logs.mentions(QStringLiteral("meeting screen unavailable")));
        QCOMPARE(ZelRouter::instance().stack().size(), 1);
        QCOMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/event"));
        QVERIFY(!m_rig->meetingOptions);
        QCOMPARE(preview->cameraTrack(), track);
        QVERIFY(preview->cameraOn());
        QCOMPARE(m_rig->stack->runningCaptures(), 1);
        QCOMPARE(m_rig->tab()->preview(), preview);
    }

    // The devices button opens the picker for the preview's devices.
    void devicesOpenThePicker()
    {
        PreviewWidget *preview = open();
        QVERIFY(preview);
        QVERIFY(!preview->devices());
        auto *button = preview->findChild<CallControlButton *>(QStringLiteral("preview-devices"));
        QVERIFY(button);
        QCOMPARE(button->toolTip(), QStringLiteral("Audio and video settings"));
        click(button);
        QVERIFY(preview->devices());
        QCOMPARE(preview->devices()->surface(), CallDeviceSurface::preview);
        QTRY_COMPARE(ZelModalSheet::openSheets(m_rig->window->root.get()).size(), 1);
        QTRY_VERIFY(m_analytics.contains(
            QStringLiteral("capture call_device_picker_opened surface=preview")));
        QTRY_COMPARE(preview->devices()->devices(CallDeviceKind::camera).size(), 1);
        ZelModalSheet::openSheets(m_rig->window->root.get()).at(0)->dismiss();
        QTRY_VERIFY(ZelModalSheet::openSheets(m_rig->window->root.get()).isEmpty());
        QTRY_COMPARE(m_rig->stack->runningCaptures(), 0);
    }

    // A microphone chosen on the preview that goes away: the default one
    // takes its place and the toast says so.
    void lostDeviceToast()
    {
        QStringList toasts;
        AppToast::setPresenter([&toasts](QWidget *, const QString &m) { toasts << m; });
        PreviewWidget *preview = open();
        QVERIFY(preview);
        click(preview->findChild<CallControlButton *>(QStringLiteral("preview-devices")));
        CallDevicesController *devices = preview->devices();
        QVERIFY(devices);
        QTRY_COMPARE(devices->devices(CallDeviceKind::mic).size(), 2);
        const CallDevice usb = devices->devices(CallDeviceKind::mic).at(1);
        QCOMPARE(usb.id, QStringLiteral("mic-usb"));
        QVERIFY(QCoro::waitFor(devices->select(usb)));
        QCOMPARE(devices->chosenId(CallDeviceKind::mic), std::optional<QString>("mic-usb"));
        QTRY_VERIFY(m_rig->stack->changesListened());
        m_rig->stack->unplug(QStringLiteral("mic-usb"));
        QTRY_COMPARE(toasts, QStringList{"Microphone disconnected. Using the default one."});
        QCOMPARE(devices->chosenId(CallDeviceKind::mic), std::optional<QString>("mic-default"));
        ZelModalSheet::openSheets(m_rig->window->root.get()).at(0)->dismiss();
        QTRY_VERIFY(ZelModalSheet::openSheets(m_rig->window->root.get()).isEmpty());
        QTRY_COMPARE(m_rig->stack->runningCaptures(), 0);
        AppToast::setPresenter({});
    }

    // The transcript button reports and opens the stored transcript.
    void transcriptFromThePreview()
    {
        PreviewWidget *preview = open();
        QVERIFY(preview);
        click(preview->controls()->transcriptButton());
        QCOMPARE(controls(), QStringList{"capture ui_control screen=meeting,control=transcript"});
        QTRY_VERIFY(
            m_analytics.contains(QStringLiteral("capture transcript_opened surface=preview")));
    }

    // In this event's call the tab offers the way back; the panel turns back
    // into the preview when the call ends. Another actor's call changes nothing.
    void returnToCallWhileInTheCall()
    {
        CallOptions other = CallKitRig::chatMeeting();
        other.actorId = QStringLiteral("actor-2");
        QVERIFY(m_calls->startMeeting(other));
        m_rig->open();
        QVERIFY(m_rig->preview());
        QVERIFY(!m_rig->tab()->returnPanel());
        Outcome ended;
        auto t = track(m_calls->kit->endCall(), &ended);
        QTRY_VERIFY(ended.done);
        QTRY_VERIFY(!m_calls->kit->IsActiveCall());

        QVERIFY(m_calls->startMeeting());
        QTRY_VERIFY(m_rig->tab()->returnPanel());
        QVERIFY(!m_rig->tab()->preview());
        ReturnToCallPanel *panel = m_rig->tab()->returnPanel();
        QCOMPARE(panel->heading()->text(), QStringLiteral("You're in this meeting"));
        QCOMPARE(panel->returnButton()->text(), QStringLiteral("Return to call"));
        QTRY_VERIFY(panel->isVisible());

        m_analytics.clear();
        click(panel->transcriptButton());
        QTRY_VERIFY(
            m_analytics.contains(QStringLiteral("capture transcript_opened surface=preview")));
        click(panel->returnButton());
        QVERIFY(m_analytics.contains(
            QStringLiteral("capture ui_control screen=event,control=return_to_call")));
        QVERIFY(m_analytics.contains(
            QStringLiteral("capture ui_control screen=meeting,control=transcript")));
        QCOMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/meeting"));
        QVERIFY(m_rig->meetingOptions);
        QCOMPARE(m_rig->meetingOptions->actorId, QStringLiteral("actor-1"));
        QCOMPARE(m_rig->meetingTitle, QStringLiteral("Planning"));
        ZelRouter::instance().pop();

        Outcome ended2;
        auto t2 = track(m_calls->kit->endCall(), &ended2);
        QTRY_VERIFY(ended2.done);
        QTRY_VERIFY(m_rig->tab()->preview());
        QVERIFY(!m_rig->tab()->returnPanel());
        PreviewRig::settle();
        QTRY_VERIFY(m_rig->tab()->preview()->isVisible());
        QVERIFY(!m_rig->tab()->preview()->cameraOn());
    }
};

QTEST_MAIN(TstMeetingPreview)
#include "tst_meeting_preview.moc"
