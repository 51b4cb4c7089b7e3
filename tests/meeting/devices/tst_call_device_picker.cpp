// The device picker, offscreen with real clicks: fields by device count,
// switching, the spinner of a running camera switch, the failure toast,
// dialog or sheet by window width, and the preview meter's capture released
// when the picker closes.
#include "call_devices_rig.h"
#include "fake_room.h"
#include "screens/meeting/devices/call_device_field.h"
#include "screens/meeting/devices/call_device_picker.h"
#include "screens/meeting/devices/call_devices_controller.h"
#include "screens/meeting/devices/livekit_mic_level_source.h"
#include "screens/meeting/devices/mic_level_row.h"
#include "screens/meeting/stage/call_audio_level.h"
#include "theme/zel_media_query.h"
#include "utils/app_toast.h"
#include "utils/clock.h"
#include "wait_task.h"
#include "widgets/zel_modal_sheet.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

using namespace zel;
using namespace zeltest;

namespace {
// Finishes a microphone switch without handing the identifier to FakeRoom, so the await succeeds
// but nothing is applied. That gives failedSwitchToasts the failure path without an exception.
class StubbornRoom : public FakeRoom
{
public:
    QCoro::Task<> setAudioInput(QString) override { co_return; }
};

// A preview camera track whose switch waits until released.
class SlowCameraTrack : public LocalVideoTrack
{
public:
    SharedResult<bool> release;
    QString current = QStringLiteral("cam-front");
    QString deviceId() const override { return current; }
    RoomOptions::VideoCapture options() const override { return {}; }
    qint64 textureId() const override { return 1; }
    QCoro::Task<> switchCamera(QString id) override
    {
        // The await has to come before the assignment: deviceId() goes on naming the old camera
        // while the switch is pending and names the new one only once it is released.
        co_await release;
        current = id;
    }
    QCoro::Task<> stop() override { co_return; }
};

// Clicks the widget's centre in its own coordinates. QVERIFY returns from this helper only, so for
// a null widget the failure is recorded and no click is sent, while the calling test carries on.
void click(QWidget *w)
{
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}
} // namespace

// Each test stacks a device source, a controller and a meter as locals over the rig's hardware and
// opens the picker on them. The locals are declared in that order so that they are destroyed in
// reverse, the controller before the source it points to. What follows an asynchronous step is
// polled with QTRY_ macros.
class TstCallDevicePicker : public QObject
{
    Q_OBJECT
    std::unique_ptr<CallDevicesRig> rig;
    std::unique_ptr<QWidget> window;
    // Shared by the tests and not reset in init(), so tests may only advance it and rely on
    // differences. meterDeps() hands it to the meters; only followsDevicesWhileOpen hands it to
    // the picker as well.
    ManualClock clock;
    QStringList toasts;

    // Borrows the rig's hardware and the clock by pointer, so a meter built from this must be gone
    // before cleanup() drops the rig. The room getter yields null: a preview meter opens a capture
    // of its own, and a call meter finds no microphone.
    MicLevelDeps meterDeps()
    {
        MicLevelDeps d;
        d.room = [] { return nullptr; };
        d.hardware = rig->hardware.get();
        d.clock = &clock;
        d.reportError = rig->reporter();
        return d;
    }
    void openWindow(int width)
    {
        window = std::make_unique<QWidget>();
        window->resize(width, 760);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    CallDevicePickerPanel *panelOf(ZelModalSheet *sheet)
    {
        return qobject_cast<CallDevicePickerPanel *>(sheet->content());
    }
    void shot(const QString &name) { window->grab().save(QDir::temp().filePath(name)); }

private Q_SLOTS:
    // The settings object is shared by the whole process, so once before the first test is enough.
    // With animations on, the geometry and visibility checks could meet a half-finished
    // transition.
    void initTestCase() { ZelPlatformSettings::instance().setDisableAnimations(true); }
    void init()
    {
        rig = std::make_unique<CallDevicesRig>();
        toasts.clear();
        // Collects the message texts in the order they come. The lambda captures this, which is
        // why cleanup() takes the presenter out again.
        AppToast::setPresenter([this](QWidget *, const QString &m) { toasts << m; });
    }
    void cleanup()
    {
        AppToast::setPresenter({});
        window.reset();
        rig.reset();
    }

    // One picker covers three counts: two microphones give an enabled field with an arrow, one
    // output gives a field that shows its name but is disabled, and no camera gives a disabled
    // "System default".
    void fieldsByDeviceCount()
    {
        rig->stack->unplug(QStringLiteral("cam-front"));
        openWindow(900);
        LiveKitCallDeviceSource source(CallDeviceSurface::preview, {}, {}, rig->hardware.get());
        CallDevicesController controller({}, &source, CallDeviceSurface::preview);
        LiveKitMicLevelSource meter(CallDeviceSurface::preview, meterDeps());
        ZelModalSheet *sheet = openCallDevicePicker(window.get(), &controller, &meter);
        QVERIFY(sheet);
        CallDevicePickerPanel *panel = panelOf(sheet);
        // Opening only starts the listing. Once the list and the enabled field are both there, the
        // checks below can read the fields without waiting.
        QTRY_COMPARE(controller.devices(CallDeviceKind::mic).size(), 2);
        QTRY_VERIFY(panel->field(CallDeviceKind::mic)->isFieldEnabled());

        CallDeviceField *mic = panel->field(CallDeviceKind::mic);
        QCOMPARE(mic->trailing(), QStringLiteral("arrow"));
        QCOMPARE(mic->dropField()->objectName(), QStringLiteral("call-device-field-mic"));
        CallDeviceField *camera = panel->field(CallDeviceKind::camera);
        QCOMPARE(camera->shownText(), QStringLiteral("System default"));
        QVERIFY(!camera->isFieldEnabled());
        CallDeviceField *output = panel->field(CallDeviceKind::output);
        QCOMPARE(output->shownText(), QStringLiteral("Speakers"));
        QVERIFY(!output->isFieldEnabled());
        QCOMPARE(output->trailing(), QString());
        // A disabled field does not open.
        click(output->dropField());
        QVERIFY(!output->menu());
        QVERIFY(mic->dropField()->height() >= 44);
        QVERIFY(panel->findChild<QWidget *>(QStringLiteral("call-device-mic-level")));
        QCOMPARE(rig->events(), QStringList{"call_device_picker_opened surface=preview"});
        shot(QStringLiteral("call_device_picker_dialog.png"));

        // Choosing the other microphone through the pop-up.
        click(mic->dropField());
        QVERIFY(mic->menu());
        QTRY_VERIFY(mic->menu()->isVisible());
        QVERIFY(mic->menu()->width() >= 240);
        // Entries follow the listing order, so 0 is mic-default, in use and therefore the one with
        // the check mark, and 1 is mic-usb.
        const QList<QWidget *> entries = mic->menu()->entries();
        QCOMPARE(entries.size(), 2);
        QVERIFY(entries.at(0)->findChild<QLabel *>(QStringLiteral("call-device-option-check")));
        QVERIFY(!entries.at(1)->findChild<QLabel *>(QStringLiteral("call-device-option-check")));
        QCOMPARE(entries.at(0)
                     ->findChild<QLabel *>(QStringLiteral("call-device-option-check"))
                     ->accessibleName(),
                 QStringLiteral("Selected"));
        click(entries.at(1));
        QTRY_COMPARE(controller.selected(CallDeviceKind::mic)->id, QStringLiteral("mic-usb"));
        QTRY_COMPARE(panel->field(CallDeviceKind::mic)->shownText(),
                     QStringLiteral("USB microphone"));
        // A preview choice lands in the hardware service, not in a room: this source was given no
        // room getter.
        QCOMPARE(rig->hardware->selectedAudioInput()->deviceId, QStringLiteral("mic-usb"));
        // The meter moved to the new microphone.
        QTRY_VERIFY(meter.ownedTrack() && meter.ownedTrack()->deviceId() == "mic-usb");
        QVERIFY(toasts.isEmpty());
        // Dismiss first, then wait for the meter, because its work must be over before meter,
        // controller and source leave scope.
        sheet->dismiss();
        wait(meter.stop());
    }

    // A device plugged in or taken away while the picker is open shows in it
    // at once where the platform reports it, and within the next listing
    // (two seconds) where it does not; a listing that finds nothing new
    // leaves an open list open.
    void followsDevicesWhileOpen_data()
    {
        QTest::addColumn<bool>("reported");
        QTest::newRow("the platform reports changes") << true;
        QTest::newRow("the platform reports nothing") << false;
    }
    void followsDevicesWhileOpen()
    {
        QFETCH(bool, reported);
        rig->stack->setReportsChanges(reported);
        openWindow(900);
        LiveKitCallDeviceSource source(CallDeviceSurface::preview, {}, {}, rig->hardware.get());
        CallDevicesController controller({}, &source, CallDeviceSurface::preview);
        LiveKitMicLevelSource meter(CallDeviceSurface::preview, meterDeps());
        // Passing the manual clock puts the relisting interval under the test's control; with real
        // time the silent row would have to wait two seconds a step.
        ZelModalSheet *sheet = openCallDevicePicker(window.get(), &controller, &meter,
                                                    CallDevicePickerForm::byWindow, clock);
        CallDevicePickerPanel *panel = panelOf(sheet);
        QTRY_COMPARE(panel->field(CallDeviceKind::mic)->devices().size(), 2);
        const auto micIds = [panel] { return idsOf(panel->field(CallDeviceKind::mic)->devices()); };

        rig->stack->plug({"mic-headset", "Headset microphone", "audioinput"});
        if (!reported) {
            // Real time passes here but the manual clock stands still, so no listing is due and
            // the old two devices must remain.
            QTest::qWait(50);
            QCOMPARE(micIds(), (QStringList{"mic-default", "mic-usb"}));
            clock.advance(CallDevicePickerPanel::kRelistMs);
        }
        QTRY_COMPARE(micIds(), (QStringList{"mic-default", "mic-usb", "mic-headset"}));
        shot(QStringLiteral("call_device_picker_plugged.png"));

        // The camera goes: its field says "System default" and is off.
        rig->stack->unplug(QStringLiteral("cam-front"));
        if (!reported)
            clock.advance(CallDevicePickerPanel::kRelistMs);
        QTRY_COMPARE(panel->field(CallDeviceKind::camera)->shownText(),
                     QStringLiteral("System default"));
        QVERIFY(!panel->field(CallDeviceKind::camera)->isFieldEnabled());
        QCOMPARE(controller.selected(CallDeviceKind::mic)->id, QStringLiteral("mic-default"));

        // The list is open while the devices are listed again unchanged.
        click(panel->field(CallDeviceKind::mic)->dropField());
        // QPointer turns null if the menu is deleted, so the check after the relisting can tell a
        // list that survived from one that was torn down.
        QPointer<CallDeviceMenu> list = panel->field(CallDeviceKind::mic)->menu();
        QVERIFY(list);
        QTRY_VERIFY(list->isVisible());
        // The count is taken after the list opened; it must grow before the menu is checked, or
        // the test would pass without any relisting having happened.
        const int listed = rig->stack->calls().count(QStringLiteral("devices.list"));
        clock.advance(CallDevicePickerPanel::kRelistMs);
        QTRY_VERIFY(rig->stack->calls().count(QStringLiteral("devices.list")) > listed);
        QTest::qWait(50);
        QVERIFY(list && list->isVisible());
        QCOMPARE(list->entries().size(), 3);
        list->close();

        // Closed, it lists nothing more.
        sheet->dismiss();
        wait(meter.stop());
        // Lets a listing that was under way at the dismissal be counted, so that the baseline
        // below is final.
        QTest::qWait(20);
        const int atClose = rig->stack->calls().count(QStringLiteral("devices.list"));
        clock.advance(3 * CallDevicePickerPanel::kRelistMs);
        QTest::qWait(50);
        QCOMPARE(rig->stack->calls().count(QStringLiteral("devices.list")), atClose);
    }

    void cameraSwitchShowsSpinner()
    {
        // A second camera is needed because a field with a single device is disabled and its menu
        // could not be opened.
        rig->stack->plug({"cam-usb", "USB camera", "videoinput"});
        openWindow(900);
        auto track = std::make_shared<SlowCameraTrack>();
        LiveKitCallDeviceSource source(
            CallDeviceSurface::preview, {}, [track] { return track; }, rig->hardware.get());
        CallDevicesController controller({}, &source, CallDeviceSurface::preview);
        LiveKitMicLevelSource meter(CallDeviceSurface::preview, meterDeps());
        ZelModalSheet *sheet = openCallDevicePicker(window.get(), &controller, &meter);
        CallDevicePickerPanel *panel = panelOf(sheet);
        QTRY_VERIFY(panel->field(CallDeviceKind::camera)->isFieldEnabled());
        CallDeviceField *camera = panel->field(CallDeviceKind::camera);
        click(camera->dropField());
        QVERIFY(camera->menu());
        click(camera->menu()->entries().at(1));
        QTRY_VERIFY(controller.busy(CallDeviceKind::camera));
        QTRY_COMPARE(panel->field(CallDeviceKind::camera)->trailing(), QStringLiteral("spinner"));
        camera = panel->field(CallDeviceKind::camera);
        QVERIFY(camera->findChild<QWidget *>(QStringLiteral("call-device-spinner")));
        QCOMPARE(camera->shownText(), QStringLiteral("USB camera"));
        click(camera->dropField());
        QVERIFY(!camera->menu());
        // openMenu() is called directly too, as a click alone could be stopped by a disabled
        // widget without the method itself refusing.
        QVERIFY(!camera->openMenu());
        track->release.setValue(true);
        QTRY_VERIFY(!controller.busy(CallDeviceKind::camera));
        QTRY_COMPARE(panel->field(CallDeviceKind::camera)->trailing(), QStringLiteral("arrow"));
        QCOMPARE(track->current, QStringLiteral("cam-usb"));
        sheet->dismiss();
        wait(meter.stop());
    }

    void failedSwitchToasts()
    {
        openWindow(900);
        // Declared before the source, whose getter captures it by reference. The meter does not
        // see this room: its getter comes from meterDeps() and returns null, which produces the
        // status text checked below.
        StubbornRoom room;
        LiveKitCallDeviceSource source(
            CallDeviceSurface::call, [&room] { return &room; }, {}, rig->hardware.get());
        CallDevicesController controller({}, &source, CallDeviceSurface::call);
        LiveKitMicLevelSource meter(CallDeviceSurface::call, meterDeps());
        ZelModalSheet *sheet = openCallDevicePicker(window.get(), &controller, &meter);
        CallDevicePickerPanel *panel = panelOf(sheet);
        QTRY_VERIFY(panel->field(CallDeviceKind::mic)->isFieldEnabled());
        // No call microphone: the meter says so.
        QTRY_COMPARE(panel->micLevel()->statusText(),
                     QStringLiteral("Turn on the microphone to test it."));
        CallDeviceField *mic = panel->field(CallDeviceKind::mic);
        click(mic->dropField());
        click(mic->menu()->entries().at(1));
        // Comparing the whole list proves exactly one toast. The field then falls back from
        // mic-usb, the entry clicked, to the microphone shown before.
        QTRY_COMPARE(toasts, QStringList{"Couldn't switch the microphone."});
        QTRY_COMPARE(panel->field(CallDeviceKind::mic)->shownText(),
                     QStringLiteral("Default microphone"));
        sheet->dismiss();
        wait(meter.stop());
    }

    void dialogOrSheet_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sheet");
        // 599 and 600 sit on either side of the breakpoint: the sheet is for widths below 600, the
        // dialog from 600 up.
        QTest::newRow("compact") << 480 << true;
        QTest::newRow("just compact") << 599 << true;
        QTest::newRow("medium") << 600 << false;
        QTest::newRow("expanded") << 1200 << false;
    }
    void dialogOrSheet()
    {
        QFETCH(int, width);
        QFETCH(bool, sheet);
        openWindow(width);
        LiveKitCallDeviceSource source(CallDeviceSurface::preview, {}, {}, rig->hardware.get());
        CallDevicesController controller({}, &source, CallDeviceSurface::preview);
        LiveKitMicLevelSource meter(CallDeviceSurface::preview, meterDeps());
        ZelModalSheet *opened = openCallDevicePicker(window.get(), &controller, &meter);
        QTRY_COMPARE(controller.devices(CallDeviceKind::mic).size(), 2);
        const QRect panel = opened->panel()->geometry();
        if (sheet) {
            QCOMPARE(panel.width(), width);
            // QRect::bottom() is top plus height minus one, so a panel flush with the 760 pixel
            // window ends at 759.
            QCOMPARE(panel.bottom(), window->height() - 1);
            QVERIFY(panel.height() >= 300);
            if (width == 480)
                shot(QStringLiteral("call_device_picker_sheet.png"));
        } else {
            QVERIFY(panel.width() <= CallDevicePickerPanel::kDialogMaxWidth);
            QVERIFY(panel.width() >= 400);
            QVERIFY(panel.bottom() < window->height() - 20);
        }
        opened->dismiss();
        wait(meter.stop());
    }

    void closingStopsPreviewMeter()
    {
        openWindow(900);
        LiveKitCallDeviceSource source(CallDeviceSurface::preview, {}, {}, rig->hardware.get());
        CallDevicesController controller({}, &source, CallDeviceSurface::preview);
        LiveKitMicLevelSource meter(CallDeviceSurface::preview, meterDeps());
        bool closed = false;
        // The pointers are parameters, not captures: a coroutine copies its parameters into its
        // frame, while the captures would die with the temporary lambda at the end of this
        // statement. shown keeps the task until the test ends.
        auto shown = [](QWidget *w, CallDevicesController *c, LiveKitMicLevelSource *m,
                        bool *done) -> QCoro::Task<> {
            co_await showCallDevicePicker(w, c, m);
            *done = true;
        }(window.get(), &controller, &meter, &closed);
        QTRY_VERIFY(meter.ownedTrack());
        QCOMPARE(rig->stack->runningCaptures(), 1);
        QList<ZelModalSheet *> sheets = ZelModalSheet::openSheets(window.get());
        QCOMPARE(sheets.size(), 1);
        // Live level in the row: a tone at a quarter of full scale (-12 dBFS,
        // a voice at an ordinary level) lights four of the five bars.
        rig->stack->setToneLevel(0.25);
        clock.advance(100);
        auto *bars =
            sheets.at(0)->findChild<CallAudioLevel *>(QStringLiteral("call-device-mic-level"));
        QVERIFY(bars);
        QTRY_COMPARE(CallAudioLevel::lit(bars->level()), 4);
        QCOMPARE(bars->accessibleDescription(), QStringLiteral("4 of 5"));
        QTest::keyClick(sheets.at(0), Qt::Key_Escape);
        QTRY_VERIFY(closed);
        // Checked without waiting and without the test calling meter.stop(): the meter must
        // already be stopped when showCallDevicePicker() finishes. Only the stack's capture count
        // may lag behind.
        QVERIFY(!meter.isRunning());
        QVERIFY(!meter.ownedTrack());
        QTRY_COMPARE(rig->stack->runningCaptures(), 0);
    }
};

QTEST_MAIN(TstCallDevicePicker)
#include "tst_call_device_picker.moc"
