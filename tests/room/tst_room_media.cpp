// Local media through the media stack's channel, with a synthetic device set:
// device order and the default, change reports, selections, microphone and
// camera captures and their failures, the audio visualiser and the video
// renderer.
#include "core/app_binding.h"
#include "core/callkit/media/audio_visualizer.h"
#include "core/callkit/media/call_media_channel.h"
#include "core/callkit/media/hardware_service.h"
#include "core/callkit/media/media_stack_channel.h"
#include "engine/engine.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "synthetic_media_stack.h"
#include "wait_task.h"
#include "widgets/video/video_renderer_view.h"
#include "zel_colors.h"

#include <QPainter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using namespace zel;
using zeltest::SyntheticMediaStack;
using zeltest::wait;

// Lets a test table hold a device list as a column, as defaultDevice_data() does. It specialises a
// Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<zel::MediaDevice>)

namespace {
// Keeps the order of the list, so comparing the ids also checks the order of the devices.
QStringList idsOf(const QList<MediaDevice> &devices)
{
    QStringList out;
    for (const MediaDevice &d : devices)
        out << d.deviceId;
    return out;
}

MediaDevice device(const QString &id, const QString &kind = QStringLiteral("audioinput"))
{
    return {id, id.toUpper(), kind};
}

// The code of the RoomError a task fails with; empty when it does not fail.
template <class T> QString failureCode(QCoro::Task<T> task)
{
    // Only a RoomError is turned into a code. An exception of another type leaves the helper, so
    // it cannot pass for a task that succeeded.
    try {
        wait(std::move(task));
    } catch (const RoomError &e) {
        return e.code();
    }
    return {};
}
} // namespace

// Each test talks over an in-process channel bus: the synthetic stack answers on the platform
// side, and the classes under test send through the messenger bound in AppBinding, the client
// side. Many replies come back later, so results are awaited with wait() or polled with QTRY.
class TstRoomMedia : public QObject
{
    Q_OBJECT
    std::unique_ptr<engine::ChannelBus> m_bus;
    std::unique_ptr<SyntheticMediaStack> m_stack;
    // Built once with the test object, before a messenger is bound, and used with the new bus of
    // every test.
    MediaStackChannel m_channel;

private Q_SLOTS:
    // Qt Test runs this before every test function and every table row, so no plugged device, call
    // log or running capture carries over.
    void init()
    {
        m_bus = std::make_unique<engine::ChannelBus>();
        m_stack = std::make_unique<SyntheticMediaStack>(m_bus->platformSide());
        AppBinding::setMessenger(m_bus->clientSide());
    }
    // Goes in the reverse order of init(): the binding first, since the messenger belongs to the
    // bus, then the stack, which works on the bus's platform side, and the bus last.
    void cleanup()
    {
        AppBinding::setMessenger(nullptr);
        m_stack.reset();
        m_bus.reset();
    }

    void devicesInOrder()
    {
        HardwareService service;
        const QList<MediaDevice> all = wait(service.enumerateDevices());
        QCOMPARE(idsOf(all),
                 (QStringList{"mic-default", "mic-usb", "cam-front", "speaker-default"}));
        // The service keeps the list it returned, and devicesOfKind() filters that copy without
        // asking the stack again.
        QCOMPARE(service.devices(), all);
        QCOMPARE(idsOf(service.devicesOfKind(MediaDevice::kAudioInput)),
                 (QStringList{"mic-default", "mic-usb"}));
        QCOMPARE(all.at(1).label, QStringLiteral("USB microphone"));
        QCOMPARE(idsOf(service.devicesOfKind(MediaDevice::kAudioOutput)),
                 QStringList{"speaker-default"});
    }

    void defaultDevice_data()
    {
        QTest::addColumn<QList<MediaDevice>>("devices");
        QTest::addColumn<QString>("expected");
        // The device with the id default wins although it stands second in the list.
        QTest::newRow("named default wins")
            << QList<MediaDevice>{device("usb"), device("default")} << "default";
        QTest::newRow("else the first")
            << QList<MediaDevice>{device("usb"), device("hdmi")} << "usb";
        QTest::newRow("none") << QList<MediaDevice>{} << "";
    }
    void defaultDevice()
    {
        QFETCH(QList<MediaDevice>, devices);
        QFETCH(QString, expected);
        const auto chosen = defaultMediaDevice(devices);
        // An empty string stands for no device here, which is what the row with the empty list
        // expects.
        QCOMPARE(chosen ? chosen->deviceId : QString(), expected);
    }

    void changesAndSelection()
    {
        HardwareService service;
        // Fills the service's list before the spies are attached, so that only the later plug and
        // unplug count as changes.
        wait(service.enumerateDevices());
        QSignalSpy changed(&service, &HardwareService::devicesChanged);
        QSignalSpy selected(&service, &HardwareService::selectionChanged);
        service.subscribe();
        QVERIFY(service.isListening());
        // The subscription reaches the stack through the bus and not at once. An unplug before
        // that would be reported to nobody, and the wait below would run out.
        QTRY_VERIFY(m_stack->changesListened());
        m_stack->unplug(QStringLiteral("mic-usb"));
        // The report has to have updated the list by the time the signal is out, because the
        // devices are read straight after it.
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(idsOf(service.devicesOfKind(MediaDevice::kAudioInput)),
                 QStringList{"mic-default"});
        m_stack->plug({"cam-usb", "USB camera", "videoinput"});
        QTRY_COMPARE(changed.count(), 2);
        QCOMPARE(idsOf(service.devicesOfKind(MediaDevice::kVideoInput)),
                 (QStringList{"cam-front", "cam-usb"}));

        // Enumerating and receiving changes select nothing; a selection exists only after a select
        // call.
        QVERIFY(!service.selectedAudioInput());
        // Index 1 is the camera just plugged in, since a new device comes after the ones already
        // there.
        const MediaDevice cam = service.devicesOfKind(MediaDevice::kVideoInput).at(1);
        const MediaDevice speaker = service.devicesOfKind(MediaDevice::kAudioOutput).at(0);
        service.selectVideoInput(cam);
        service.selectAudioOutput(speaker);
        service.selectAudioInput(service.devicesOfKind(MediaDevice::kAudioInput).at(0));
        // Three selections give three signals, sent within the calls, so no waiting is needed
        // here.
        QCOMPARE(selected.count(), 3);
        QCOMPARE(service.selectedVideoInput()->deviceId, QStringLiteral("cam-usb"));
        QCOMPARE(service.selectedAudioOutput()->deviceId, QStringLiteral("speaker-default"));
        QCOMPARE(service.selectedAudioInput()->deviceId, QStringLiteral("mic-default"));

        // No reports once nobody listens.
        service.unsubscribe();
        QVERIFY(!service.isListening());
        m_stack->unplug(QStringLiteral("cam-usb"));
        // Gives a stray report time to arrive. Without the wait the count would still be 2 even if
        // the service had gone on listening.
        QTest::qWait(50);
        QCOMPARE(changed.count(), 2);
    }

    // The engine, and its messenger with it, went while views still
    // subscribed to the change reports (the client's window closed during a
    // call): the last one to leave does not touch the freed messenger, a
    // subscriber that comes meanwhile listens on the messenger bound then,
    // and that stream ends when the last one leaves.
    void changesAfterTheEngineWent_data()
    {
        QTest::addColumn<bool>("stayedSubscribed");
        QTest::newRow("all left after it went") << false;
        QTest::newRow("one stayed while another came") << true;
    }
    void changesAfterTheEngineWent()
    {
        QFETCH(bool, stayedSubscribed);
        HardwareService service;
        // A real engine instead of the test's bus, because the test needs a messenger that
        // disappears together with its owner.
        auto gone = std::make_unique<engine::Engine>(engine::EngineProject{});
        AppBinding::ensureInitialized(gone.get());
        service.subscribe();
        QVERIFY(service.isListening());
        gone.reset();
        QVERIFY(!AppBinding::messenger());
        // In the first row the only subscriber leaves while no messenger is bound. In the second
        // it stays, so the service goes on counting one subscriber whose stream is dead.
        if (!stayedSubscribed) {
            service.unsubscribe();
            QVERIFY(!service.isListening());
        }
        AppBinding::ensureInitialized(nullptr);
        // From here the messenger is the bus again, on which the synthetic stack answers.
        AppBinding::setMessenger(m_bus->clientSide());

        wait(service.enumerateDevices());
        QSignalSpy changed(&service, &HardwareService::devicesChanged);
        // In the second row this is the second subscriber, not the first. The service still has to
        // open a stream on the new messenger; going by the count alone it would take the dead one
        // as good enough.
        service.subscribe();
        QTRY_VERIFY(m_stack->changesListened());
        m_stack->unplug(QStringLiteral("mic-usb"));
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(idsOf(service.devicesOfKind(MediaDevice::kAudioInput)),
                 QStringList{"mic-default"});

        // With one subscriber left over from before, the first leave takes the count from 2 to 1
        // and the service keeps listening. Only the second leave ends it.
        service.unsubscribe();
        if (stayedSubscribed) {
            QVERIFY(service.isListening());
            service.unsubscribe();
        }
        QVERIFY(!service.isListening());
        // The cancel also travels over the bus, so the stack notices it a little later than the
        // service does.
        QTRY_VERIFY(!m_stack->changesListened());
    }

    // A call's media session outlived the engine it listened on (the
    // client's window closed during a call): closing it leaves the freed
    // messenger alone, and the next session listens on the engine bound then.
    void callSessionOutlivesTheEngine()
    {
        // Takes off the bus that init() bound, because this test binds engines of its own.
        AppBinding::setMessenger(nullptr);
        struct FakeCallMedia
        {
            // Declared before the sink, so the sink is destroyed first, while the engine it came
            // from still exists.
            engine::Engine engine{engine::EngineProject{}};
            std::unique_ptr<engine::EventSink> sink;
            FakeCallMedia()
            {
                engine::MethodChannel(engine.platformMessenger(),
                                      QString::fromLatin1(MediaStackChannel::kChannel))
                    .setMethodCallHandler([](const engine::MethodCall &call,
                                             std::unique_ptr<engine::MethodResult> r) {
                        // Only the create call needs a body. The session id 7 comes back in the
                        // event sent further down, which ties that event to this session; other
                        // calls just succeed.
                        if (call.method == QLatin1String("call.create"))
                            r->success(engine::Value(engine::ValueMap{
                                {engine::Value("sessionId"), engine::Value(int64_t(7))}}));
                        else
                            r->success();
                    });
                engine::EventChannel(engine.platformMessenger(),
                                     QString::fromLatin1(CallMediaChannel::kEvents))
                    .setStreamHandler(
                        {[this](const engine::Value &, std::unique_ptr<engine::EventSink> s)
                             -> std::optional<engine::StreamError> {
                             // Kept so that the test can send events itself and see whether the
                             // stream is still open.
                             sink = std::move(s);
                             return std::nullopt;
                         },
                         {}});
                // Binds the engine last, once both handlers are in place, so that a session opened
                // on it finds them ready.
                AppBinding::ensureInitialized(&engine);
            }
            // No sink means nobody has listened yet, and an inactive one means the listener has
            // cancelled.
            bool listened() const { return sink && sink->isActive(); }
        };
        // Declared before the engines, so it runs after they are gone. It also runs when a check
        // fails, since a failed QVERIFY returns from the function.
        const auto unbind = qScopeGuard([] { AppBinding::ensureInitialized(nullptr); });

        auto gone = std::make_unique<FakeCallMedia>();
        std::unique_ptr<CallMediaChannel> early = wait(CallMediaChannel::open(QString()));
        QTRY_VERIFY(gone->listened());
        gone.reset();
        QVERIFY(!AppBinding::messenger());
        // Destroyed while no messenger is bound. Its clean-up would normally cancel the event
        // stream, and here there is nothing left to send that to.
        early.reset();

        FakeCallMedia bound;
        std::unique_ptr<CallMediaChannel> later = wait(CallMediaChannel::open(QString()));
        QTRY_VERIFY(bound.listened());
        QSignalSpy failed(later.get(), &CallMediaChannel::failed);
        // An error event with the session's own id has to come out as one failed signal.
        bound.sink->success(
            engine::Value(engine::ValueMap{{engine::Value("sessionId"), engine::Value(int64_t(7))},
                                           {engine::Value("event"), engine::Value("error")},
                                           {engine::Value("message"), engine::Value("boom")}}));
        QTRY_COMPARE(failed.count(), 1);
        // Closes the session properly this time, with its engine alive, and the stream on the
        // engine's side has to end.
        wait(later->close());
        later.reset();
        QTRY_VERIFY(!bound.listened());
    }

    void microphoneCapture()
    {
        auto track = wait(m_channel.openMicrophone(QString(), RoomOptions::AudioCapture{}));
        QCOMPARE(track->deviceId(), QStringLiteral("mic-default"));
        // The log entry is the method, a space and the device id. The trailing space shows that an
        // empty id was sent and that the stack chose the default microphone.
        QVERIFY(m_stack->calls().contains(QStringLiteral("microphone.start ")));
        const AudioCaptureStats first = wait(track->stats());
        const AudioCaptureStats second = wait(track->stats());
        QVERIFY(first.active);
        // The byte count has to grow from one reading to the next, which shows that the figures
        // come from a running capture.
        QVERIFY(second.bytes > first.bytes);
        QCOMPARE(second.level, 0.5);
        wait(track->stop());
        // Stopping twice is allowed: the second call ends without an error and sends nothing, so
        // the stack sees a single stop.
        wait(track->stop());
        QCOMPARE(m_stack->calls().count(QStringLiteral("microphone.stop")), 1);
        // Reading the figures after the stop fails with a code instead of returning old numbers.
        QCOMPARE(failureCode(track->stats()), QStringLiteral("noCapture"));
    }

    void openFailures_data()
    {
        QTest::addColumn<QString>("unplug");
        QTest::addColumn<bool>("silentChannel");
        QTest::addColumn<QString>("code");
        // The asked-for device is gone, so opening fails; it does not fall back to the default
        // microphone.
        QTest::newRow("unplugged microphone") << "mic-usb" << false << "noDevice";
        QTest::newRow("no media stack") << "" << true << "captureFailed";
    }
    void openFailures()
    {
        QFETCH(QString, unplug);
        QFETCH(bool, silentChannel);
        QFETCH(QString, code);
        if (!unplug.isEmpty())
            m_stack->unplug(unplug);
        // Setting an empty handler leaves the channel with nobody to answer. The missing answer
        // has to become an ordinary RoomError and not an endless wait.
        if (silentChannel)
            m_bus->platformSide()->setMessageHandler(QStringLiteral("zelvaro/media_stack"), {});
        QCOMPARE(failureCode(m_channel.openMicrophone(QStringLiteral("mic-usb"),
                                                      RoomOptions::AudioCapture{})),
                 code);
        // A failed open must not leave a capture running on the stack.
        QCOMPARE(m_stack->runningCaptures(), 0);
    }

    void cameraCaptureAndRenderer()
    {
        auto track = wait(m_channel.openCamera(QString(), RoomOptions::VideoCapture{}));
        QCOMPARE(track->deviceId(), QStringLiteral("cam-front"));
        QVERIFY(track->textureId() != 0);
        QVERIFY(track->options().frontCamera);

        VideoRendererView view;
        view.resize(320, 240);
        // The view is given the track and the store its texture id points into, and can show a
        // frame at once.
        view.setLocalTrack(QStringLiteral("TR_cam"), track, m_stack->textures());
        QCOMPARE(view.publicationSid(), QStringLiteral("TR_cam"));
        QVERIFY(!view.currentFrame().isNull());
        // The default mirror setting is automatic, and a local front camera is mirrored under it.
        // Off overrules that, and Auto brings it back.
        QVERIFY(view.isMirrored());
        view.setMirror(VideoMirror::Off);
        QVERIFY(!view.isMirrored());
        view.setMirror(VideoMirror::Auto);
        const QImage shot = view.grab().toImage();
        QVERIFY(shot.save(QDir::temp().filePath(QStringLiteral("zel_video_local.png"))));
        // Contain keeps the whole 16:9 picture, so the 4:3 view shows bars.
        QCOMPARE(shot.pixelColor(2, 2), QColor(ZelColors::dark().surface.q()));

        // A switch to an unknown camera fails but leaves the track usable: the switch to the newly
        // plugged one below works on the same track.
        QCOMPARE(failureCode(track->switchCamera(QStringLiteral("cam-none"))),
                 QStringLiteral("noDevice"));
        m_stack->plug({"cam-usb", "USB camera", "videoinput"});
        wait(track->switchCamera(QStringLiteral("cam-usb")));
        QCOMPARE(track->deviceId(), QStringLiteral("cam-usb"));
        wait(track->stop());
        QCOMPARE(track->textureId(), 0);
        // The test does not tell the view about the stop. The view has to notice by itself that
        // the track has no texture any more.
        QVERIFY(view.currentFrame().isNull());
        QCOMPARE(m_stack->runningCaptures(), 0);
    }

    void screenCapture()
    {
        RoomOptions options;
        auto track = wait(m_channel.openScreen(QStringLiteral("screen:0"), options.screenShare));
        QCOMPARE(track->deviceId(), QStringLiteral("screen:0"));
        // The size and the frame rate come from the default screen share options, as the test sets
        // neither.
        QCOMPARE(track->options().width, 1920);
        QCOMPARE(track->options().fps, 15);
        QVERIFY(track->textureId() != 0);
        QVERIFY(!m_stack->textures()->frame(track->textureId()).isNull());
        QVERIFY(m_stack->calls().contains(QStringLiteral("screen.start screen:0")));
        // A shared screen has no camera to move to.
        QCOMPARE(failureCode(track->switchCamera(QStringLiteral("cam-front"))),
                 QStringLiteral("captureFailed"));
        wait(track->stop());
        QCOMPARE(track->textureId(), 0);
        QCOMPARE(m_stack->runningCaptures(), 0);
        QVERIFY(m_stack->calls().contains(QStringLiteral("screen.stop")));

        // A source the stack does not know fails with its own code, apart from the one a camera
        // switch on a screen gives.
        QCOMPARE(
            failureCode(m_channel.openScreen(QStringLiteral("window:77"), options.screenShare)),
            QStringLiteral("noSource"));
        QCOMPARE(m_stack->runningCaptures(), 0);
    }

    // A frame fitted to the view: contain keeps it whole between bars, cover
    // fills the view and crops, a mirrored one is flipped about the centre.
    void fitFrame_data()
    {
        QTest::addColumn<int>("fit");
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<QSize>("view");
        QTest::addColumn<QRect>("target");
        QTest::addColumn<QRgb>("leftColour");
        const QRgb red = qRgb(255, 0, 0);
        const QRgb blue = qRgb(0, 0, 255);
        // A 16:9 frame at a width of 160 is 90 high. The 30 rows left over in a view of 120 are
        // split evenly, so the picture starts at 15.
        QTest::newRow("contain, bars above and below")
            << int(VideoFit::Contain) << false << QSize(160, 120) << QRect(0, 15, 160, 90) << red;
        // To fill 90 by 90 the 320 by 180 frame is halved to 160 by 90, and 35 columns are cut on
        // each side. The colour border stays in the middle, so red is still on the left.
        QTest::newRow("cover, cropped at the sides")
            << int(VideoFit::Cover) << false << QSize(90, 90) << QRect(0, 0, 90, 90) << red;
        // Mirroring swaps the colours but leaves the target rectangle where it was.
        QTest::newRow("contain, mirrored")
            << int(VideoFit::Contain) << true << QSize(160, 120) << QRect(0, 15, 160, 90) << blue;
        QTest::newRow("cover, mirrored")
            << int(VideoFit::Cover) << true << QSize(90, 90) << QRect(0, 0, 90, 90) << blue;
    }

    void fitFrame()
    {
        QFETCH(int, fit);
        QFETCH(bool, mirrored);
        QFETCH(QSize, view);
        QFETCH(QRect, target);
        QFETCH(QRgb, leftColour);
        // 16:9, red on the left half and blue on the right.
        QImage frame(320, 180, QImage::Format_RGB32);
        // Blue everywhere first, then red over the left half. The two halves differ, so a flip
        // shows in a single pixel.
        frame.fill(qRgb(0, 0, 255));
        QPainter(&frame).fillRect(0, 0, 160, 180, qRgb(255, 0, 0));
        QRect placed;
        const QImage fitted =
            VideoRendererView::fitFrame(frame, view, VideoFit(fit), mirrored, &placed);
        QCOMPARE(placed, target);
        // The returned image covers only the target, without bars, and has already been cropped
        // for cover.
        QCOMPARE(fitted.size(), target.size());
        // Looks a few pixels in from either edge at half height. For a width of 160 these are
        // columns 2 and 157, far from the colour border at 80.
        QCOMPARE(fitted.pixel(2, fitted.height() / 2), leftColour);
        QVERIFY(fitted.pixel(fitted.width() - 3, fitted.height() / 2) != leftColour);
    }

    // A view scales a frame once for its size: repaints draw what was scaled,
    // a new frame or a new size scales again; a view zoomed far beyond the
    // screen scales on each paint instead of keeping a huge picture.
    void frameScaledOncePerSize()
    {
        VideoRendererView view;
        view.resize(320, 180);
        view.setRemoteTrack(QStringLiteral("TR_remote"), QStringLiteral("Bruno Costa"));
        const QImage first = view.grab().toImage();
        QCOMPARE(view.fitsMade(), 1);
        // The second grab paints the view again, yet the count stays at 1: the scaled picture was
        // reused and looks the same.
        QCOMPARE(view.grab().toImage(), first);
        QCOMPARE(view.fitsMade(), 1);
        // The same track id with another name gives another picture, so the kept one no longer
        // fits and the count goes to 2.
        view.setRemoteTrack(QStringLiteral("TR_remote"), QStringLiteral("Ana"));
        view.grab();
        QCOMPARE(view.fitsMade(), 2);
        // Only the width changes, which is enough for a new scaling.
        view.resize(300, 180);
        view.grab();
        QCOMPARE(view.fitsMade(), 3);
        view.resize(4000, 2250);
        // Paints just a 200 by 200 part of the large view. The count stays at 3, since scaling
        // during the paint makes no kept picture, and the pixel below shows that the frame was
        // still drawn.
        const QImage zoomed = view.grab(QRect(1900, 1000, 200, 200)).toImage();
        QCOMPARE(view.fitsMade(), 3);
        QVERIFY(zoomed.pixelColor(100, 100) != QColor(ZelColors::dark().surface.q()));
    }

    void remoteRenderer()
    {
        VideoRendererView view;
        view.resize(320, 180);
        view.setRemoteTrack(QStringLiteral("TR_remote"), QStringLiteral("Bruno Costa"));
        // Automatic mirroring leaves a remote picture as it is, so that text held up to the camera
        // stays readable.
        QVERIFY(!view.isMirrored());
        const QImage frame = view.currentFrame();
        QCOMPARE(frame.size(), QSize(640, 360));
        // The same name draws the same picture in every run.
        QCOMPARE(VideoRendererView::syntheticFrame(QStringLiteral("Bruno Costa"), QSize(64, 36)),
                 VideoRendererView::syntheticFrame(QStringLiteral("Bruno Costa"), QSize(64, 36)));
        // Different names have to give different pictures; otherwise the check above would also
        // pass with one fixed image.
        QVERIFY(VideoRendererView::syntheticFrame(QStringLiteral("Ana"), QSize(64, 36)) !=
                VideoRendererView::syntheticFrame(QStringLiteral("Bruno Costa"), QSize(64, 36)));
        view.setFit(VideoFit::Cover);
        const QImage shot = view.grab().toImage();
        QVERIFY(shot.save(QDir::temp().filePath(QStringLiteral("zel_video_remote.png"))));
        // A corner pixel must not have the background colour, since cover leaves no bars.
        QVERIFY(shot.pixelColor(1, 1) != QColor(ZelColors::dark().surface.q()));
    }

    void bands_data()
    {
        QTest::addColumn<double>("level");
        QTest::addColumn<double>("loudest");
        QTest::newRow("half") << 0.5 << 0.5;
        // Levels outside 0 to 1 are limited to that range before they are spread over the bands,
        // so 3.0 draws like 1.0 and -1.0 like silence.
        QTest::newRow("above one") << 3.0 << 1.0;
        QTest::newRow("below zero") << -1.0 << 0.0;
        // Not a number compares false with everything, so a plain limit to the range could let it
        // through. It has to count as silence.
        QTest::newRow("not a number") << std::nan("") << 0.0;
    }
    void bands()
    {
        QFETCH(double, level);
        QFETCH(double, loudest);
        const QList<double> b = AudioVisualizer::bandsOf(level);
        QCOMPARE(b.size(), AudioVisualizer::kBands);
        // The bands form a hill: the middle one carries the level itself, none is higher, and the
        // outermost is no higher than its neighbour.
        QCOMPARE(*std::max_element(b.begin(), b.end()), loudest);
        QCOMPARE(b.at(AudioVisualizer::kBands / 2), loudest);
        QVERIFY(b.first() <= b.at(1));
    }

    void meterLevel_data()
    {
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<double>("level");
        QTest::newRow("full scale") << 1.0 << 1.0;
        // The meter runs evenly in decibels from -60 to 0. An amplitude of 0.1 is 20 * log10(0.1)
        // = -20 dB, 40 above the floor, so it shows 40 / 60 = 2/3.
        QTest::newRow("-20 dBFS") << 0.1 << 2.0 / 3.0;
        QTest::newRow("-40 dBFS") << 0.01 << 1.0 / 3.0;
        // An amplitude of 0.001 is exactly -60 dB, the foot of the scale. Anything quieter stays
        // at 0 instead of going negative.
        QTest::newRow("floor") << 0.001 << 0.0;
        QTest::newRow("below floor") << 0.0001 << 0.0;
        QTest::newRow("silence") << 0.0 << 0.0;
        // Zero, negative values and not a number have no usable logarithm, so they need an answer
        // of their own, which is 0.
        QTest::newRow("negative") << -0.5 << 0.0;
        QTest::newRow("above full scale") << 2.0 << 1.0;
        QTest::newRow("not a number") << std::nan("") << 0.0;
    }
    void meterLevel()
    {
        QFETCH(double, amplitude);
        QFETCH(double, level);
        const double got = AudioVisualizer::meterLevelOf(amplitude);
        // Compares with a small tolerance, because the logarithm does not give exact thirds, and
        // prints the value on failure.
        QVERIFY2(std::abs(got - level) < 1e-9, QByteArray::number(got));
    }

    void visualiserFollowsTheMicrophone()
    {
        // The visualiser takes its periods from this clock, so a reading is made only when the
        // test advances it.
        ManualClock clock;
        auto track = wait(m_channel.openMicrophone(QString(), RoomOptions::AudioCapture{}));
        auto visualizer = AudioVisualizer::forLocalTrack(track, clock);
        QSignalSpy levels(visualizer.get(), &AudioVisualizer::levels);
        visualizer->start();
        // An amplitude of a quarter of full scale is -12 dBFS: 48 dB above the
        // meter's floor of -60 dBFS, four fifths of the way up.
        m_stack->setToneLevel(0.25);
        // One period asks for one reading. The figures come back over the bus, so the signal is
        // awaited and not expected at once.
        clock.advance(AudioVisualizer::kPeriodMs);
        QTRY_COMPARE(levels.count(), 1);
        // The middle band carries the meter level unchanged, so it can be compared with the
        // expected height directly.
        const double shown =
            levels.at(0).at(0).value<QList<double>>().at(AudioVisualizer::kBands / 2);
        // A quarter is really -12.04 dB, which gives about 0.7993 and not 0.8. The tolerance of
        // 0.001 covers that rounding.
        QVERIFY2(std::abs(shown - 0.8) < 0.001, QByteArray::number(shown));
        // A capture that went away skips its periods without stopping the visualiser.
        wait(track->stop());
        clock.advance(AudioVisualizer::kPeriodMs);
        // The failed reading would also come back late, so the test waits a moment before it
        // checks that no second signal was sent.
        QTest::qWait(20);
        QCOMPARE(levels.count(), 1);
        QVERIFY(visualizer->isRunning());
        visualizer->dispose();
        // Disposing is final: a later start has no effect and leaves no timer behind on the clock.
        visualizer->start();
        QVERIFY(!visualizer->isRunning());
        QCOMPARE(clock.pendingTimers(), 0);
    }
};

QTEST_MAIN(TstRoomMedia)
#include "tst_room_media.moc"
