// Media read as it arrives: the dev server sends downloads from disk, whole or
// one byte range, at a slow link's pace when told; a media store keeps runs of
// bytes and lets a reader wait for them; a media stream hands a file over as
// it arrives, seeks through byte ranges, fails on a refused, broken or stalled
// download and ends its download when closed.
#include "api/http/session_request.h"
#include "media_test_server.h"
#include "widgets/media_viewer/media_store.h"
#include "widgets/media_viewer/media_stream.h"
#include "widgets/media_viewer/preview_download.h"

#include <QCoroNetworkReply>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QtTest>

#include <thread>

using namespace zel;
using namespace zeltest;

namespace {
QString rangeText(const QList<qint64> &starts)
{
    QStringList parts;
    for (qint64 start : starts)
        parts << QString::number(start);
    return parts.join(QLatin1String(", "));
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
} // namespace

class TstMediaStream : public QObject
{
    Q_OBJECT
    MediaTestServer m_server;

    Answer download(const QString &name, const QByteArray &range)
    {
        QNetworkRequest request = sessionRequest(m_server.downloadUrl(name));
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
    void initTestCase() { QVERIFY(m_server.start()); }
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
        QVERIFY(m_server.putFile(name, content));
        m_server.addFile(name, QStringLiteral("application/octet-stream"), content.size());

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
        QVERIFY(m_server.putFile(name, content));
        m_server.addFile(name, QStringLiteral("application/octet-stream"), content.size());
        QVERIFY(m_server.slowDownloads(name, 2 * kMiB));
        QElapsedTimer took;
        took.start();
        const Answer answer = download(name, {});
        QCOMPARE(answer.status, 200);
        QVERIFY(answer.body == content);
        QVERIFY2(took.elapsed() >= 200, qPrintable(QString::number(took.elapsed())));
        QVERIFY(!m_server.fault({{"match", "GET /x"}, {"mode", "slow"}}));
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
            QVERIFY(m_server.putFile(name, content));
        m_server.addFile(name, QStringLiteral("video/x-msvideo"), content.size());
        const std::string match = MediaTestServer::downloadKey(name);
        if (how == QLatin1String("cut") || how == QLatin1String("stallBody"))
            QVERIFY(m_server.fault({{"match", match}, {"mode", how.toStdString()}}));
        if (noRanges)
            QVERIFY(m_server.fault({{"match", match},
                                    {"mode", "status"},
                                    {"status", 200},
                                    {"contentType", "video/x-msvideo"},
                                    {"bodyBase64", content.toBase64().toStdString()}}));

        // A stall counts after 4 s without bytes: long enough that a loaded
        // machine's slow start is not taken for one.
        MediaStream stream(m_server.downloadUrl(name), nullptr, 4000);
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
        QVERIFY(m_server.putFile(name, content));
        m_server.addFile(name, QStringLiteral("video/x-msvideo"), content.size());
        // Slow enough that the seeks come long before the download ends.
        QVERIFY(m_server.slowDownloads(name, 2 * kMiB));

        MediaStream stream(m_server.downloadUrl(name));
        QSignalSpy started(&stream, &MediaStream::started);
        QSignalSpy downloaded(&stream, &MediaStream::downloaded);
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 10000);
        QVERIFY(!stream.isSequential());
        QCOMPARE(stream.read(1000), content.left(1000));
        QCOMPARE(m_server.rangeStarts(name), QList<qint64>{0});

        // Far ahead of the download: it moves there.
        const qint64 middle = content.size() / 2;
        QVERIFY(stream.seek(middle));
        QCOMPARE(stream.pos(), middle);
        QCOMPARE(stream.read(1000), content.mid(middle, 1000));
        QCOMPARE(m_server.rangeStarts(name), (QList<qint64>{0, middle}));
        QCOMPARE(stream.status(), MediaStream::Status::streaming);
        // A little ahead, and back among what came: the same download.
        QVERIFY(stream.seek(middle + 3000));
        QCOMPARE(stream.read(1000), content.mid(middle + 3000, 1000));
        QVERIFY(stream.seek(10));
        QCOMPARE(stream.read(20), content.mid(10, 20));
        QCOMPARE(m_server.rangeStarts(name).size(), 2);
        // The last bytes, and the end.
        const qint64 tail = content.size() - 5000;
        QVERIFY(stream.seek(tail));
        QCOMPARE(stream.read(10000), content.mid(tail));
        QVERIFY(stream.atEnd());
        // Asked for there; a request that fills an earlier gap may come after it.
        QVERIFY2(
            m_server.rangeStarts(name).contains(tail),
            qPrintable(
                QStringLiteral("range starts: %1").arg(rangeText(m_server.rangeStarts(name)))));
        QVERIFY(!stream.seek(content.size() + 1));
        QVERIFY(stream.seek(content.size()));
        QVERIFY(stream.atEnd());

        // The gaps fill by themselves; afterwards every byte is at hand.
        QTRY_COMPARE_WITH_TIMEOUT(downloaded.size(), 1, 20000);
        QCOMPARE(stream.status(), MediaStream::Status::finished);
        QCOMPARE(stream.storedBytes(), content.size());
        QVERIFY(!stream.isFetching());
        const int requests = m_server.rangeStarts(name).size();
        QVERIFY(stream.seek(0));
        QVERIFY(stream.readAll() == content);
        QVERIFY(stream.seek(middle - 7));
        QCOMPARE(stream.read(100), content.mid(middle - 7, 100));
        QCOMPARE(m_server.rangeStarts(name).size(), requests);
        // The session goes in a header, never in the address; the bytes come uncompressed.
        for (const zeldev::RecordedRequest &r : m_server.recorded()) {
            QVERIFY(!QString::fromStdString(r.params.dump()).contains(m_server.session()));
            if (r.method.toStdString() == MediaTestServer::downloadKey(name))
                QCOMPARE(r.headers.value("accept-encoding", std::string()), "identity");
        }
    }

    void closeEndsTheDownload()
    {
        const QByteArray content = randomBytes(8 * kMiB);
        const QString name = QStringLiteral("close-probe.bin");
        QVERIFY(m_server.putFile(name, content));
        m_server.addFile(name, QStringLiteral("video/x-msvideo"), content.size());
        QVERIFY(m_server.slowDownloads(name, kMiB));

        MediaStream stream(m_server.downloadUrl(name));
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
};

QTEST_MAIN(TstMediaStream)
#include "tst_media_stream.moc"
