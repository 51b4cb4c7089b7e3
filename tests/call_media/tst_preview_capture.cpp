// Captures outside a call (the pre-join preview's camera and its microphone
// meter) through the media stack plug-in's channel, as the preview drives
// them: they open in the call media component, on the test devices, with
// the call's device identifiers.
#include "core/callkit/media/media_channel_values.h"
#include "core/callkit/media/media_stack_channel.h"
#include "media_stack_rig.h"
#include "wait_task.h"

#include <QtTest>

#include <cmath>

using namespace zel;
using zeltest::wait;

// Named: the folder's tests are built as one unit.
namespace preview_capture {

constexpr int kFrameMs = 20000;

const QString kRed = QStringLiteral("colour:#ff0000");
const QString kBlue = QStringLiteral("colour:#0000ff");

bool near(const QImage &frame, const QColor &want)
{
    if (frame.isNull())
        return false;
    for (const QPoint p : {QPoint(frame.width() / 2, frame.height() / 2), QPoint(4, 4),
                           QPoint(frame.width() - 4, frame.height() - 4)}) {
        const QColor c = frame.pixelColor(p);
        if (qAbs(c.red() - want.red()) >= 40 || qAbs(c.green() - want.green()) >= 40 ||
            qAbs(c.blue() - want.blue()) >= 40)
            return false;
    }
    return true;
}

// What the preview's meter asks for.
RoomOptions::AudioCapture meterAudio()
{
    RoomOptions::AudioCapture a;
    a.noiseSuppression = a.echoCancellation = a.autoGainControl = a.typingNoiseDetection = true;
    a.highPassFilter = false;
    return a;
}

} // namespace preview_capture

class TstPreviewCapture : public QObject
{
    Q_OBJECT

    std::unique_ptr<zeltest::MediaStackRig> m_rig;
    MediaStackChannel m_media;

    QImage frameOf(const LocalVideoTrack &track) const
    {
        return m_rig->textures().frame(track.textureId());
    }
    static bool testControl(const char *method, const QString &deviceId)
    {
        engine::Value args = mediaMapOf({{"deviceId", engine::Value(deviceId)}});
        return wait(mediaChannelCall(QString::fromLatin1(method), std::move(args),
                                     QStringLiteral("noDevice")))
            .toBool();
    }
    // The failure of a camera that does not open.
    RoomError cameraFailure(const QString &deviceId)
    {
        try {
            wait(m_media.openCamera(deviceId, zeltest::MediaStackRig::smallVideo()));
        } catch (const RoomError &e) {
            return e;
        }
        return RoomError(RoomErrorKind::Other, QStringLiteral("opened"), QStringLiteral("none"));
    }

private Q_SLOTS:
    void initTestCase() { m_rig = std::make_unique<zeltest::MediaStackRig>(false); }
    void cleanup()
    {
        // Every test device back.
        for (const QString &id :
             {preview_capture::kRed, preview_capture::kBlue, QStringLiteral("tone:440")}) {
            testControl("devices.testPlug", id);
            engine::Value args =
                mediaMapOf({{"deviceId", engine::Value(id)}, {"stalled", engine::Value(false)}});
            wait(mediaChannelCall(QStringLiteral("devices.testStall"), std::move(args),
                                  QStringLiteral("noDevice")));
        }
    }
    void cleanupTestCase() { m_rig.reset(); }

    // The default camera is the first test camera: its picture arrives on
    // the capture's texture; switching moves the same texture to the blue
    // camera; stopping ends the texture.
    void theCameraShowsTheTestPicture()
    {
        std::shared_ptr<LocalVideoTrack> track =
            wait(m_media.openCamera(QString(), zeltest::MediaStackRig::smallVideo()));
        QVERIFY(track);
        QCOMPARE(track->deviceId(), preview_capture::kRed);
        const qint64 texture = track->textureId();
        QVERIFY(texture > 0);
        QTRY_VERIFY_WITH_TIMEOUT(preview_capture::near(frameOf(*track), QColor(255, 0, 0)),
                                 preview_capture::kFrameMs);
        QCOMPARE(frameOf(*track).size(), QSize(320, 180));

        wait(track->switchCamera(preview_capture::kBlue));
        QCOMPARE(track->deviceId(), preview_capture::kBlue);
        QCOMPARE(track->textureId(), texture);
        QTRY_VERIFY_WITH_TIMEOUT(preview_capture::near(frameOf(*track), QColor(0, 0, 255)),
                                 preview_capture::kFrameMs);

        // A camera that cannot be opened leaves the running one as it was.
        QVERIFY(testControl("devices.testUnplug", preview_capture::kRed));
        bool failed = false;
        try {
            wait(track->switchCamera(preview_capture::kRed));
        } catch (const RoomError &e) {
            failed = true;
            QCOMPARE(e.code(), QStringLiteral("noDevice"));
        }
        QVERIFY(failed);
        QCOMPARE(track->deviceId(), preview_capture::kBlue);
        QTest::qWait(200);
        QVERIFY(preview_capture::near(frameOf(*track), QColor(0, 0, 255)));

        wait(track->stop());
        QCOMPARE(track->textureId(), 0);
        QVERIFY(m_rig->textures().frame(texture).isNull());
    }

    // With the first test camera gone the default is the next one.
    void theDefaultIsTheFirstCameraLeft()
    {
        QVERIFY(testControl("devices.testUnplug", preview_capture::kRed));
        std::shared_ptr<LocalVideoTrack> track =
            wait(m_media.openCamera(QString(), zeltest::MediaStackRig::smallVideo()));
        QCOMPARE(track->deviceId(), preview_capture::kBlue);
        QTRY_VERIFY_WITH_TIMEOUT(preview_capture::near(frameOf(*track), QColor(0, 0, 255)),
                                 preview_capture::kFrameMs);
        wait(track->stop());
    }

    // A camera taken away while it runs goes black, as an unplugged one.
    void anUnpluggedCameraGoesBlack()
    {
        std::shared_ptr<LocalVideoTrack> track =
            wait(m_media.openCamera(preview_capture::kRed, zeltest::MediaStackRig::smallVideo()));
        QTRY_VERIFY_WITH_TIMEOUT(preview_capture::near(frameOf(*track), QColor(255, 0, 0)),
                                 preview_capture::kFrameMs);
        QVERIFY(testControl("devices.testUnplug", preview_capture::kRed));
        QTRY_VERIFY_WITH_TIMEOUT(preview_capture::near(frameOf(*track), QColor(0, 0, 0)),
                                 preview_capture::kFrameMs);
        wait(track->stop());
    }

    // What a camera that does not open answers: nothing to open, or the
    // system's refusal in the media framework's own words.
    void aCameraThatDoesNotOpenSaysWhy_data()
    {
        QTest::addColumn<QStringList>("unplugged");
        QTest::addColumn<QString>("camera");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("every camera gone")
            << QStringList{preview_capture::kRed, preview_capture::kBlue} << QString()
            << QStringLiteral("noDevice") << QStringLiteral("No camera detected");
        QTest::newRow("the chosen camera gone")
            << QStringList{preview_capture::kBlue} << preview_capture::kBlue
            << QStringLiteral("noDevice") << QStringLiteral("No camera detected");
        QTest::newRow("not a camera")
            << QStringList{} << QStringLiteral("tone:440") << QStringLiteral("noDevice")
            << QStringLiteral("No camera detected");
        QTest::newRow("refused by the system")
            << QStringList{} << QStringLiteral("refused:busy") << QStringLiteral("captureFailed")
            << QStringLiteral("/nonexistent/zel-refused-camera");
    }
    void aCameraThatDoesNotOpenSaysWhy()
    {
        QFETCH(QStringList, unplugged);
        QFETCH(QString, camera);
        QFETCH(QString, code);
        QFETCH(QString, message);
        for (const QString &id : unplugged)
            QVERIFY(testControl("devices.testUnplug", id));
        const RoomError failure = cameraFailure(camera);
        QCOMPARE(failure.code(), code);
        QVERIFY2(failure.message().contains(message), qPrintable(failure.message()));
    }

    // The meter's capture reads the loudest sample of the microphone as
    // captured: a test tone's peak, whatever processing the meter asks for.
    void theMicrophoneLevelIsTheTonesPeak_data()
    {
        QTest::addColumn<QString>("microphone");
        QTest::addColumn<double>("level");
        QTest::newRow("default: half of full scale") << QString() << 0.5;
        QTest::newRow("-12 dBFS") << QStringLiteral("tone:440@-12") << std::pow(10.0, -12 / 20.0);
        QTest::newRow("-36 dBFS") << QStringLiteral("tone:660@-36") << std::pow(10.0, -36 / 20.0);
        QTest::newRow("full scale") << QStringLiteral("tone:440@0") << 1.0;
        QTest::newRow("silence") << QStringLiteral("silence") << 0.0;
    }
    void theMicrophoneLevelIsTheTonesPeak()
    {
        QFETCH(QString, microphone);
        QFETCH(double, level);
        std::shared_ptr<LocalAudioTrack> track =
            wait(m_media.openMicrophone(microphone, preview_capture::meterAudio()));
        QCOMPARE(track->deviceId(), microphone.isEmpty() ? QStringLiteral("tone:440") : microphone);
        AudioCaptureStats stats;
        QTRY_VERIFY_WITH_TIMEOUT((stats = wait(track->stats())).bytes > 0,
                                 preview_capture::kFrameMs);
        QVERIFY(stats.active);
        // A sine's sampled peak lies within a fraction of a decibel of its crest.
        const auto close = [level](double got) {
            return level == 0 ? got == 0 : std::abs(20 * std::log10(got / level)) < 0.5;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(close(wait(track->stats()).level),
                                  qPrintable(QString::number(wait(track->stats()).level)),
                                  preview_capture::kFrameMs);
        wait(track->stop());
    }

    // A microphone the component does not know, or one taken away, does
    // not open; a stalled one stops delivering and reads silent.
    void microphonesThatDoNotDeliver()
    {
        bool failed = false;
        try {
            wait(
                m_media.openMicrophone(QStringLiteral("tone:none"), preview_capture::meterAudio()));
        } catch (const RoomError &e) {
            failed = true;
            QCOMPARE(e.code(), QStringLiteral("noDevice"));
        }
        QVERIFY(failed);
        QVERIFY(testControl("devices.testUnplug", QStringLiteral("tone:440")));
        failed = false;
        try {
            wait(m_media.openMicrophone(QStringLiteral("tone:440"), preview_capture::meterAudio()));
        } catch (const RoomError &e) {
            failed = true;
            QCOMPARE(e.code(), QStringLiteral("noDevice"));
        }
        QVERIFY(failed);

        std::shared_ptr<LocalAudioTrack> track =
            wait(m_media.openMicrophone(QStringLiteral("tone:660"), preview_capture::meterAudio()));
        QTRY_VERIFY_WITH_TIMEOUT(wait(track->stats()).level > 0.4, preview_capture::kFrameMs);
        engine::Value args = mediaMapOf({{"deviceId", engine::Value(QStringLiteral("tone:660"))},
                                         {"stalled", engine::Value(true)}});
        wait(mediaChannelCall(QStringLiteral("devices.testStall"), std::move(args),
                              QStringLiteral("noDevice")));
        QTRY_VERIFY_WITH_TIMEOUT(!wait(track->stats()).active, preview_capture::kFrameMs);
        QCOMPARE(wait(track->stats()).level, 0.0);
        const qint64 bytes = wait(track->stats()).bytes;
        QTest::qWait(300);
        QCOMPARE(wait(track->stats()).bytes, bytes);
        wait(track->stop());
        // A stopped capture answers no more.
        failed = false;
        try {
            wait(track->stats());
        } catch (const RoomError &e) {
            failed = true;
            QCOMPARE(e.code(), QStringLiteral("noCapture"));
        }
        QVERIFY(failed);
    }
};

QTEST_MAIN(TstPreviewCapture)
#include "tst_preview_capture.moc"
