// The devices controller over the media source and a synthetic device set:
// refreshes and hot-plugging, switches, labels, the call and preview surfaces.
#include "call_devices_rig.h"
#include "core/callkit/room/room.h"
#include "fake_room.h"
#include "screens/meeting/devices/call_device_messages.h"
#include "screens/meeting/devices/call_devices_controller.h"
#include "utils/platform.h"
#include "wait_task.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zel;
using namespace zeltest;

Q_DECLARE_METATYPE(zel::CallDeviceKind)

namespace {
// The "call_device_changed" line of a microphone switch.
QString changed(const char *result)
{
    // The word for the platform is asked for at run time, so the expected line fits whichever
    // platform the test runs on; changed("ok") gives kind, result and platform in the order the
    // events are compared in.
    return QStringLiteral("call_device_changed kind=mic,result=") + QLatin1String(result) +
           QStringLiteral(",platform=") + platformWord();
}

// A room that acknowledges a microphone switch but keeps the one it had.
class StubbornRoom : public FakeRoom
{
public:
    // The base is skipped for the first switch as well, so after select() asks for mic-default
    // this room still names no microphone in use.
    QCoro::Task<> setAudioInput(QString) override { co_return; }
};

// A room whose microphone switch waits until released.
class HangingRoom : public FakeRoom
{
public:
    SharedResult<bool> release;
    QCoro::Task<> setAudioInput(QString id) override
    {
        co_await release;
        // The base switch runs only after the release, so audioInput() names the new device no
        // earlier than that and the controller stays busy until then.
        co_await FakeRoom::setAudioInput(id);
    }
};

// A camera track of the preview that records the cameras it moved to.
class RecordingCameraTrack : public LocalVideoTrack
{
public:
    QStringList switches;
    QString current = QStringLiteral("cam-front");
    QString deviceId() const override { return current; }
    RoomOptions::VideoCapture options() const override { return {}; }
    qint64 textureId() const override { return 1; }
    QCoro::Task<> switchCamera(QString id) override
    {
        switches << id;
        current = id;
        co_return;
    }
    QCoro::Task<> stop() override { co_return; }
};
} // namespace

// Tests run the controller against a source that sits on the fixture's room or on one of the
// special rooms above, with the rig supplying hardware, recorded events and reported errors. Room,
// source and controller are made in that order, since each refers to the one before.
class TstCallDevices : public QObject
{
    Q_OBJECT
    std::unique_ptr<CallDevicesRig> rig;
    std::unique_ptr<FakeRoom> room;

    // Builds a source for the call surface on the given room, or on the fixture's room when r is
    // null. The getter keeps the plain pointer worked out here, so the room must outlive the
    // source. The camera track getter stays empty, as no preview track takes part in a call.
    std::unique_ptr<ScriptedDeviceSource> callSource(Room *r = nullptr)
    {
        Room *target = r ? r : room.get();
        return std::make_unique<ScriptedDeviceSource>(
            CallDeviceSurface::call, [target] { return target; },
            LiveKitCallDeviceSource::CameraTrackGetter(), rig->hardware.get());
    }

private Q_SLOTS:
    void init()
    {
        rig = std::make_unique<CallDevicesRig>();
        room = std::make_unique<FakeRoom>();
    }
    void cleanup()
    {
        room.reset();
        rig.reset();
    }

    void defaultDevice_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("expected");
        // The identifier "default" wins although it stands second; without it the first device is
        // taken, and an empty list gives no device at all.
        QTest::newRow("default wins") << QStringList{"usb", "default"} << "default";
        QTest::newRow("else the first") << QStringList{"usb", "hdmi"} << "usb";
        QTest::newRow("none") << QStringList{} << "";
    }
    void defaultDevice()
    {
        QFETCH(QStringList, ids);
        QFETCH(QString, expected);
        QList<CallDevice> devices;
        for (const QString &id : ids)
            devices << CallDevice{id, id, CallDeviceKind::mic};
        const auto chosen = CallDevicesController::defaultDevice(devices);
        QCOMPARE(chosen ? chosen->id : QString(), expected);
    }

    void deviceValue()
    {
        const CallDevice a{"mic-usb", "USB", CallDeviceKind::mic};
        QCOMPARE(a.toString(), QStringLiteral("CallDevice(mic)"));
        QVERIFY(a == (CallDevice{"mic-usb", "USB", CallDeviceKind::mic}));
        // Same identifier, other label: equality takes in identifier, label and kind, so a renamed
        // device counts as a different value.
        QVERIFY(!(a == (CallDevice{"mic-usb", "USB 2", CallDeviceKind::mic})));
        QVERIFY(!(a == (CallDevice{"mic-usb", "USB", CallDeviceKind::camera})));
        QCOMPARE(qHash(a), qHash(CallDevice{"mic-usb", "USB", CallDeviceKind::mic}));
        QCOMPARE(callDeviceLostMessage(CallDeviceKind::mic),
                 QStringLiteral("Microphone disconnected. Using the default one."));
        QCOMPARE(callDeviceFailedMessage(CallDeviceKind::output),
                 QStringLiteral("Couldn't switch the audio output."));
    }

    // The hot-plug table: what each change of the device set does to the
    // list, the choice, the events and the lost-device callback.
    void hotPlug_data()
    {
        QTest::addColumn<QString>("inUse");
        // Rows feed one script in hotPlug(): "default" in this column is added before the first
        // refresh, other identifiers after it, and an empty unplug removes nothing.
        QTest::addColumn<QStringList>("plug");
        QTest::addColumn<QString>("unplug");
        QTest::addColumn<QStringList>("mics");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("lost");
        // With mic-usb gone the list is just mic-default. No identifier is "default", so the first
        // device is applied, and the loss is logged before the switch to its replacement.
        QTest::newRow("device in use removed: the first")
            << "mic-usb" << QStringList{} << "mic-usb" << QStringList{"mic-default"}
            << "mic-default" << QStringList{"call_device_lost kind=mic", changed("ok")}
            << QStringList{"mic"};
        // The list left is mic-default, default; the second is taken because its identifier is
        // "default", not because of its place.
        QTest::newRow("device in use removed: the one called default")
            << "mic-usb" << QStringList{"default"} << "mic-usb"
            << QStringList{"mic-default", "default"} << "default"
            << QStringList{"call_device_lost kind=mic", changed("ok")} << QStringList{"mic"};
        QTest::newRow("unused device removed")
            << "mic-default" << QStringList{} << "mic-usb" << QStringList{"mic-default"}
            << "mic-default" << QStringList{} << QStringList{};
        // A new microphone is added at the end of the list and does not take over from mic-usb.
        QTest::newRow("new device") << "mic-usb" << QStringList{"mic-new"} << ""
                                    << QStringList{"mic-default", "mic-usb", "mic-new"} << "mic-usb"
                                    << QStringList{} << QStringList{};
    }
    void hotPlug()
    {
        QFETCH(QString, inUse);
        QFETCH(QStringList, plug);
        QFETCH(QString, unplug);
        QFETCH(QStringList, mics);
        QFETCH(QString, chosen);
        QFETCH(QStringList, events);
        QFETCH(QStringList, lost);

        auto source = callSource();
        QStringList lostKinds;
        CallDevicesController controller(
            [&](CallDeviceKind kind) {
                // The default is already applied when the creator is told.
                QCOMPARE(room->audioInput(), chosen);
                lostKinds << callDeviceKindName(kind);
            },
            source.get(), CallDeviceSurface::call, rig->reporter());
        // "default" is plugged before the call starts, so only removals count.
        for (const QString &id : plug)
            if (id == QLatin1String("default"))
                rig->stack->plug({id, QStringLiteral("System default"), "audioinput"});
        // The room has to be using the device before the refresh, since that is where the
        // controller learns what is in use.
        wait(room->setAudioInput(inUse));
        wait(controller.refresh());
        QCOMPARE(controller.selected(CallDeviceKind::mic)->id, inUse);
        // A change made before anyone listens would go unnoticed, so the test waits for the
        // subscription; the events so far are then dropped to leave only those caused by the
        // change.
        QTRY_VERIFY(rig->stack->changesListened());
        rig->analytics.clear();

        QSignalSpy changed(&controller, &CallDevicesController::changed);
        for (const QString &id : plug)
            if (id != QLatin1String("default"))
                rig->stack->plug({id, id, "audioinput"});
        if (!unplug.isEmpty())
            rig->stack->unplug(unplug);
        // Only a lower bound, as the relisting and a following switch may each emit. The list, the
        // choice and the events below fix the outcome exactly.
        QTRY_VERIFY(changed.count() >= 1);
        QTRY_COMPARE(idsOf(controller.devices(CallDeviceKind::mic)), mics);
        QTRY_COMPARE(controller.selected(CallDeviceKind::mic)->id, chosen);
        QCOMPARE(room->audioInput(), chosen);
        QTRY_COMPARE(rig->events(), events);
        QCOMPARE(lostKinds, lost);
        QVERIFY(rig->errors.isEmpty());
        // Waits until the source has nothing running, so that no pending call outlives the locals
        // it uses.
        QTRY_COMPARE(source->running, 0);
    }

    // The last device of a kind goes while in use: nothing is applied, no
    // default is announced, and the creator is told to turn the control off.
    void lastDeviceGone()
    {
        auto source = callSource();
        QStringList lost;
        QStringList noneLeft;
        CallDevicesController controller(
            [&](CallDeviceKind kind) { lost << callDeviceKindName(kind); }, source.get(),
            CallDeviceSurface::call, rig->reporter());
        // A separate callback from the one given to the constructor: for a lost device in use, the
        // first is told when a default replaced it, this one when nothing was left.
        controller.setNoneLeft([&](CallDeviceKind kind) {
            noneLeft << callDeviceKindName(kind) + u' ' + callDeviceNoneLeftMessage(kind);
        });
        wait(room->setAudioInput(QStringLiteral("mic-default")));
        wait(controller.refresh());
        QTRY_VERIFY(rig->stack->changesListened());
        // The spare microphone is removed first and the shorter list awaited, so the next removal
        // is a step of its own that leaves nothing to fall back on.
        rig->stack->unplug(QStringLiteral("mic-usb"));
        QTRY_COMPARE(idsOf(controller.devices(CallDeviceKind::mic)), QStringList{"mic-default"});
        rig->analytics.clear();

        rig->stack->unplug(QStringLiteral("mic-default"));
        QTRY_COMPARE(noneLeft, QStringList{"mic Microphone off"});
        QVERIFY(lost.isEmpty());
        QVERIFY(controller.devices(CallDeviceKind::mic).isEmpty());
        QVERIFY(!controller.chosenId(CallDeviceKind::mic));
        QVERIFY(!controller.selected(CallDeviceKind::mic));
        // Nothing was switched to, and the call no longer names the device
        // that went, so turning the microphone on later opens the default.
        QCOMPARE(rig->events(), QStringList{"call_device_lost kind=mic"});
        QTRY_COMPARE(room->audioInput(), QString());

        // So with the last camera; the output keeps its name.
        wait(room->setVideoInput(QStringLiteral("cam-front")));
        wait(room->setAudioOutput(QStringLiteral("speaker-default")));
        // This refresh lets the controller take in that the camera and the speaker are now in use,
        // so that unplugging them counts as a loss.
        wait(controller.refresh());
        rig->stack->unplug(QStringLiteral("cam-front"));
        rig->stack->unplug(QStringLiteral("speaker-default"));
        // The microphone from before, the camera and the output. The callback is made for the
        // output too, although its message is empty.
        QTRY_COMPARE(noneLeft.size(), 3);
        QVERIFY(lost.isEmpty());
        QTRY_COMPARE(room->videoInput(), QString());
        QCOMPARE(room->audioOutput(), QStringLiteral("speaker-default"));
        // The other kinds say nothing when their last device goes.
        QCOMPARE(callDeviceNoneLeftMessage(CallDeviceKind::output), QString());
        QTRY_COMPARE(source->running, 0);
    }

    void keptAcrossRefresh()
    {
        auto source = callSource();
        CallDevicesController controller({}, source.get(), CallDeviceSurface::call);
        wait(room->setAudioInput(QStringLiteral("mic-usb")));
        wait(controller.refresh());
        wait(controller.refresh());
        // chosenId() is the device in use or chosen, and may be empty; selected() falls back to
        // the default device for display.
        QCOMPARE(controller.chosenId(CallDeviceKind::mic), std::optional<QString>("mic-usb"));
        QCOMPARE(controller.selected(CallDeviceKind::camera)->id, QStringLiteral("cam-front"));
        // Nothing in use and nothing chosen: the first is shown, none is chosen.
        QVERIFY(!controller.chosenId(CallDeviceKind::output));
        QCOMPARE(controller.selected(CallDeviceKind::output)->id,
                 QStringLiteral("speaker-default"));
    }

    void failedKindKeepsItsList()
    {
        auto source = callSource();
        CallDevicesController controller({}, source.get(), CallDeviceSurface::call,
                                         rig->reporter());
        wait(controller.refresh());
        // Set after one good refresh, so the camera has an earlier list to keep. Both a camera and
        // a microphone are then plugged in: the microphone list grows while the camera list does
        // not.
        source->failKind = CallDeviceKind::camera;
        rig->stack->plug({"cam-usb", "USB camera", "videoinput"});
        rig->stack->plug({"mic-new", "New microphone", "audioinput"});
        wait(controller.refresh());
        QCOMPARE(idsOf(controller.devices(CallDeviceKind::camera)), QStringList{"cam-front"});
        QCOMPARE(idsOf(controller.devices(CallDeviceKind::mic)),
                 (QStringList{"mic-default", "mic-usb", "mic-new"}));
        QCOMPARE(idsOf(controller.devices(CallDeviceKind::output)), QStringList{"speaker-default"});
        // One failing kind is reported once and not thrown to the caller of refresh(). The
        // parameters hold kind and surface but no platform, unlike those of a failed select().
        QCOMPARE(rig->errors.size(), 1);
        QCOMPARE(rig->errors.at(0).first, QStringLiteral("enumeration refused"));
        QCOMPARE(rig->errors.at(0).second,
                 (ZelEventParameters{{"kind", QStringLiteral("camera")},
                                     {"surface", QStringLiteral("call")}}));
        QTRY_COMPARE(source->running, 0);
    }

    void disposedRefreshNotifiesNobody()
    {
        auto source = callSource();
        CallDevicesController controller({}, source.get(), CallDeviceSurface::call);
        QSignalSpy changed(&controller, &CallDevicesController::changed);
        SharedResult<bool> gate;
        // Holds the enumeration open, so the controller can be disposed while its refresh is under
        // way.
        source->gate = gate;
        bool finished = false;
        // Pointers go in as parameters, which are copied into the coroutine frame; captures would
        // be gone with the temporary lambda once this statement ends.
        auto run = [](CallDevicesController *c, bool *done) -> QCoro::Task<> {
            co_await c->refresh();
            *done = true;
        }(&controller, &finished);
        QVERIFY(!finished);
        controller.dispose();
        // The late result must be dropped: the refresh still runs to its end, but emits nothing,
        // leaves the microphone list empty and starts no further enumeration.
        gate.setValue(true);
        QTRY_VERIFY(finished);
        QCOMPARE(changed.count(), 0);
        QVERIFY(controller.devices(CallDeviceKind::mic).isEmpty());
        QCOMPARE(source->enumerations, 1);
        // The change subscription is gone too.
        source->gate.reset();
        // With the gate removed, a listing started by this signal would not be held up, and it
        // would raise the count.
        Q_EMIT source->changes();
        QTest::qWait(20);
        QCOMPARE(source->enumerations, 1);
    }

    void select_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("stubborn");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("error");
        QTest::newRow("success") << "mic-usb" << false << true << "mic-usb"
                                 << QStringList{changed("ok")} << "";
        // Picking the device already in use succeeds at once: no event, no busy phase and no
        // changed signal.
        QTest::newRow("in use") << "mic-default" << false << true << "mic-default" << QStringList{}
                                << "";
        QTest::newRow("never enumerated")
            << "mic-ghost" << false << false << "mic-default" << QStringList{changed("failed")}
            << "call_device_not_enumerated";
        // The room finishes the switch without an error but does not name mic-usb afterwards, so
        // it counts as failed and the earlier device stays shown.
        QTest::newRow("not applied") << "mic-usb" << true << false << "mic-default"
                                     << QStringList{changed("failed")} << "call_device_not_applied";
    }
    void select()
    {
        QFETCH(QString, id);
        QFETCH(bool, stubborn);
        QFETCH(bool, result);
        QFETCH(QString, chosen);
        QFETCH(QStringList, events);
        QFETCH(QString, error);

        StubbornRoom stubbornRoom;
        Room *target = stubborn ? static_cast<Room *>(&stubbornRoom) : room.get();
        wait(target->setAudioInput(QStringLiteral("mic-default")));
        auto source = callSource(target);
        CallDevicesController controller({}, source.get(), CallDeviceSurface::call,
                                         rig->reporter());
        wait(controller.refresh());
        // The stubborn room reports nothing in use: the first is shown.
        QCOMPARE(controller.selected(CallDeviceKind::mic)->id, QStringLiteral("mic-default"));
        rig->analytics.clear();

        QSignalSpy changed(&controller, &CallDevicesController::changed);
        // The label passed is the identifier, not the listed "USB microphone", and the switch to
        // mic-usb still succeeds, so the lookup does not compare whole CallDevice values.
        const bool ok = wait(controller.select(CallDevice{id, id, CallDeviceKind::mic}));
        QCOMPARE(ok, result);
        QCOMPARE(controller.selected(CallDeviceKind::mic)->id, chosen);
        QTest::qWait(0);
        QCOMPARE(rig->events(), events);
        QCOMPARE(changed.count(), events.isEmpty() ? 0 : 2); // busy, then done
        QVERIFY(!controller.busy(CallDeviceKind::mic));
        if (error.isEmpty()) {
            QVERIFY(rig->errors.isEmpty());
        } else {
            QCOMPARE(rig->errors.size(), 1);
            QCOMPARE(rig->errors.at(0).first, error);
            QCOMPARE(rig->errors.at(0).second,
                     (ZelEventParameters{{"kind", QStringLiteral("mic")},
                                         {"surface", QStringLiteral("call")},
                                         {"platform", platformWord()}}));
        }
    }

    void busyKindRefused()
    {
        HangingRoom hanging;
        auto source = callSource(&hanging);
        CallDevicesController controller({}, source.get(), CallDeviceSurface::call);
        wait(controller.refresh());
        bool firstOk = false;
        auto first = [](CallDevicesController *c, bool *out) -> QCoro::Task<> {
            const CallDevice usb{"mic-usb", "USB microphone", CallDeviceKind::mic};
            QCoro::Task<bool> selecting = c->select(usb);
            *out = co_await std::move(selecting);
        }(&controller, &firstOk);
        // QCoro tasks start running when called, so select() has marked the kind busy by the time
        // it first suspends; no event loop turn is needed here.
        QVERIFY(controller.busy(CallDeviceKind::mic));
        QVERIFY(!controller.busy(CallDeviceKind::camera));
        QVERIFY(
            !wait(controller.select({"mic-default", "Default microphone", CallDeviceKind::mic})));
        // Another kind still switches meanwhile.
        QVERIFY(wait(controller.select({"cam-front", "Front camera", CallDeviceKind::camera})));
        hanging.release.setValue(true);
        // No waiting here: setting the value resumes the whole chain, from the room's switch
        // through select() to firstOk, before setValue() returns.
        QVERIFY(firstOk);
        QVERIFY(!controller.busy(CallDeviceKind::mic));
        QCOMPARE(controller.selected(CallDeviceKind::mic)->id, QStringLiteral("mic-usb"));
    }

    void labels()
    {
        rig->stack->plug({"", "Ghost", "audioinput"});
        rig->stack->plug({"mic-blank", "   ", "audioinput"});
        rig->stack->plug({"cam-blank", "", "videoinput"});
        rig->stack->plug({"spk-named", "  Desk speaker ", "audiooutput"});
        LiveKitCallDeviceSource source(CallDeviceSurface::preview, {}, {}, rig->hardware.get());
        const QList<CallDevice> mics = wait(source.devices(CallDeviceKind::mic));
        QCOMPARE(idsOf(mics), (QStringList{"mic-default", "mic-usb", "mic-blank"}));
        // Fourth in the system's list, behind the skipped one without an identifier.
        QCOMPARE(mics.at(2).label, QStringLiteral("Microphone 4"));
        const QList<CallDevice> cams = wait(source.devices(CallDeviceKind::camera));
        // Numbers run per kind: cam-front is first and the unnamed camera second, whatever the
        // number of microphones.
        QCOMPARE(cams.at(1).label, QStringLiteral("Camera 2"));
        const QList<CallDevice> speakers = wait(source.devices(CallDeviceKind::output));
        // A label with visible text is passed on unchanged, spaces included; blankness alone
        // brings in the numbered name.
        QCOMPARE(speakers.at(1).label, QStringLiteral("  Desk speaker "));
        QCOMPARE(source.platform(), platformWord());
    }

    void whitespaceLabelThird()
    {
        // Tabs count as blank too. Here nothing is skipped, so the number equals the place in the
        // list: mic-default, mic-usb, then this one as 3.
        rig->stack->plug({"mic-blank", " \t ", "audioinput"});
        LiveKitCallDeviceSource source(CallDeviceSurface::preview, {}, {}, rig->hardware.get());
        const QList<CallDevice> mics = wait(source.devices(CallDeviceKind::mic));
        QCOMPARE(mics.size(), 3);
        QCOMPARE(mics.at(2).label, QStringLiteral("Microphone 3"));
    }

    void previewCamera()
    {
        // Captured by reference and null at first; the source asks the getter again at each
        // switch, so the track set later in the test is found without a new source.
        std::shared_ptr<RecordingCameraTrack> track;
        LiveKitCallDeviceSource source(
            CallDeviceSurface::preview, {}, [&track] { return track; }, rig->hardware.get());
        CallDevicesController controller({}, &source, CallDeviceSurface::preview, rig->reporter());
        rig->stack->plug({"cam-usb", "USB camera", "videoinput"});
        wait(controller.refresh());
        QVERIFY(!source.previewCameraOptions().deviceId);

        // No preview track: the choice is only recorded and the next track uses it.
        QVERIFY(wait(controller.select({"cam-usb", "USB camera", CallDeviceKind::camera})));
        QCOMPARE(source.selectedId(CallDeviceKind::camera), std::optional<QString>("cam-usb"));
        QCOMPARE(rig->hardware->selectedVideoInput()->deviceId, QStringLiteral("cam-usb"));
        const PreviewCameraOptions options = source.previewCameraOptions();
        QCOMPARE(options.deviceId, std::optional<QString>("cam-usb"));
        QCOMPARE(options.capture.width, 1280);
        QCOMPARE(options.capture.height, 720);
        QCOMPARE(options.capture.fps, 30);
        QCOMPARE(options.capture.maxBitrate, 1'700'000);
        QVERIFY(options.capture.frontCamera && options.capture.autoFocus &&
                options.capture.autoExposure && options.stopWhileMuted);

        // With a track, the track is switched.
        track = std::make_shared<RecordingCameraTrack>();
        QVERIFY(wait(controller.select({"cam-front", "Front camera", CallDeviceKind::camera})));
        // One entry only: cam-usb, chosen while there was no track, is not replayed on the new
        // one. The track already starts on cam-front, but the recorded choice was cam-usb, so this
        // selection is a real switch.
        QCOMPARE(track->switches, QStringList{"cam-front"});
        QCOMPARE(controller.chosenId(CallDeviceKind::camera), std::optional<QString>("cam-front"));

        // Microphone and output go to the hardware service's selections.
        QVERIFY(wait(controller.select({"mic-usb", "USB microphone", CallDeviceKind::mic})));
        QCOMPARE(rig->hardware->selectedAudioInput()->deviceId, QStringLiteral("mic-usb"));
        QCOMPARE(source.selectedId(CallDeviceKind::mic), std::optional<QString>("mic-usb"));
        QVERIFY(rig->errors.isEmpty());
    }

    void openedReportsThenRefreshes()
    {
        LiveKitCallDeviceSource source(CallDeviceSurface::preview, {}, {}, rig->hardware.get());
        CallDevicesController controller({}, &source, CallDeviceSurface::preview);
        QSignalSpy changed(&controller, &CallDevicesController::changed);
        wait(controller.opened());
        QCOMPARE(rig->events(), QStringList{"call_device_picker_opened surface=preview"});
        // The refresh fills three lists but emits once, so listeners are told once and not per
        // kind.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(idsOf(controller.devices(CallDeviceKind::mic)),
                 (QStringList{"mic-default", "mic-usb"}));
    }
};

QTEST_MAIN(TstCallDevices)
#include "tst_call_devices.moc"
