// The device picker over the real media stack (QtMultimedia). On a machine
// without devices (as in CI) every kind shows "System default" and the
// preview meter says it is unavailable; where devices exist, only that
// nothing hangs is checked.
#include "core/analytics/zel_analytics.h"
#include "core/app_binding.h"
#include "core/callkit/media/hardware_service.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "engine/texture_registrar.h"
#include "media_capture_host.h"
#include "screens/meeting/devices/call_device_field.h"
#include "screens/meeting/devices/call_device_picker.h"
#include "screens/meeting/devices/call_devices_controller.h"
#include "screens/meeting/devices/livekit_call_device_source.h"
#include "screens/meeting/devices/livekit_mic_level_source.h"
#include "screens/meeting/devices/mic_level_row.h"
#include "theme/zel_media_query.h"
#include "wait_task.h"
#include "widgets/zel_modal_sheet.h"

#include <QAudioDevice>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QtTest>

using namespace zel;
using zeltest::wait;

class TstCallDevicesQtMedia : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pickerWithoutDevices()
    {
        // With animations on, the sheet would open and close over time. Switching them off leaves
        // the waits below to the meter, the listings and the close itself.
        ZelPlatformSettings::instance().setDisableAnimations(true);
        engine::ChannelBus bus;
        // The client side of one bus goes to the code under test and the platform side to the
        // capture host, so the calls cross a channel although both ends live in this process.
        AppBinding::setMessenger(bus.clientSide());
        engine::TextureRegistrar textures;
        zel_plugins::MediaCaptureHost host(bus.platformSide(), &textures);
        engine::MethodChannel(bus.platformSide(), QStringLiteral("zelvaro/media_stack"))
            .setMethodCallHandler([&host](const engine::MethodCall &call,
                                          std::unique_ptr<engine::MethodResult> result) {
                // When the host returns false it has left the result unanswered and still owned
                // here. Answering notImplemented ends the call, so that its caller does not wait
                // for good.
                if (!host.handle(call, result))
                    result->notImplemented();
            });
        // All three kinds must be empty. A machine with only a loudspeaker counts as having
        // devices and skips the checks on the empty fields.
        const bool bare = QMediaDevices::audioInputs().isEmpty() &&
                          QMediaDevices::videoInputs().isEmpty() &&
                          QMediaDevices::audioOutputs().isEmpty();
        qInfo("%s", bare ? "no media devices: checking the empty picker"
                         : "media devices present: checking only that nothing hangs");

        QWidget window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Declared outside the inner block because the source and the meter hold its address and
        // must be destroyed before it.
        HardwareService hardware;
        {
            LiveKitCallDeviceSource source(CallDeviceSurface::preview, {}, {}, &hardware);
            CallDevicesController controller({}, &source, CallDeviceSurface::preview);
            MicLevelDeps deps;
            deps.hardware = &hardware;
            LiveKitMicLevelSource meter(CallDeviceSurface::preview, deps);
            bool closed = false;
            // The lambda captures nothing and gets pointers as arguments. Arguments are copied
            // into the coroutine's frame, while the closure is a temporary that is gone after this
            // statement, long before the picker closes.
            auto shown = [](QWidget *w, CallDevicesController *c, LiveKitMicLevelSource *m,
                            bool *done) -> QCoro::Task<> {
                co_await showCallDevicePicker(w, c, m);
                *done = true;
            }(&window, &controller, &meter, &closed);
            // The task runs up to its first suspension as soon as it is called, so the sheet is
            // already open here without a turn of the event loop.
            const QList<ZelModalSheet *> sheets = ZelModalSheet::openSheets(&window);
            QCOMPARE(sheets.size(), 1);
            auto *panel = qobject_cast<CallDevicePickerPanel *>(sheets.at(0)->content());
            QVERIFY(panel);
            // The meter settles on a capture or on its failure.
            QTRY_VERIFY_WITH_TIMEOUT(meter.ownedTrack() || meter.status(), 10000);
            // The picker's listing ends before the picker does: a listing still
            // on its way would never be answered once the channel is gone.
            for (CallDeviceKind kind : CallDevicesController::kinds())
                QTRY_VERIFY_WITH_TIMEOUT(controller.listed(kind), 20000);
            // Checked only once every kind is listed, since a list not yet filled is empty too and
            // would prove nothing.
            if (bare) {
                for (CallDeviceKind kind : CallDevicesController::kinds()) {
                    QTRY_VERIFY(controller.devices(kind).isEmpty());
                    QCOMPARE(panel->field(kind)->shownText(), QStringLiteral("System default"));
                    QVERIFY(!panel->field(kind)->isFieldEnabled());
                }
                QCOMPARE(meter.status(), std::optional<QString>("Level meter unavailable."));
                QTRY_COMPARE(panel->micLevel()->statusText(),
                             QStringLiteral("Level meter unavailable."));
            }
            // Dismissing the sheet lets showCallDevicePicker return, which sets closed. By then
            // the meter must have given up its track, on a machine with devices as well.
            sheets.at(0)->dismiss();
            QTRY_VERIFY_WITH_TIMEOUT(closed, 10000);
            QVERIFY(!meter.ownedTrack());
        }
        // The bus is a local of this test, so the binding must drop its pointer before the bus
        // goes. The block above has already destroyed the controller, source and meter that made
        // calls through it.
        AppBinding::setMessenger(nullptr);
    }
};

QTEST_MAIN(TstCallDevicesQtMedia)
#include "tst_call_devices_qt_media.moc"
