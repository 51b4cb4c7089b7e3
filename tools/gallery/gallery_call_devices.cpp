/*
 * Opens the call device picker over a plain page, as a dialog or a sheet, with invented devices
 * and a constant microphone level. GalleryDeviceSource supplies the devices through the
 * controller, while SteadyMedia hands the level meter a track whose statistics never change. The
 * meter runs on a manual clock, so it moves when the page advances that clock. PickerPage owns all
 * of these, opens the picker on its first show event and takes them down in a set order.
 */
#include "gallery_call_devices.h"

#include "core/callkit/media/hardware_service.h"
#include "screens/meeting/devices/call_device_picker.h"
#include "screens/meeting/devices/call_devices_controller.h"
#include "screens/meeting/devices/livekit_call_device_source.h"
#include "screens/meeting/devices/livekit_mic_level_source.h"
#include "theme/zel_media_query.h"
#include "utils/clock.h"
#include "utils/detached.h"
#include "widgets/zel_widget.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace zel::gallery {

namespace {
constexpr int kWidth = 760;
constexpr int kHeight = 620;

// A fixed set of devices: two microphones, one camera, two outputs.
class GalleryDeviceSource : public LiveKitCallDeviceSource
{
public:
    // The base constructor already needs the hardware service, before this object exists;
    // hardware() is static, so it can be called at that point.
    explicit GalleryDeviceSource(QObject *parent)
        : LiveKitCallDeviceSource(CallDeviceSurface::preview, {}, {}, &hardware(), parent)
    {}
    QCoro::Task<QList<CallDevice>> devices(CallDeviceKind kind) override
    {
        switch (kind) {
        case CallDeviceKind::mic:
            co_return QList<CallDevice>{
                {QStringLiteral("default"), QStringLiteral("Default microphone"), kind},
                {QStringLiteral("usb"), QStringLiteral("USB headset microphone"), kind}};
        case CallDeviceKind::camera:
            co_return QList<CallDevice>{
                {QStringLiteral("front"), QStringLiteral("Integrated camera"), kind}};
        case CallDeviceKind::output:
            co_return QList<CallDevice>{
                {QStringLiteral("default"), QStringLiteral("Speakers"), kind},
                {QStringLiteral("usb"), QStringLiteral("USB headset"), kind}};
        }
        // Reached only by a value outside the three kinds above, for which the answer is an empty
        // list.
        co_return {};
    }
    // The ids must be among those devices() lists for the same kind. For the microphone and the
    // output the choice is the second entry, so the selection mark is not simply on the first row.
    std::optional<QString> selectedId(CallDeviceKind kind) const override
    {
        if (kind == CallDeviceKind::camera)
            return QStringLiteral("front");
        return QStringLiteral("usb");
    }

private:
    // A service of its own, so the picture never reads the machine's devices.
    static HardwareService &hardware()
    {
        // Created on first use and kept until the program ends, so it outlives the sources that
        // hold its address.
        static HardwareService service;
        return service;
    }
};

// A capture that always reads the same level.
class SteadyTrack : public LocalAudioTrack
{
public:
    QString deviceId() const override { return QStringLiteral("usb"); }
    RoomOptions::AudioCapture options() const override { return {}; }
    QCoro::Task<AudioCaptureStats> stats() override { co_return AudioCaptureStats{0, 0.62, true}; }
    QCoro::Task<> stop() override { co_return; }
};

// Ignores the requested device and options: a microphone is a new SteadyTrack on each call, while
// camera and screen requests yield a null track.
class SteadyMedia : public LocalMediaSource
{
public:
    QCoro::Task<std::shared_ptr<LocalAudioTrack>> openMicrophone(QString,
                                                                 RoomOptions::AudioCapture) override
    {
        co_return std::make_shared<SteadyTrack>();
    }
    QCoro::Task<std::shared_ptr<LocalVideoTrack>> openCamera(QString,
                                                             RoomOptions::VideoCapture) override
    {
        co_return std::shared_ptr<LocalVideoTrack>();
    }
    QCoro::Task<std::shared_ptr<LocalVideoTrack>> openScreen(QString,
                                                             RoomOptions::VideoCapture) override
    {
        co_return std::shared_ptr<LocalVideoTrack>();
    }
};

// A page behind the picker that opens it once on screen, at rest.
class PickerPage : public QWidget
{
public:
    explicit PickerPage(CallDevicePickerForm form)
        : m_form(form)
    {
        setFixedSize(kWidth, kHeight);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 24, 24, 24);
        for (const char *line : {"Design review", "Starts in 5 minutes", "Camera and microphone"}) {
            auto *label = zelMakeLabel(QString::fromUtf8(line));
            column->addWidget(label);
        }
        column->addStretch(1);
        m_source = new GalleryDeviceSource(this);
        m_controller =
            new CallDevicesController({}, m_source, CallDeviceSurface::preview, {}, this);
        MicLevelDeps deps;
        // The meter gets the addresses of page members here, not copies, which is why the
        // destructor has to delete it while they still exist.
        deps.media = &m_media;
        deps.clock = &m_clock;
        deps.hardware = nullptr;
        deps.reportError = [](const std::exception_ptr &, const ZelEventParameters &) {};
        m_meter = new LiveKitMicLevelSource(CallDeviceSurface::preview, deps, this);
    }

    // The meter reads the page's clock and media until it goes.
    ~PickerPage() override
    {
        // Left to Qt, these children would be deleted by the QObject base, after m_media and
        // m_clock are already gone. The explicit order also removes the controller before the
        // source it was given.
        delete m_meter;
        delete m_controller;
        delete m_source;
    }

protected:
    bool event(QEvent *event) override
    {
        // A widget gets a show event every time it reappears, so the flag limits the opening to
        // the first. It is raised before the picker opens, because processEvents() below could
        // deliver another event to this function.
        if (event->type() == QEvent::Show && !m_opened) {
            m_opened = true;
            ZelPlatformSettings &settings = ZelPlatformSettings::instance();
            // The animation switch belongs to a shared settings object. It is turned off just for
            // the opening, so the picker stands at its final place at once, and then returns to
            // its previous value for the other pages.
            const bool still = settings.disableAnimations();
            settings.setDisableAnimations(true);
            openCallDevicePicker(this, m_controller, m_meter, m_form);
            settings.setDisableAnimations(still);
            // One meter period: the bars show the steady level.
            m_clock.advance(100);
            // Runs what the clock step left in the event queue now, rather than after the page has
            // been shown.
            QCoreApplication::processEvents();
        }
        return QWidget::event(event);
    }

private:
    CallDevicePickerForm m_form;
    GalleryDeviceSource *m_source;
    CallDevicesController *m_controller;
    LiveKitMicLevelSource *m_meter;
    SteadyMedia m_media;
    ManualClock m_clock;
    bool m_opened = false;
};
} // namespace

QWidget *callDevicePickerDialogPage()
{
    return new PickerPage(CallDevicePickerForm::dialog);
}

QWidget *callDevicePickerSheetPage()
{
    return new PickerPage(CallDevicePickerForm::sheet);
}

} // namespace zel::gallery
