// The viewer's player over the dev server: the position slider jumps in small
// and large files, video and audio, before and after their download has ended;
// a video larger than any download cap starts before its download has ended
// with the live heap bounded; a download that breaks off shows "no preview";
// closing the viewer ends the download.
#include "media_test_server.h"
#include "view_fixture.h"
#include "widgets/dialogs/show_media_viewer.h"
#include "widgets/media_viewer/file_viewer.h"
#include "widgets/media_viewer/gallery_viewer.h"
#include "widgets/media_viewer/media_stream.h"
#include "widgets/media_viewer/preview_download.h"
#include "widgets/media_viewer/video_player_widget.h"
#include "zel_media_query.h"

#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QtTest>

#include "../support/live_heap.h"

using namespace zel;
using namespace zeltest;

namespace {
// Drags the slider's handle with the mouse to `value` and lets it go.
void dragSlider(QSlider *slider, int value)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    option.upsideDown = slider->invertedAppearance() != (option.direction == Qt::RightToLeft);
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    const QPoint from =
        slider->style()
            ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
            .center();
    option.sliderPosition = value;
    const QPoint to =
        slider->style()
            ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
            .center();
    QTest::mousePress(slider, Qt::LeftButton, {}, from);
    QVERIFY(slider->isSliderDown());
    QTest::mouseMove(slider, (from + to) / 2);
    QTest::mouseMove(slider, to);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, to);
}
} // namespace

class TstMediaPlayer : public QObject
{
    Q_OBJECT
    MediaTestServer m_server;

    // Opens the viewer on `file` and waits for its player page.
    VideoPlayerWidget *openPlayer(ThemedWindow &window, const Attachment &file)
    {
        GalleryViewer *gallery = showMediaViewer(window.root.get(), {file}, 0)->viewer();
        FileViewer *page = gallery ? gallery->currentPage() : nullptr;
        auto *player = page ? qobject_cast<VideoPlayerWidget *>(page->viewer()) : nullptr;
        if (!player)
            return nullptr;
        if (!QTest::qWaitFor([&] { return player->state() != VideoPlayerWidget::State::loading; },
                             20000))
            return nullptr;
        return player;
    }

private Q_SLOTS:
    void initTestCase()
    {
        ZelPlatformSettings::instance().setDisableAnimations(true);
        QVERIFY(m_server.start());
    }
    void cleanupTestCase() { m_server.stop(); }
    void init()
    {
        QVERIFY(m_server.reset());
        PreviewDownloader::resetForTest();
    }
    void cleanup()
    {
        PreviewDownloader::resetForTest();
        QTest::qWait(20);
    }

    // The position slider jumps in a video or audio file played from the
    // server: to the middle and to near the end, while the file is still
    // coming (slow link) or after it has all come.
    void playerSeeks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("whileDownloading");
        QTest::newRow("video, while downloading") << "video" << true;
        QTest::newRow("video, downloaded") << "video" << false;
        QTest::newRow("audio, while downloading") << "audio" << true;
        QTest::newRow("audio, downloaded") << "audio" << false;
    }
    void playerSeeks()
    {
        QFETCH(QString, kind);
        QFETCH(bool, whileDownloading);
        // 20 s each: 160x120 frames come to 17 MB, the audio to 3.5 MB.
        const bool video = kind == QLatin1String("video");
        const QString name =
            video ? QStringLiteral("seek-take.avi") : QStringLiteral("seek-tone.wav");
        const Attachment file =
            video ? m_server.makeVideo(name, 160, 120, 600) : m_server.makeAudio(name, 20);
        QVERIFY2(!file.fileName.isEmpty(), qPrintable(m_server.madeWhy()));
        const qint64 size = QFileInfo(m_server.filePath(name)).size();
        // Faster than it plays, far slower than the whole file.
        if (whileDownloading)
            QVERIFY(m_server.slowDownloads(name, video ? 2 * kMiB : 512 * 1024));

        ThemedWindow window(ZelBrightness::light, QSize(640, 480));
        window.show();
        VideoPlayerWidget *player = openPlayer(window, file);
        QVERIFY(player);
        QCOMPARE(player->state(), VideoPlayerWidget::State::shown);
        MediaStream *stream = player->stream();
        QVERIFY(!stream->isSequential());
        QMediaPlayer *media = player->player();
        auto *slider = player->findChild<QSlider *>(QStringLiteral("videoPosition"));
        QVERIFY(slider);
        if (!whileDownloading)
            QTRY_COMPARE_WITH_TIMEOUT(stream->status(), MediaStream::Status::finished, 20000);

        QTest::mouseClick(player->playButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(media->position() > 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(slider->isEnabled() && media->duration() > 15000, 10000);
        QVERIFY(media->isSeekable());

        const qint64 duration = media->duration();
        for (const qint64 target : {duration / 2, duration - 2000}) {
            if (whileDownloading) {
                QCOMPARE(stream->status(), MediaStream::Status::streaming);
                QVERIFY(stream->storedBytes() < size);
            }
            dragSlider(slider, int(target));
            QVERIFY(std::abs(slider->value() - target) < 500);
            // Reported near where it was asked to go, and playing on from there.
            QTRY_VERIFY2_WITH_TIMEOUT(
                std::abs(media->position() - target) < 1000,
                qPrintable(
                    QStringLiteral("at %1 ms, asked for %2 ms").arg(media->position()).arg(target)),
                20000);
            QCOMPARE(media->error(), QMediaPlayer::NoError);
        }
        QCOMPARE(player->state(), VideoPlayerWidget::State::shown);
        if (whileDownloading)
            QVERIFY(m_server.rangeStarts(name).size() > 1);
        QFile::remove(m_server.filePath(name));
    }

    // A download that breaks off while playing shows "no preview" instead of
    // a player stopped without a word.
    void brokenDownloadShowsNoPreview()
    {
        const QString name = QStringLiteral("broken-take.avi");
        const Attachment file = m_server.makeVideo(name, 160, 120, 60);
        QVERIFY2(!file.fileName.isEmpty(), qPrintable(m_server.madeWhy()));
        QVERIFY(m_server.fault({{"match", MediaTestServer::downloadKey(name)}, {"mode", "cut"}}));
        ThemedWindow window(ZelBrightness::light, QSize(640, 480));
        window.show();
        GalleryViewer *gallery = showMediaViewer(window.root.get(), {file}, 0)->viewer();
        auto *player = qobject_cast<VideoPlayerWidget *>(gallery->currentPage()->viewer());
        QVERIFY(player);
        QTRY_COMPARE_WITH_TIMEOUT(player->state(), VideoPlayerWidget::State::noPreview, 20000);
        QCOMPARE(player->stream()->status(), MediaStream::Status::failed);
        if (player->player())
            QVERIFY(player->player()->playbackState() != QMediaPlayer::PlayingState);
        QFile::remove(m_server.filePath(name));
    }

    // Closing the viewer while the file comes ends its download and drops
    // what came.
    void closingTheViewerEndsTheDownload()
    {
        const QString name = QStringLiteral("closed-take.avi");
        const Attachment file = m_server.makeVideo(name, 160, 120, 300);
        QVERIFY2(!file.fileName.isEmpty(), qPrintable(m_server.madeWhy()));
        QVERIFY(m_server.slowDownloads(name, kMiB));
        ThemedWindow window(ZelBrightness::light, QSize(640, 480));
        window.show();
        auto *page = showMediaViewer(window.root.get(), {file}, 0);
        auto *player = qobject_cast<VideoPlayerWidget *>(page->viewer()->currentPage()->viewer());
        QVERIFY(player);
        QTRY_COMPARE_WITH_TIMEOUT(player->state(), VideoPlayerWidget::State::shown, 20000);
        QPointer<MediaStream> stream = player->stream();
        QTRY_VERIFY(stream->storedBytes() > 0);
        QCOMPARE(stream->status(), MediaStream::Status::streaming);
        const QString kept = stream->storeFileName();
        QVERIFY(QFile::exists(kept));

        delete page;
        QVERIFY(!stream);
        QVERIFY(!QFile::exists(kept));
        QFile::remove(m_server.filePath(name));
    }

    // A video larger than any download cap starts playing while its download
    // is under way, what it streams through stays out of the heap, and it
    // jumps near its end.
    void largeVideoPlaysBeforeItsDownloadEnds()
    {
        // Uncompressed 640x480 frames: 150 MiB and more, played without a decoder.
        const QString name = QStringLiteral("long-take.avi");
        const int frames = int(150 * kMiB / (640 * 480 * 3 / 2)) + 1;
        const Attachment video = m_server.makeVideo(name, 640, 480, frames);
        QVERIFY2(!video.fileName.isEmpty(), qPrintable(m_server.madeWhy()));
        const qint64 size = QFileInfo(m_server.filePath(name)).size();
        QVERIFY2(size > 150 * kMiB, qPrintable(QString::number(size)));
        // A link faster than the video plays (14 MB a second), slower than loopback.
        QVERIFY(m_server.slowDownloads(name, 24 * kMiB));

        ThemedWindow window(ZelBrightness::light, QSize(640, 480));
        window.show();
        const qint64 heapBefore = liveHeap();
        qint64 heapPeak = heapBefore;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, &sampler,
                [&] { heapPeak = std::max(heapPeak, liveHeap()); });
        sampler.start(10);

        VideoPlayerWidget *player = openPlayer(window, video);
        QVERIFY(player);
        QCOMPARE(player->state(), VideoPlayerWidget::State::shown);
        MediaStream *stream = player->stream();
        QVERIFY(stream);
        QCOMPARE(stream->totalBytes(), size);
        // The player reads the stream; the session stays out of what it is given.
        QCOMPARE(player->player()->sourceDevice(), stream);
        QVERIFY(!player->player()->source().toString().contains(m_server.session()));

        QElapsedTimer sincePlay;
        sincePlay.start();
        QTest::mouseClick(player->playButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(player->player()->position() > 0, 20000);
        const qint64 storedAtStart = stream->storedBytes();
        qInfo("playing %lld ms after the click, %.1f MiB of %.1f MiB downloaded",
              sincePlay.elapsed(), double(storedAtStart) / kMiB, double(size) / kMiB);
        QCOMPARE(player->player()->playbackState(), QMediaPlayer::PlayingState);
        QCOMPARE(stream->status(), MediaStream::Status::streaming);
        QVERIFY2(storedAtStart < size, qPrintable(QString::number(storedAtStart)));

        // Far more than the allowance passes through while it plays.
        QTRY_VERIFY_WITH_TIMEOUT(stream->deliveredBytes() > 96 * kMiB, 60000);
        QCOMPARE(player->player()->error(), QMediaPlayer::NoError);
        sampler.stop();
        heapPeak = std::max(heapPeak, liveHeap());
        qInfo("live heap grew by %.1f MiB while %.1f MiB streamed",
              double(heapPeak - heapBefore) / kMiB, double(stream->deliveredBytes()) / kMiB);
        QVERIFY2(heapPeak - heapBefore < 64 * kMiB,
                 qPrintable(QStringLiteral("live heap grew by %1 MiB")
                                .arg(double(heapPeak - heapBefore) / kMiB)));

        auto *slider = player->findChild<QSlider *>(QStringLiteral("videoPosition"));
        QVERIFY(slider && slider->isEnabled());
        const qint64 target = player->player()->duration() - 1500;
        dragSlider(slider, int(target));
        QTRY_VERIFY2_WITH_TIMEOUT(std::abs(player->player()->position() - target) < 1000,
                                  qPrintable(QString::number(player->player()->position())), 20000);
        QCOMPARE(player->player()->error(), QMediaPlayer::NoError);
        QFile::remove(m_server.filePath(name));
    }
};

QTEST_MAIN(TstMediaPlayer)
#include "tst_media_player.moc"
