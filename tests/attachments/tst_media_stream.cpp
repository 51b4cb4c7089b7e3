// Media read as it arrives: the dev server sends downloads from disk, whole or
// one byte range; a media stream hands a file over as it arrives, or fails on
// a refused request, and seeks through byte ranges where the server answers
// them; the viewer's player starts a video larger than any download cap before
// the download has ended, with the live heap bounded.
#include "api/http/session_request.h"
#include "api_rpc/rpc_test_support.h"
#include "view_fixture.h"
#include "widgets/dialogs/show_media_viewer.h"
#include "widgets/media_viewer/file_viewer.h"
#include "widgets/media_viewer/gallery_viewer.h"
#include "widgets/media_viewer/media_stream.h"
#include "widgets/media_viewer/preview_download.h"
#include "widgets/media_viewer/video_player_widget.h"
#include "zel_media_query.h"

#include <QCoroNetworkReply>
#include <QDir>
#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSlider>
#include <QStandardPaths>
#include <QtTest>

#include <malloc.h>

// The live heap as AddressSanitizer counts it; absent in builds without it.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

using namespace zel;
using namespace zeltest;

namespace {
constexpr qint64 kMiB = 1024 * 1024;

qint64 liveHeap()
{
    if (&__sanitizer_get_current_allocated_bytes != nullptr)
        return qint64(__sanitizer_get_current_allocated_bytes());
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

QByteArray randomBytes(qsizetype size)
{
    QList<quint32> words((size + 3) / 4);
    QRandomGenerator::global()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char *>(words.constData()), size);
}

struct Answer
{
    int status = 0;
    QByteArray body;
    QByteArray contentRange;
};
} // namespace

class TstMediaStream : public QObject
{
    Q_OBJECT
    SignedInServer m_server;

    // A file in the server's folder, attached to the demo workspace.
    Attachment addFile(const QString &name, const QString &type, qint64 size)
    {
        zeldev::DevStore &store = m_server.fixture().server().store();
        store.exec(QStringLiteral("INSERT INTO attachments (acc_id, owner_id, title, type, size, "
                                  "bucket, file_name, created_at) VALUES ('ws-acme', 1, ?, ?, ?, "
                                  "'files', ?, 0)"),
                   {name, type, size, name});
        Attachment a;
        a.id = store.scalar(QStringLiteral("SELECT last_insert_rowid()")).value().toLongLong();
        a.title = name;
        a.type = type;
        a.fileName = name;
        a.bucket = QStringLiteral("files");
        return a;
    }
    QString filePath(const QString &name)
    {
        return QDir(m_server.fixture().server().filesDir()).filePath(name);
    }
    // A video of uncompressed frames, so that time and bytes go in step.
    Attachment makeVideo(const QString &name, int width, int height, int frames)
    {
        const QString gst = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
        if (gst.isEmpty())
            return {};
        QProcess make;
        make.start(gst, {QStringLiteral("-q"), QStringLiteral("videotestsrc"),
                         QStringLiteral("num-buffers=%1").arg(frames),
                         QStringLiteral("pattern=ball"), QStringLiteral("!"),
                         QStringLiteral("video/x-raw,format=I420,width=%1,height=%2,"
                                        "framerate=30/1")
                             .arg(width)
                             .arg(height),
                         QStringLiteral("!"), QStringLiteral("avimux"), QStringLiteral("!"),
                         QStringLiteral("filesink"), QStringLiteral("location=") + filePath(name)});
        if (!make.waitForFinished(120000) || make.exitCode() != 0)
            return {};
        return addFile(name, QStringLiteral("video/x-msvideo"), QFileInfo(filePath(name)).size());
    }
    // The first bytes of the download requests of `name` that asked for a range.
    QList<qint64> rangeStarts(const QString &name)
    {
        QList<qint64> starts;
        for (const zeldev::RecordedRequest &r : m_server.recorded()) {
            if (r.method != QStringLiteral("GET /api/1.0/download/") + name)
                continue;
            const std::string range = r.headers.value("range", std::string());
            if (range.rfind("bytes=", 0) == 0)
                starts.append(
                    QByteArray::fromStdString(range.substr(6)).split('-').value(0).toLongLong());
        }
        return starts;
    }
    Answer download(const QString &name, const QByteArray &range)
    {
        QNetworkRequest request =
            sessionRequest(QUrl(m_server.site() + QStringLiteral("/api/1.0/download/") + name));
        if (!range.isEmpty())
            request.setRawHeader("Range", range);
        QNetworkReply *reply = PreviewDownloader::network().get(request);
        QCoro::waitFor(qCoro(reply).waitForFinished());
        Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                      reply->readAll(), reply->rawHeader("Content-Range")};
        reply->deleteLater();
        return answer;
    }

private Q_SLOTS:
    void initTestCase()
    {
        ZelPlatformSettings::instance().setDisableAnimations(true);
        QVERIFY(m_server.start());
    }
    void init()
    {
        QVERIFY(m_server.prepare());
        PreviewDownloader::resetForTest();
    }
    void cleanup()
    {
        PreviewDownloader::resetForTest();
        QTest::qWait(20);
    }

    void downloadsAnswerOneRange_data()
    {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("contentRange");
        QTest::newRow("whole") << QByteArray() << 200 << 0 << 1000 << QByteArray();
        QTest::newRow("first ten")
            << QByteArray("bytes=0-9") << 206 << 0 << 10 << QByteArray("bytes 0-9/1000");
        QTest::newRow("open end") << QByteArray("bytes=990-") << 206 << 990 << 10
                                  << QByteArray("bytes 990-999/1000");
        QTest::newRow("suffix") << QByteArray("bytes=-5") << 206 << 995 << 5
                                << QByteArray("bytes 995-999/1000");
        QTest::newRow("past the end is clipped")
            << QByteArray("bytes=995-5000") << 206 << 995 << 5 << QByteArray("bytes 995-999/1000");
        QTest::newRow("starts past the end")
            << QByteArray("bytes=1000-") << 416 << 0 << -1 << QByteArray("bytes */1000");
        QTest::newRow("backwards")
            << QByteArray("bytes=9-2") << 416 << 0 << -1 << QByteArray("bytes */1000");
        QTest::newRow("other unit")
            << QByteArray("items=0-1") << 416 << 0 << -1 << QByteArray("bytes */1000");
        QTest::newRow("two ranges")
            << QByteArray("bytes=0-1,5-6") << 416 << 0 << -1 << QByteArray("bytes */1000");
    }
    void downloadsAnswerOneRange()
    {
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(int, first);
        QFETCH(int, length);
        QFETCH(QByteArray, contentRange);
        const QByteArray content = randomBytes(1000);
        const QString name = QStringLiteral("range-probe.bin");
        QFile file(filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        file.close();
        addFile(name, QStringLiteral("application/octet-stream"), content.size());

        const Answer answer = download(name, range);
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.contentRange, contentRange);
        if (length >= 0)
            QCOMPARE(answer.body, content.mid(first, length));
    }

    void streamHandsOverWhatArrives_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("cut");
        QTest::newRow("file") << true << false;
        QTest::newRow("cut half-way") << true << true;
        QTest::newRow("missing file") << false << false;
    }
    void streamHandsOverWhatArrives()
    {
        QFETCH(bool, present);
        QFETCH(bool, cut);
        // Larger than the stream's buffer, so the transfer waits for the reader.
        const QByteArray content = randomBytes(3 * MediaStream::kBufferBytes / 2);
        const QString name = present ? QStringLiteral("stream-probe.bin")
                                     : QStringLiteral("stream-probe-missing.bin");
        if (present) {
            QFile file(filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        }
        addFile(name, QStringLiteral("video/x-msvideo"), content.size());
        if (cut)
            QVERIFY(m_server.fault(nlohmann::ordered_json{
                {"match", QString(QStringLiteral("GET /api/1.0/download/") + name).toStdString()},
                {"mode", "cut"}}));

        MediaStream stream(PreviewDownloader::network(),
                           QUrl(m_server.site() + QStringLiteral("/api/1.0/download/") + name));
        QSignalSpy started(&stream, &MediaStream::started);
        QSignalSpy failed(&stream, &MediaStream::failed);
        QByteArray received;
        connect(&stream, &QIODevice::readyRead, &stream,
                [&] { received += stream.read(64 * 1024); });
        if (!present) {
            QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
            QCOMPARE(started.size(), 0);
            QCOMPARE(stream.status(), MediaStream::Status::failed);
            QVERIFY(stream.atEnd());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 10000);
        QCOMPARE(stream.totalBytes(), content.size());
        // Reading in small steps: a pause without bytes is not the end.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                received += stream.read(64 * 1024);
                return stream.atEnd();
            }(),
            20000);
        // A transfer that breaks off ends the stream where it broke.
        const QByteArray expected = cut ? content.left(content.size() / 2) : content;
        QCOMPARE(failed.size(), 0);
        QCOMPARE(stream.status(), MediaStream::Status::finished);
        QCOMPARE(received.size(), expected.size());
        QVERIFY(received == expected);
        QCOMPARE(stream.deliveredBytes(), expected.size());
    }

    void streamSeeksThroughRanges_data()
    {
        QTest::addColumn<bool>("ranges");
        QTest::newRow("server answers ranges") << true;
        QTest::newRow("server sends the whole file only") << false;
    }
    void streamSeeksThroughRanges()
    {
        QFETCH(bool, ranges);
        // Larger than the buffer where the server answers ranges; the other
        // server's answer goes through the test control, so it is smaller.
        const QByteArray content = randomBytes(ranges ? 3 * MediaStream::kBufferBytes : 512 * 1024);
        const QString name = QStringLiteral("seek-probe.bin");
        QFile file(filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        file.close();
        addFile(name, QStringLiteral("video/x-msvideo"), content.size());
        if (!ranges)
            QVERIFY(m_server.fault(nlohmann::ordered_json{
                {"match", QString(QStringLiteral("GET /api/1.0/download/") + name).toStdString()},
                {"mode", "status"},
                {"status", 200},
                {"contentType", "video/x-msvideo"},
                {"bodyBase64", content.toBase64().toStdString()}}));

        MediaStream stream(PreviewDownloader::network(),
                           QUrl(m_server.site() + QStringLiteral("/api/1.0/download/") + name),
                           nullptr, MediaStream::Access::randomAccess);
        QSignalSpy started(&stream, &MediaStream::started);
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 10000);
        QCOMPARE(stream.isSequential(), !ranges);
        QCOMPARE(stream.size(), content.size());
        const auto readUpTo = [&](qint64 count) {
            QByteArray got;
            QElapsedTimer waited;
            waited.start();
            while (got.size() < count && !stream.atEnd() && waited.elapsed() < 20000) {
                got += stream.read(count - got.size());
                if (got.size() < count)
                    QTest::qWait(5);
            }
            return got;
        };
        QCOMPARE(readUpTo(1000), content.left(1000));

        const qint64 middle = content.size() / 2;
        if (!ranges) {
            // Seeking is refused; the file goes on from where it was.
            QVERIFY(!stream.seek(middle));
            QCOMPARE(readUpTo(content.size()), content.mid(1000));
            QVERIFY(rangeStarts(name).isEmpty());
            return;
        }
        // Outside what arrived: a new request from there.
        QVERIFY(stream.seek(middle));
        QCOMPARE(stream.pos(), middle);
        QCOMPARE(readUpTo(1000), content.mid(middle, 1000));
        QCOMPARE(rangeStarts(name), QList<qint64>{middle});
        // A little ahead, within what waits unread: the same transfer.
        QTRY_VERIFY_WITH_TIMEOUT(stream.bufferedBytes() > 5000, 10000);
        QVERIFY(stream.seek(middle + 3000));
        QCOMPARE(readUpTo(1000), content.mid(middle + 3000, 1000));
        // A step back among the bytes just read: no request either.
        QVERIFY(stream.seek(middle + 3500));
        QCOMPARE(readUpTo(1000), content.mid(middle + 3500, 1000));
        QCOMPARE(rangeStarts(name).size(), 1);
        // Back to the start, then to the end.
        QVERIFY(stream.seek(0));
        QCOMPARE(readUpTo(content.size()), content);
        QCOMPARE(rangeStarts(name), (QList<qint64>{middle, 0}));
        QVERIFY(stream.atEnd());
        QVERIFY(stream.seek(10));
        QCOMPARE(readUpTo(20), content.mid(10, 20));
        QVERIFY(!stream.seek(content.size() + 1));
        QVERIFY(stream.seek(content.size()));
        QTRY_VERIFY(stream.atEnd());
        // The session goes in a header, never in the address.
        for (const zeldev::RecordedRequest &r : m_server.recorded())
            QVERIFY(!QString::fromStdString(r.params.dump()).contains(m_server.session()));
    }

    // A video larger than any download cap starts playing while its download
    // is under way, and what it streams through stays out of the heap.
    void largeVideoPlaysBeforeItsDownloadEnds()
    {
        // Uncompressed 640x480 frames: 150 MiB and more, played without a decoder.
        const QString name = QStringLiteral("long-take.avi");
        const int frames = int(150 * kMiB / (640 * 480 * 3 / 2)) + 1;
        const Attachment video = makeVideo(name, 640, 480, frames);
        if (video.fileName.isEmpty())
            QSKIP("gst-launch-1.0 cannot make the test video");
        const qint64 size = QFileInfo(filePath(name)).size();
        QVERIFY2(size > 150 * kMiB, qPrintable(QString::number(size)));

        ThemedWindow window(ZelBrightness::light, QSize(640, 480));
        window.show();
        const qint64 heapBefore = liveHeap();
        qint64 heapPeak = heapBefore;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, &sampler,
                [&] { heapPeak = std::max(heapPeak, liveHeap()); });
        sampler.start(10);

        GalleryViewer *gallery = showMediaViewer(window.root.get(), {video}, 0)->viewer();
        FileViewer *page = gallery->currentPage();
        QVERIFY(page);
        auto *player = qobject_cast<VideoPlayerWidget *>(page->viewer());
        QVERIFY(player);
        QTRY_VERIFY_WITH_TIMEOUT(player->state() == VideoPlayerWidget::State::shown, 20000);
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
        qInfo("playing %lld ms after the click, %.1f MiB of %.1f MiB read", sincePlay.elapsed(),
              double(stream->deliveredBytes()) / kMiB, double(size) / kMiB);
        QCOMPARE(player->player()->playbackState(), QMediaPlayer::PlayingState);
        QCOMPARE(stream->status(), MediaStream::Status::streaming);
        QVERIFY2(stream->deliveredBytes() < size,
                 qPrintable(QString::number(stream->deliveredBytes())));

        // It cannot jump ahead of what arrived: the position only shows.
        auto *slider = player->findChild<QSlider *>(QStringLiteral("videoPosition"));
        QVERIFY(slider);
        QCOMPARE(slider->isEnabled(), player->player()->isSeekable());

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
        QFile::remove(filePath(name));
    }
};

QTEST_MAIN(TstMediaStream)
#include "tst_media_stream.moc"
