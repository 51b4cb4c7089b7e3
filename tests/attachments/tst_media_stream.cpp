// Media read as it arrives: the dev server sends downloads from disk, whole or
// one byte range, at a slow link's pace when told; a media store keeps runs of
// bytes and lets a reader wait for them; a media stream hands a file over as it arrives, seeks through
// byte ranges, fails on a refused, broken or stalled download and ends its
// download when closed; the viewer's player jumps in small and large files,
// before and after their download has ended, starts a video larger than any
// download cap before its download has ended with the live heap bounded, and
// shows a broken download as "no preview".
//
// The player reads its source on the main thread and waits there for the
// network, so the server runs on a thread of its own.
#include "api/http/request_factory.h"
#include "api/http/session_request.h"
#include "core/config.h"
#include "dev_server_thread.h"
#include "view_fixture.h"
#include "widgets/dialogs/show_media_viewer.h"
#include "widgets/media_viewer/file_viewer.h"
#include "widgets/media_viewer/gallery_viewer.h"
#include "widgets/media_viewer/media_store.h"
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
#include <QStyleOptionSlider>
#include <QtTest>

#include <malloc.h>
#include <thread>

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

// Writes into a media store: first byte and count of each.
using Writes = QList<QPair<int, int>>;

struct Answer
{
    int status = 0;
    QByteArray body;
    QByteArray contentRange;
};

// Reads up to `count` bytes, giving a sequential stream time to bring them.
QByteArray readUpTo(MediaStream &stream, qint64 count)
{
    QByteArray got;
    QElapsedTimer waited;
    waited.start();
    while (got.size() < count && !stream.atEnd() && waited.elapsed() < 30000) {
        const QByteArray part = stream.read(count - got.size());
        got += part;
        if (part.isEmpty())
            QTest::qWait(5);
    }
    return got;
}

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

class TstMediaStream : public QObject
{
    Q_OBJECT
    std::unique_ptr<zeldev::DevServerThread> m_server;
    std::unique_ptr<zeldev::TestClient> m_control;
    QString m_session;
    QString m_filesDir;

    // A file in the server's folder, attached to the demo workspace.
    Attachment addFile(const QString &name, const QString &type, qint64 size)
    {
        qint64 id = 0;
        m_server->run([&](zeldev::DevServer &server) {
            zeldev::DevStore &store = server.store();
            store.exec(QStringLiteral("INSERT INTO attachments (acc_id, owner_id, title, type, "
                                      "size, bucket, file_name, created_at) VALUES ('ws-acme', "
                                      "1, ?, ?, ?, 'files', ?, 0)"),
                       {name, type, size, name});
            id = store.scalar(QStringLiteral("SELECT last_insert_rowid()")).value().toLongLong();
        });
        Attachment a;
        a.id = id;
        a.title = name;
        a.type = type;
        a.fileName = name;
        a.bucket = QStringLiteral("files");
        return a;
    }
    QString filePath(const QString &name) const { return QDir(m_filesDir).filePath(name); }
    QUrl downloadUrl(const QString &name) const
    {
        return QUrl(m_server->site() + QStringLiteral("/api/1.0/download/") + name);
    }
    // The key the server's fault rules and records know the download of `name` by.
    static std::string downloadKey(const QString &name)
    {
        return "GET /api/1.0/download/" + name.toStdString();
    }
    bool putFile(const QString &name, const QByteArray &content)
    {
        QFile file(filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }
    bool fault(const nlohmann::ordered_json &rule)
    {
        return m_control->control(QStringLiteral("/_test/faults"), rule).status == 200;
    }
    // The download of `name` goes out at about `bytesPerSecond`, as on a slow link.
    bool slowDownloads(const QString &name, qint64 bytesPerSecond)
    {
        return fault(
            {{"match", downloadKey(name)}, {"mode", "slow"}, {"bytesPerSecond", bytesPerSecond}});
    }
    QList<zeldev::RecordedRequest> recorded()
    {
        QList<zeldev::RecordedRequest> requests;
        m_server->run([&](zeldev::DevServer &server) {
            requests = server.faults().recorded();
            requests.detach();
        });
        return requests;
    }
    // Where the download requests of `name` asked their range to start.
    QList<qint64> rangeStarts(const QString &name)
    {
        QList<qint64> starts;
        for (const zeldev::RecordedRequest &r : recorded()) {
            if (r.method.toStdString() != downloadKey(name))
                continue;
            const std::string range = r.headers.value("range", std::string());
            starts.append(
                range.rfind("bytes=", 0) == 0
                    ? QByteArray::fromStdString(range.substr(6)).split('-').value(0).toLongLong()
                    : -1);
        }
        return starts;
    }
    Answer download(const QString &name, const QByteArray &range)
    {
        QNetworkRequest request = sessionRequest(downloadUrl(name));
        if (!range.isEmpty())
            request.setRawHeader("Range", range);
        QNetworkReply *reply = PreviewDownloader::network().get(request);
        QCoro::waitFor(qCoro(reply).waitForFinished());
        Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                      reply->readAll(), reply->rawHeader("Content-Range")};
        reply->deleteLater();
        return answer;
    }
    // A video of uncompressed frames (so that time and bytes go in step, and
    // no decoder is needed), or an audio file of plain samples.
    Attachment makeMedia(const QString &name, const QStringList &pipeline, const QString &type)
    {
        const QString gst = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
        if (gst.isEmpty())
            return {};
        QProcess make;
        make.start(gst, QStringList{QStringLiteral("-q")} + pipeline +
                            QStringList{QStringLiteral("!"), QStringLiteral("filesink"),
                                        QStringLiteral("location=") + filePath(name)});
        if (!make.waitForFinished(120000) || make.exitCode() != 0)
            return {};
        return addFile(name, type, QFileInfo(filePath(name)).size());
    }
    Attachment makeVideo(const QString &name, int width, int height, int frames)
    {
        return makeMedia(name,
                         {QStringLiteral("videotestsrc"),
                          QStringLiteral("num-buffers=%1").arg(frames),
                          QStringLiteral("pattern=ball"), QStringLiteral("!"),
                          QStringLiteral("video/x-raw,format=I420,width=%1,height=%2,"
                                         "framerate=30/1")
                              .arg(width)
                              .arg(height),
                          QStringLiteral("!"), QStringLiteral("avimux")},
                         QStringLiteral("video/x-msvideo"));
    }
    Attachment makeAudio(const QString &name, int seconds)
    {
        // Buffers of 1024 samples at 44.1 kHz.
        return makeMedia(name,
                         {QStringLiteral("audiotestsrc"),
                          QStringLiteral("num-buffers=%1").arg(seconds * 44100 / 1024),
                          QStringLiteral("!"),
                          QStringLiteral("audio/x-raw,format=S16LE,rate=44100,channels=2"),
                          QStringLiteral("!"), QStringLiteral("wavenc")},
                         QStringLiteral("audio/x-wav"));
    }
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
        m_server = std::make_unique<zeldev::DevServerThread>();
        QVERIFY2(m_server->ok(), qPrintable(m_server->error()));
        m_control = std::make_unique<zeldev::TestClient>(m_server->fixture());
        m_server->run([&](zeldev::DevServer &server) { m_filesDir = server.filesDir(); });
        QString ca;
        m_server->run([&](zeldev::DevServer &server) { ca = server.caPath(); });
        qputenv("ZELVARO_EXTRA_CA", ca.toLocal8Bit());
        RequestFactory::instance().reloadTrust();
        zeldev::TestClient signer(m_server->fixture());
        m_session = signer.signIn(1);
        QVERIFY(!m_session.isEmpty());
        Config::setCurrentSite(m_server->site());
        Config::setSessionToken(m_session);
    }
    void cleanupTestCase()
    {
        m_control.reset();
        m_server.reset();
    }
    void init()
    {
        QCOMPARE(m_control->control(QStringLiteral("/_test/reset")).status, 200);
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
        QVERIFY(putFile(name, content));
        addFile(name, QStringLiteral("application/octet-stream"), content.size());

        const Answer answer = download(name, range);
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.contentRange, contentRange);
        if (length >= 0)
            QCOMPARE(answer.body, content.mid(first, length));
    }

    // The store keeps what came as runs of bytes at their place in the file.
    void storeKeepsRunsOfBytes_data()
    {
        QTest::addColumn<Writes>("writes");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("present");
        QTest::addColumn<int>("stored");
        QTest::newRow("nothing") << Writes{} << 0 << 0 << 0;
        QTest::newRow("one run, from inside") << Writes{{10, 20}} << 15 << 15 << 20;
        QTest::newRow("before a run") << Writes{{10, 20}} << 9 << 0 << 20;
        QTest::newRow("just past a run") << Writes{{10, 20}} << 30 << 0 << 20;
        QTest::newRow("touching runs join") << Writes{{0, 10}, {10, 10}} << 0 << 20 << 20;
        QTest::newRow("joined from the far side") << Writes{{10, 10}, {0, 10}} << 5 << 15 << 20;
        QTest::newRow("a gap stays") << Writes{{0, 10}, {11, 10}} << 0 << 10 << 20;
        QTest::newRow("overlaps count once") << Writes{{0, 10}, {5, 10}, {2, 3}} << 0 << 15 << 15;
        QTest::newRow("a run bridging two")
            << Writes{{0, 5}, {10, 5}, {20, 5}, {3, 19}} << 1 << 24 << 25;
    }
    void storeKeepsRunsOfBytes()
    {
        QFETCH(Writes, writes);
        QFETCH(int, at);
        QFETCH(int, present);
        QFETCH(int, stored);
        const QByteArray content = randomBytes(64);
        MediaStore store;
        QVERIFY(store.open());
        for (const auto &[first, count] : writes)
            QVERIFY(store.write(first, content.constData() + first, count));
        QCOMPARE(store.presentFrom(at), present);
        QCOMPARE(store.firstMissing(at), at + present);
        QCOMPARE(store.storedBytes(), stored);
        QByteArray read(64, '\0');
        QCOMPARE(store.read(at, read.data(), 64), present);
        QCOMPARE(read.left(present), content.mid(at, present));
    }

    // A read waits for bytes written on another thread, and not forever.
    void storeWaitsForItsBytes()
    {
        MediaStore store;
        QVERIFY(store.open());
        const QByteArray content = randomBytes(4000);
        QThread *writer = QThread::create([&] {
            for (int i = 0; i < 4; ++i) {
                QThread::msleep(30);
                store.write(i * 1000, content.constData() + i * 1000, 1000);
            }
        });
        writer->start();
        QCOMPARE(store.waitFor(0, 4000, 5000), MediaStore::Wait::ready);
        writer->wait();
        delete writer;
        QByteArray read(4000, '\0');
        QCOMPARE(store.read(0, read.data(), 4000), 4000);
        QVERIFY(read == content);

        QElapsedTimer waited;
        waited.start();
        QCOMPARE(store.waitFor(4000, 10, 200), MediaStore::Wait::stalled);
        QVERIFY(waited.elapsed() >= 150);
        std::thread failer([&] {
            QThread::msleep(50);
            store.fail();
        });
        QCOMPARE(store.waitFor(4000, 10, 5000), MediaStore::Wait::failed);
        failer.join();
    }

    void slowAnswersTakeTheirTime()
    {
        // 600 KiB at 2 MiB a second: about 0.3 s rather than at once.
        const QByteArray content = randomBytes(600 * 1024);
        const QString name = QStringLiteral("slow-probe.bin");
        QVERIFY(putFile(name, content));
        addFile(name, QStringLiteral("application/octet-stream"), content.size());
        QVERIFY(slowDownloads(name, 2 * kMiB));
        QElapsedTimer took;
        took.start();
        const Answer answer = download(name, {});
        QCOMPARE(answer.status, 200);
        QVERIFY(answer.body == content);
        QVERIFY2(took.elapsed() >= 200, qPrintable(QString::number(took.elapsed())));
        QVERIFY(!fault({{"match", "GET /x"}, {"mode", "slow"}}));
    }

    // How a stream ends: at the file's end, where a broken or stalled download
    // broke off (with a failure), or at once for a refused request; with a
    // server answering ranges the device is random-access, otherwise sequential.
    void streamHandsOverWhatArrives_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("randomAccess");
        QTest::addColumn<bool>("fails");
        QTest::newRow("file") << "whole" << true << false;
        QTest::newRow("whole file only, no ranges") << "noRanges" << false << false;
        QTest::newRow("cut half-way") << "cut" << true << true;
        QTest::newRow("stalls half-way") << "stallBody" << true << true;
        QTest::newRow("missing file") << "missing" << false << true;
    }
    void streamHandsOverWhatArrives()
    {
        QFETCH(QString, how);
        QFETCH(bool, randomAccess);
        QFETCH(bool, fails);
        const bool noRanges = how == QLatin1String("noRanges");
        // The server's whole-file answer goes through the test control, so it is smaller.
        const QByteArray content = randomBytes(noRanges ? 512 * 1024 : 6 * kMiB);
        const QString name = QStringLiteral("stream-probe-%1.bin").arg(how);
        if (how != QLatin1String("missing"))
            QVERIFY(putFile(name, content));
        addFile(name, QStringLiteral("video/x-msvideo"), content.size());
        const std::string match = downloadKey(name);
        if (how == QLatin1String("cut") || how == QLatin1String("stallBody"))
            QVERIFY(fault({{"match", match}, {"mode", how.toStdString()}}));
        if (noRanges)
            QVERIFY(fault({{"match", match},
                           {"mode", "status"},
                           {"status", 200},
                           {"contentType", "video/x-msvideo"},
                           {"bodyBase64", content.toBase64().toStdString()}}));

        MediaStream stream(downloadUrl(name), nullptr, 1500);
        QSignalSpy started(&stream, &MediaStream::started);
        QSignalSpy failed(&stream, &MediaStream::failed);
        QSignalSpy downloaded(&stream, &MediaStream::downloaded);
        if (how == QLatin1String("missing")) {
            QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
            QCOMPARE(started.size(), 0);
            QCOMPARE(stream.status(), MediaStream::Status::failed);
            QVERIFY(stream.atEnd());
            QVERIFY(!stream.isFetching());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 10000);
        QCOMPARE(stream.totalBytes(), content.size());
        QCOMPARE(stream.size(), content.size());
        QCOMPARE(stream.isSequential(), !randomAccess);
        QElapsedTimer took;
        took.start();
        const QByteArray received = readUpTo(stream, content.size() + 1);
        QVERIFY(stream.atEnd());
        if (fails) {
            // What came before the break (the server sends half; a broken
            // connection may lose its last bytes), then the end, and the failure told.
            QVERIFY2(received.size() <= content.size() / 2,
                     qPrintable(QString::number(received.size())));
            QVERIFY(received == content.left(received.size()));
            QTRY_COMPARE(failed.size(), 1);
            QCOMPARE(stream.status(), MediaStream::Status::failed);
            QCOMPARE(downloaded.size(), 0);
            QVERIFY2(took.elapsed() < 10000, qPrintable(QString::number(took.elapsed())));
        } else {
            QCOMPARE(received.size(), content.size());
            QVERIFY(received == content);
            QTRY_COMPARE(downloaded.size(), 1);
            QCOMPARE(failed.size(), 0);
            QCOMPARE(stream.status(), MediaStream::Status::finished);
        }
        QCOMPARE(stream.deliveredBytes(), received.size());
        QTRY_VERIFY(!stream.isFetching());
        if (noRanges)
            QVERIFY(!stream.seek(10));
    }

    // Seeks move the download where the bytes are needed, through byte
    // ranges of the session's request; once everything is there, none.
    void streamSeeksThroughRanges()
    {
        const QByteArray content = randomBytes(8 * kMiB);
        const QString name = QStringLiteral("seek-probe.bin");
        QVERIFY(putFile(name, content));
        addFile(name, QStringLiteral("video/x-msvideo"), content.size());
        // Slow enough that the seeks come long before the download ends.
        QVERIFY(slowDownloads(name, 2 * kMiB));

        MediaStream stream(downloadUrl(name));
        QSignalSpy started(&stream, &MediaStream::started);
        QSignalSpy downloaded(&stream, &MediaStream::downloaded);
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 10000);
        QVERIFY(!stream.isSequential());
        QCOMPARE(stream.read(1000), content.left(1000));
        QCOMPARE(rangeStarts(name), QList<qint64>{0});

        // Far ahead of the download: it moves there.
        const qint64 middle = content.size() / 2;
        QVERIFY(stream.seek(middle));
        QCOMPARE(stream.pos(), middle);
        QCOMPARE(stream.read(1000), content.mid(middle, 1000));
        QCOMPARE(rangeStarts(name), (QList<qint64>{0, middle}));
        QCOMPARE(stream.status(), MediaStream::Status::streaming);
        // A little ahead, and back among what came: the same download.
        QVERIFY(stream.seek(middle + 3000));
        QCOMPARE(stream.read(1000), content.mid(middle + 3000, 1000));
        QVERIFY(stream.seek(10));
        QCOMPARE(stream.read(20), content.mid(10, 20));
        QCOMPARE(rangeStarts(name).size(), 2);
        // The last bytes, and the end.
        const qint64 tail = content.size() - 5000;
        QVERIFY(stream.seek(tail));
        QCOMPARE(stream.read(10000), content.mid(tail));
        QVERIFY(stream.atEnd());
        QCOMPARE(rangeStarts(name).last(), tail);
        QVERIFY(!stream.seek(content.size() + 1));
        QVERIFY(stream.seek(content.size()));
        QVERIFY(stream.atEnd());

        // The gaps fill by themselves; afterwards every byte is at hand.
        QTRY_COMPARE_WITH_TIMEOUT(downloaded.size(), 1, 20000);
        QCOMPARE(stream.status(), MediaStream::Status::finished);
        QCOMPARE(stream.storedBytes(), content.size());
        QVERIFY(!stream.isFetching());
        const int requests = rangeStarts(name).size();
        QVERIFY(stream.seek(0));
        QVERIFY(stream.readAll() == content);
        QVERIFY(stream.seek(middle - 7));
        QCOMPARE(stream.read(100), content.mid(middle - 7, 100));
        QCOMPARE(rangeStarts(name).size(), requests);
        // The session goes in a header, never in the address.
        for (const zeldev::RecordedRequest &r : recorded())
            QVERIFY(!QString::fromStdString(r.params.dump()).contains(m_session));
    }

    void closeEndsTheDownload()
    {
        const QByteArray content = randomBytes(8 * kMiB);
        const QString name = QStringLiteral("close-probe.bin");
        QVERIFY(putFile(name, content));
        addFile(name, QStringLiteral("video/x-msvideo"), content.size());
        QVERIFY(slowDownloads(name, kMiB));

        MediaStream stream(downloadUrl(name));
        QSignalSpy started(&stream, &MediaStream::started);
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 10000);
        QCOMPARE(stream.read(1000), content.left(1000));
        const QString kept = stream.storeFileName();
        QVERIFY(QFile::exists(kept));
        QVERIFY(stream.isFetching());
        QCOMPARE(stream.status(), MediaStream::Status::streaming);

        stream.close();
        QVERIFY(!stream.isFetching());
        QVERIFY(!QFile::exists(kept));
        QCOMPARE(stream.storedBytes(), 0);
        QVERIFY(stream.atEnd());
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
        const Attachment file = video ? makeVideo(name, 160, 120, 600) : makeAudio(name, 20);
        if (file.fileName.isEmpty())
            QSKIP("gst-launch-1.0 cannot make the test file");
        const qint64 size = QFileInfo(filePath(name)).size();
        // Faster than it plays, far slower than the whole file.
        if (whileDownloading)
            QVERIFY(slowDownloads(name, video ? 2 * kMiB : 512 * 1024));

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
            QVERIFY(rangeStarts(name).size() > 1);
        QFile::remove(filePath(name));
    }

    // A download that breaks off while playing shows "no preview" instead of
    // a player stopped without a word.
    void brokenDownloadShowsNoPreview()
    {
        const QString name = QStringLiteral("broken-take.avi");
        const Attachment file = makeVideo(name, 160, 120, 60);
        if (file.fileName.isEmpty())
            QSKIP("gst-launch-1.0 cannot make the test file");
        QVERIFY(fault({{"match", downloadKey(name)}, {"mode", "cut"}}));
        ThemedWindow window(ZelBrightness::light, QSize(640, 480));
        window.show();
        GalleryViewer *gallery = showMediaViewer(window.root.get(), {file}, 0)->viewer();
        auto *player = qobject_cast<VideoPlayerWidget *>(gallery->currentPage()->viewer());
        QVERIFY(player);
        QTRY_COMPARE_WITH_TIMEOUT(player->state(), VideoPlayerWidget::State::noPreview, 20000);
        QCOMPARE(player->stream()->status(), MediaStream::Status::failed);
        if (player->player())
            QVERIFY(player->player()->playbackState() != QMediaPlayer::PlayingState);
        QFile::remove(filePath(name));
    }

    // Closing the viewer while the file comes ends its download and drops
    // what came.
    void closingTheViewerEndsTheDownload()
    {
        const QString name = QStringLiteral("closed-take.avi");
        const Attachment file = makeVideo(name, 160, 120, 300);
        if (file.fileName.isEmpty())
            QSKIP("gst-launch-1.0 cannot make the test file");
        QVERIFY(slowDownloads(name, kMiB));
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
        QFile::remove(filePath(name));
    }

    // A video larger than any download cap starts playing while its download
    // is under way, what it streams through stays out of the heap, and it
    // jumps near its end.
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
        // A link faster than the video plays (14 MB a second), slower than loopback.
        QVERIFY(slowDownloads(name, 24 * kMiB));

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
        QVERIFY(!player->player()->source().toString().contains(m_session));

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
        QFile::remove(filePath(name));
    }
};

QTEST_MAIN(TstMediaStream)
#include "tst_media_stream.moc"
