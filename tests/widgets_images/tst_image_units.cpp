// The image address rules, the decode width and placement, raster-only
// decoding, and the byte budget of the image cache (inline images only: no
// network here).
#include "image_test_support.h"

#include "image_address.h"
#include "zel_image.h"
#include "zel_image_cache.h"

#include <QApplication>
#include <QBuffer>
#include <QCoroTask>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace zel;
using zeltest::loadNow;
using zeltest::pngAddress;
using zeltest::pngBytes;

// Checks the address, geometry, decoding and cache rules behind image display by calling static
// functions directly and by running loads on inline pictures. The table-driven tests pair a _data
// method, which fills columns by name, with a method of the same base name that fetches one row
// and compares. The cache tests share a single ZelImageCache instance and change its budget and
// download cap, so they rely on the reset made before them. Order matters too: Qt Test runs the
// slots as declared, and the check that no image plug-in is loaded comes before the tests that
// write images.
class TstImageUnits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before every test function and again before every data row. Without it a
    // budget of 0 or a cap of 100 bytes set in one test would still hold in the next, where images
    // are expected to load and stay.
    void init() { ZelImageCache::instance().resetForTest(); }

    void addressKinds_data()
    {
        // The kind travels as an int, so the enum needs no support from the test's data table;
        // addressKinds casts the result in the same way before comparing.
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("kind");
        const int refused = int(ImageAddress::Kind::refused);
        const int network = int(ImageAddress::Kind::network);
        const int inlined = int(ImageAddress::Kind::inlineData);
        QTest::newRow("https") << "https://cdn.example.com/a.png" << network;
        QTest::newRow("https upper-case scheme") << "HTTPS://cdn.example.com/a.png" << network;
        QTest::newRow("http on 127.0.0.1") << "http://127.0.0.1:8080/a.png" << network;
        QTest::newRow("http on 127.5.6.7") << "http://127.5.6.7/a.png" << network;
        QTest::newRow("http on localhost") << "http://localhost:9000/a.png" << network;
        QTest::newRow("http on ::1") << "http://[::1]:9000/a.png" << network;
        QTest::newRow("http elsewhere") << "http://cdn.example.com/a.png" << refused;
        QTest::newRow("http on a private address") << "http://192.168.1.2/a.png" << refused;
        // The host only begins like a loopback address and is an ordinary DNS name. A check on the
        // prefix "127." would let plain http out to another machine.
        QTest::newRow("http on a loopback-looking name")
            << "http://127.0.0.1.example.com/a.png" << refused;
        QTest::newRow("file") << "file:///etc/hostname" << refused;
        QTest::newRow("ftp") << "ftp://127.0.0.1/a.png" << refused;
        QTest::newRow("javascript") << "javascript:alert(1)" << refused;
        QTest::newRow("qrc") << "qrc:/icons/a.png" << refused;
        QTest::newRow("relative path") << "/api/1.0/download/a.png" << refused;
        // Three slashes leave the host part empty, so the https scheme alone is not enough to be
        // accepted.
        QTest::newRow("no host") << "https:///a.png" << refused;
        QTest::newRow("user info") << "https://user:pw@cdn.example.com/a.png" << refused;
        QTest::newRow("empty") << "" << refused;
        QTest::newRow("data base64") << "data:image/png;base64,AAAA" << inlined;
        QTest::newRow("data plain") << "data:image/svg+xml,%3Csvg%3E" << inlined;
        // The comma separates the header of a data address from its content; without one there is
        // no content to read.
        QTest::newRow("data without comma") << "data:image/png;base64" << refused;
    }
    void addressKinds()
    {
        QFETCH(QString, address);
        QFETCH(int, kind);
        QCOMPARE(int(ImageAddress::kindOf(address)), kind);
    }

    void inlineBytesRespectTheCap()
    {
        const QByteArray bytes(1000, 'x');
        const QString address = zeltest::dataAddress(bytes);
        // Starts as true so that the check after the first call proves that inlineBytes clears the
        // flag on success, rather than only setting it on failure.
        bool tooLarge = true;
        QCOMPARE(ImageAddress::inlineBytes(address, 1000, &tooLarge), bytes);
        QVERIFY(!tooLarge);
        // The cap is inclusive: 1000 bytes pass with a cap of 1000 and are refused with 999. A
        // refusal gives an empty optional, and the flag tells the reason.
        QVERIFY(!ImageAddress::inlineBytes(address, 999, &tooLarge));
        QVERIFY(tooLarge);
        // Far too long a text is refused before it is decoded.
        const QString huge = QStringLiteral("data:image/png;base64,") + QString(100000, u'A');
        // 100000 base64 characters stand for 75000 bytes, far beyond the cap of 1000, so the
        // length of the text is enough to tell.
        QVERIFY(!ImageAddress::inlineBytes(huge, 1000, &tooLarge));
        QVERIFY(tooLarge);
        // Broken base64 is not an image.
        QVERIFY(!ImageAddress::inlineBytes(QStringLiteral("data:image/png;base64,@@@@"), 1000,
                                           &tooLarge));
        // The flag was still true from the call before, so this also shows that malformed content
        // resets it and is not reported as too large.
        QVERIFY(!tooLarge);
        // Without base64 the content is percent-decoded: the five characters "a%20b" become three
        // bytes. The flag argument may be left out.
        QCOMPARE(ImageAddress::inlineBytes(QStringLiteral("data:text/plain,a%20b"), 10), "a b");
    }

    void decodeWidth_data()
    {
        QTest::addColumn<int>("fit");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("expected"); // -1: none
        const double inf = std::numeric_limits<double>::infinity();
        // The width is the box width times the pixel ratio: 40 x 2.5 = 100. Only contain and
        // scale-down give one here, since they never draw the picture wider than the box. With
        // cover a 200 x 100 picture in a 40 x 40 box is drawn 80 wide, so decoding it to the box
        // width would lose detail.
        QTest::newRow("contain 40 at 2.5") << int(ZelBoxFit::contain) << 40.0 << 2.5 << 100;
        QTest::newRow("cover 40 at 2.5") << int(ZelBoxFit::cover) << 40.0 << 2.5 << -1;
        QTest::newRow("contain infinite") << int(ZelBoxFit::contain) << inf << 2.0 << -1;
        QTest::newRow("scale-down 0") << int(ZelBoxFit::scaleDown) << 0.0 << 2.0 << -1;
        // 33 x 1.5 = 49.5 gives 50: the fraction is not cut off, which would leave the picture
        // short of the device pixels it fills.
        QTest::newRow("scale-down 33 at 1.5") << int(ZelBoxFit::scaleDown) << 33.0 << 1.5 << 50;
        QTest::newRow("contain 44 at 1") << int(ZelBoxFit::contain) << 44.0 << 1.0 << 44;
        QTest::newRow("fill 40") << int(ZelBoxFit::fill) << 40.0 << 1.0 << -1;
    }
    void decodeWidth()
    {
        QFETCH(int, fit);
        QFETCH(double, width);
        QFETCH(double, ratio);
        QFETCH(int, expected);
        const std::optional<int> got = ZelImage::decodeWidth(ZelBoxFit(fit), width, ratio);
        // No width is mapped to -1, which cannot be mistaken for a real decode width.
        QCOMPARE(got.value_or(-1), expected);
    }

    void placement_data()
    {
        QTest::addColumn<int>("fit");
        QTest::addColumn<QSizeF>("image");
        QTest::addColumn<QRectF>("expected");
        const QRectF box(0, 0, 100, 50);
        // Contain takes the smaller of the two scales, 100/200 and 50/200, so the picture becomes
        // 50 x 50 and is centred at x = (100 - 50) / 2 = 25.
        QTest::newRow("contain wide box")
            << int(ZelBoxFit::contain) << QSizeF(200, 200) << QRectF(25, 0, 50, 50);
        // Cover takes the larger scale, 0.5, giving 100 x 100. Centring puts the top at (50 - 100)
        // / 2 = -25, so the result reaches outside the box and whoever draws it has to clip.
        QTest::newRow("cover wide box")
            << int(ZelBoxFit::cover) << QSizeF(200, 200) << QRectF(0, -25, 100, 100);
        QTest::newRow("fill") << int(ZelBoxFit::fill) << QSizeF(10, 10) << box;
        // The scale that fits would be 5, but scale-down never enlarges, so the picture keeps its
        // 20 x 10 and is only centred.
        QTest::newRow("scale-down small stays")
            << int(ZelBoxFit::scaleDown) << QSizeF(20, 10) << QRectF(40, 20, 20, 10);
        // Here the scale is the smaller of 100/400 and 50/100: the picture becomes 100 x 25 and
        // sits (50 - 25) / 2 = 12.5 down.
        QTest::newRow("scale-down large shrinks")
            << int(ZelBoxFit::scaleDown) << QSizeF(400, 100) << QRectF(0, 12.5, 100, 25);
        QTest::newRow("none") << int(ZelBoxFit::none) << QSizeF(20, 10) << QRectF(40, 20, 20, 10);
    }
    void placement()
    {
        QFETCH(int, fit);
        QFETCH(QSizeF, image);
        QFETCH(QRectF, expected);
        // The box must stay equal to the one in placement_data, as the expected rectangles are
        // worked out from it.
        QCOMPARE(ZelImage::placement(ZelBoxFit(fit), image, QRectF(0, 0, 100, 50)), expected);
    }

    // A PNG, which most pictures are, is read without opening a single image
    // plug-in: the format is known from its first bytes.
    // (Written out, not made with Qt's writer, which opens every plug-in.)
    void pngOpensNoImagePlugIn()
    {
        const QByteArray png =
            QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAQAAAACCAIAAADwyuo0AAAAEElEQVR4nGPQqDg"
                                   "BRwzIHACNWgtBSRR+8QAAAABJRU5ErkJggg==");
        const QImage image = ZelImageCache::decode(png, 0);
        QCOMPARE(image.size(), QSize(4, 2));
        // The bottom right pixel of the 4 x 2 picture: reading it shows that the pixel data was
        // decoded, not just the size in the header.
        QCOMPARE(image.pixelColor(3, 1), QColor(40, 120, 200));
        // On Linux this lists the files mapped into the process, and Qt keeps its image plug-ins
        // in a directory called imageformats. A plug-in opened by an earlier test could still be
        // listed, so tests that save images belong after this one.
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY(!maps.readAll().contains("imageformats"));
    }

    void decodesEachRasterFormat_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("size"); // invalid: refused
        // Makes a 6 x 4 picture in the given format in memory. The result of save is not looked
        // at; a format that cannot be written leaves the bytes empty, which
        // decodesEachRasterFormat catches.
        auto written = [](const char *format) {
            QImage image(6, 4, QImage::Format_RGB32);
            image.fill(Qt::red);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, format);
            return bytes;
        };
        QTest::newRow("png") << written("png") << QSize(6, 4);
        QTest::newRow("jpeg") << written("jpeg") << QSize(6, 4);
        QTest::newRow("bmp") << written("bmp") << QSize(6, 4);
        // A one-pixel GIF (Qt writes none).
        QTest::newRow("gif") << QByteArray::fromBase64(
                                    "R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7")
                             << QSize(1, 1);
        // Formats a picture from outside is never read as.
        QTest::newRow("ico") << written("ico") << QSize();
        // 20 bytes hold the 8-byte signature and the header chunk up to the width, so the format
        // is recognised but the picture cannot be read.
        QTest::newRow("png cut short") << written("png").left(20) << QSize();
        // The length is given because the text contains zero bytes; without it the array would end
        // after "RIFF".
        QTest::newRow("webp signature, no picture")
            << QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16) << QSize();
    }
    void decodesEachRasterFormat()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        // Without this a row that expects a refusal, such as ico, would pass merely because no
        // bytes were written.
        QVERIFY(!bytes.isEmpty());
        const QImage image = ZelImageCache::decode(bytes, 0);
        if (size.isValid())
            QCOMPARE(image.size(), size);
        else
            QVERIFY(image.isNull());
    }

    void decodesRasterImagesOnly()
    {
        // Only a width is asked for; the height follows from the proportions: 200 x 100 / 400 =
        // 50.
        const QImage scaled = ZelImageCache::decode(pngBytes(400, 200), 100);
        QCOMPARE(scaled.size(), QSize(100, 50));
        // Never wider than the picture itself.
        QCOMPARE(ZelImageCache::decode(pngBytes(40, 20), 100).size(), QSize(40, 20));
        // A width of 0 asks for the picture at its own size.
        QCOMPARE(ZelImageCache::decode(pngBytes(40, 20), 0).size(), QSize(40, 20));
        // An outside SVG could name local files: vector pictures are not decoded.
        const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                               "<rect width='10' height='10' fill='red'/></svg>";
        QVERIFY(ZelImageCache::decode(svg, 0).isNull());
        QVERIFY(ZelImageCache::decode("not an image", 0).isNull());
        QVERIFY(ZelImageCache::decode(QByteArray(), 0).isNull());
    }

    // The limit holds for the picture a decode makes: a large photo read as
    // a tile is decoded small and shown; read whole, or in a format that is
    // decoded whole before it is scaled, it is refused.
    void refusesPicturesTooLargeToDecode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("width");
        QTest::addColumn<QSize>("expected"); // empty: refused
        const QByteArray photo = zeltest::imageBytes(6000, 4000, "JPEG");
        const QByteArray claim = pngBytes(5000, 5000);
        // 25 million pixels fit in a file under 200 kB, so a cap on the download does not bound
        // the memory a decode takes. The pixel count has to be checked as well.
        QVERIFY(claim.size() < 200000);
        // Height 4000 x 96 / 6000 = 64. The result is tiny, although the whole photo would take 96
        // MB at 4 bytes a pixel.
        QTest::newRow("24 MP photo as a tile") << photo << 96 << QSize(96, 64);
        QTest::newRow("24 MP photo at 1500") << photo << 1500 << QSize(1500, 1000);
        QTest::newRow("24 MP photo whole") << photo << 0 << QSize();
        QTest::newRow("25 MP PNG read small") << claim << 300 << QSize(300, 300);
        QTest::newRow("25 MP PNG whole") << claim << 0 << QSize();
        // Asking for the picture's own width scales nothing down, so it is refused just as a whole
        // read is.
        QTest::newRow("25 MP PNG at its own width") << claim << 5000 << QSize();
        QTest::newRow("25 MP BMP is decoded whole")
            << zeltest::imageBytes(5000, 5000, "BMP1") << 96 << QSize();
        QTest::newRow("9 MP PNG") << pngBytes(3000, 3000) << 300 << QSize(300, 300);
    }
    void refusesPicturesTooLargeToDecode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, width);
        QFETCH(QSize, expected);
        const QImage image = ZelImageCache::decode(bytes, width);
        if (expected.isEmpty())
            QVERIFY2(image.isNull(),
                     qPrintable(QStringLiteral("%1 x %2").arg(image.width()).arg(image.height())));
        else
            QCOMPARE(image.size(), expected);
    }

    void inlineLoadsAndFailures()
    {
        const ZelImageLoad ok = loadNow(pngAddress(64, 32), 16);
        QVERIFY(ok.ok());
        QCOMPARE(ok.image.size(), QSize(16, 8));

        QCOMPARE(loadNow(QStringLiteral("file:///etc/hostname")).failure,
                 ZelImageFailure::refusedAddress);
        // The base64 is valid and decodes to three zero bytes, so the address is accepted and the
        // failure comes only from the decoder.
        QCOMPARE(loadNow(QStringLiteral("data:image/png;base64,AAAA")).failure,
                 ZelImageFailure::undecodable);
        // The cap applies to inline content too. It is lowered after the first load, and the next
        // picture has another address, so the cache cannot answer for it.
        ZelImageCache::instance().setMaxDownloadBytes(100);
        QCOMPARE(loadNow(pngAddress(64, 64, QColor(1, 2, 3, 4))).failure,
                 ZelImageFailure::tooLarge);
        // Failures are not kept.
        QCOMPARE(ZelImageCache::instance().count(), 1);
    }

    void cacheStaysWithinItsBudget()
    {
        ZelImageCache &cache = ZelImageCache::instance();
        const qint64 one = 100 * 100 * 4;
        // One image takes 100 x 100 x 4 = 40000 bytes and the budget is 80100: two fit, and a
        // third would bring the total to 120000.
        cache.setBudget(one * 2 + 100);
        QSignalSpy bytes(&cache, &ZelImageCache::bytesChanged);
        QList<ZelImageCache::Key> keys;
        for (int i = 0; i < 5; ++i) {
            // The red value differs on each turn, which makes five different addresses and so five
            // separate entries.
            const QString address = pngAddress(100, 100, QColor(i * 40, 10, 10));
            QVERIFY(loadNow(address).ok());
            // The key has to be made with the same width as the load, here none, or it would name
            // a different entry.
            keys.append(ZelImageCache::keyOf(address, std::nullopt));
            QVERIFY(cache.bytes() <= cache.budget());
        }
        QCOMPARE(cache.count(), 2);
        QCOMPARE(cache.bytes(), 2 * one);
        // The oldest went first.
        QVERIFY(!cache.contains(keys[0]) && !cache.contains(keys[2]));
        QVERIFY(cache.contains(keys[3]) && cache.contains(keys[4]));
        // At least one signal for each of the five loads; evictions may add more, so the count is
        // not exact.
        QVERIFY(bytes.count() >= 5);

        // A use makes an image the most recent one.
        QVERIFY(cache.cached(keys[3]));
        // Before the use keys[3] was the older of the two. Now keys[4] is, so the sixth image
        // pushes that one out.
        const QString sixth = pngAddress(100, 100, QColor(0, 200, 0));
        QVERIFY(loadNow(sixth).ok());
        QVERIFY(cache.contains(keys[3]));
        QVERIFY(!cache.contains(keys[4]));
    }

    void heldImagesStayUntilReleased()
    {
        ZelImageCache &cache = ZelImageCache::instance();
        cache.setBudget(0);
        const QString address = pngAddress(50, 50);
        const auto key = ZelImageCache::keyOf(address, std::nullopt);
        {
            // The hold is taken by key before the image exists. With a budget of 0, an image
            // loaded without a holder would be dropped before a later hold could keep it.
            ZelImageHold hold(key);
            QVERIFY(loadNow(address).ok());
            QVERIFY(cache.contains(key));
            QCOMPARE(cache.holders(key), 1);
            // Over budget, but shown: kept.
            cache.clear();
            QVERIFY(cache.contains(key));
            // Moving hands the hold over without adding a holder. At the end of the block both
            // objects are destroyed, and the emptied one must not release a second time.
            ZelImageHold moved = std::move(hold);
            QCOMPARE(cache.holders(key), 1);
        }
        // The last holder gone, the image goes at once (the budget is 0).
        QCOMPARE(cache.holders(key), 0);
        QVERIFY(!cache.contains(key));
        QCOMPARE(cache.bytes(), 0);
    }

    void concurrentLoadsShareOneResult()
    {
        ZelImageCache &cache = ZelImageCache::instance();
        const QString address = pngAddress(30, 30);
        // Both loads are started before either is waited for, so the second finds the first still
        // under way or just finished. In either case it must not decode again.
        auto first = cache.load(address, std::nullopt);
        auto second = cache.load(address, std::nullopt);
        // waitFor runs an event loop until the task ends. The pixel pointers compared below are
        // equal only if both results share one buffer; constBits is used since bits would detach a
        // copy.
        const ZelImageLoad a = QCoro::waitFor(std::move(first));
        const ZelImageLoad b = QCoro::waitFor(std::move(second));
        QVERIFY(a.ok() && b.ok());
        // One decoded picture, shared by both.
        QCOMPARE(a.image.constBits(), b.image.constBits());
        QCOMPARE(cache.count(), 1);
    }
};

int main(int argc, char **argv)
{
    // The application object must exist before the tests run, as widgets and the event loop behind
    // the waits depend on it. The exit code is that of qExec, which is 0 only when nothing failed.
    QApplication app(argc, argv);
    TstImageUnits test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_image_units.moc"
