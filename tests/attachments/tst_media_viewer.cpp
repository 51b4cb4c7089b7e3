// The media viewer against the dev server's demo files: paging and its lock
// while an image is zoomed, the text reader's lines, the pages that end on
// "no preview" (not UTF-8, missing file, too large, a 500 with an HTML body,
// an unknown kind), the player page of audio, and what close and share report.
#include "api/rpc/zel_api.h"
#include "api_rpc/rpc_test_support.h"
#include "core/app_binding.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "view_fixture.h"
#include "widgets/dialogs/show_media_viewer.h"
#include "widgets/images/zel_image_cache.h"
#include "widgets/media_viewer/file_viewer.h"
#include "widgets/media_viewer/gallery_viewer.h"
#include "widgets/media_viewer/image_preview_screen.h"
#include "widgets/media_viewer/no_preview.h"
#include "widgets/media_viewer/pdf_preview_screen.h"
#include "widgets/media_viewer/preview_download.h"
#include "widgets/media_viewer/txt_preview_screen.h"
#include "widgets/media_viewer/video_player_widget.h"
#include "zel_media_query.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QPdfDocument>
#include <QToolButton>
#include <QtTest>

using namespace zel;
using namespace zeltest;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang announces the sanitizer through __has_feature and GCC through its own macro, and both
// branches end in this one name. The inner #if stays nested because a preprocessor without
// __has_feature could not parse the call in a joined condition.
#define ZEL_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZEL_TEST_ASAN 1
#endif
#ifdef ZEL_TEST_ASAN
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

namespace {
// A picture as an inline address, which the image cache reads without a server.
QString inlinePicture(const QColor &color)
{
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(color);
    // A QBuffer without an array of its own writes into an internal one, which data() returns
    // after the save.
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.data().toBase64());
}

// The title and the file name differ on purpose: the cases compare the shown title with
// "readme.md", so a page that showed the file name instead would fail. farPagesAreDropped
// overwrites the id and the title to get distinct files.
Attachment markdownFile()
{
    Attachment a;
    a.id = 9001;
    a.title = QStringLiteral("readme.md");
    a.type = QStringLiteral("text/markdown");
    a.fileName = QStringLiteral("seed-files-notes.txt");
    a.bucket = QStringLiteral("files");
    return a;
}

// The bytes the process holds on its heap now.
qint64 heapBytes()
{
#ifdef ZEL_TEST_ASAN
    // The sanitizer replaces malloc with its own allocator, so the count has to come from that
    // allocator.
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    return qint64(mallinfo2().uordblks);
#endif
}

// A camera photo of 6000 x 4000 as JPEG, padded past 12 MB after its end
// marker (as some cameras leave their extra data).
QByteArray cameraPhoto()
{
    // Three bytes a pixel make 72 MB while the picture is drawn; it is freed on return and only
    // the encoded bytes live on.
    QImage photo(6000, 4000, QImage::Format_RGB888);
    photo.fill(QColor(30, 120, 200));
    // Light grey squares of 500 pixels in a chequered pattern. The start of x alternates by band:
    // y = 0 gives 0, y = 500 gives 500, y = 1000 gives 0 again. In the odd bands the last square
    // starts at 5500 and ends exactly at 6000, so memset stays inside the scan line.
    for (int y = 0; y < 4000; y += 500)
        for (int x = (y / 500) % 2 * 500; x < 6000; x += 1000)
            for (int row = y; row < y + 500; ++row)
                memset(photo.scanLine(row) + x * 3, 0xe0, 500 * 3);
    QBuffer jpeg;
    jpeg.open(QIODevice::WriteOnly);
    photo.save(&jpeg, "JPEG", 85);
    QByteArray bytes = jpeg.data();
    // The zeros alone are 12,582,912 bytes, so the size does not depend on how well the picture
    // compresses. A decoder stops at the end marker and does not read them as image data.
    bytes += QByteArray(12 * 1024 * 1024, '\0');
    return bytes;
}

// QVERIFY returns from this helper only: a null widget records a failure and skips the click, and
// the calling case then goes on with its next line.
void click(QWidget *w)
{
    QVERIFY(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}
} // namespace

// Qt Test finds the slots by name: initTestCase runs once, init before and cleanup after each
// case, and a slot ending in _data supplies the rows of the slot it is named after. The server,
// the attachment list and the sharing channel are set up once for the whole run, while the
// recorded events and shares are emptied before each case.
class TstMediaViewer : public QObject
{
    Q_OBJECT
    SignedInServer m_server;
    // Filled through the pointer that initTestCase hands to recordAnalytics, so it is cleared
    // between cases and has to live as long as the recording.
    QStringList m_events;
    // Set once in initTestCase and only read afterwards, through file().
    QList<Attachment> m_kickoff;
    engine::ChannelBus *m_bus = nullptr;
    // One entry per call on the sharing channel: the method name, a space, then the text argument.
    QStringList m_shared;

    // Gives the first attachment with this title. An unknown title yields a default attachment,
    // whose empty title is what initTestCase and downloadedPages check for.
    Attachment file(const QString &title) const
    {
        for (const Attachment &a : m_kickoff)
            if (a.title == title)
                return a;
        return {};
    }
    // The window is shown before the viewer opens, because isVisible() is false for a widget whose
    // window is hidden and many checks rest on it. The returned page is not owned by the caller;
    // closing the viewer deletes it.
    GalleryViewerPage *open(ThemedWindow &window, QList<Attachment> files, int index = 0)
    {
        window.show();
        return showMediaViewer(window.root.get(), std::move(files), index);
    }
    // Null when there is no current page or when its viewer is of another class, so callers verify
    // the result before using it. The current page is looked up on each call, so a pointer taken
    // earlier does not follow the paging.
    template <class T> T *viewerOf(GalleryViewer *gallery)
    {
        FileViewer *page = gallery->currentPage();
        return page ? qobject_cast<T *>(page->viewer()) : nullptr;
    }
    // Keeps the recorded order, which closeAndShareReportTheirControl relies on when it reads
    // entries by index.
    QStringList uiControls() const { return m_events.filter(QStringLiteral("capture ui_control")); }

private Q_SLOTS:
    void initTestCase()
    {
        // Without animations a zoom reaches its end inside the double click, which lets the cases
        // compare scales on the very next line. Only zoomAnimatesOverThreeHundredMilliseconds
        // switches them on.
        ZelPlatformSettings::instance().setDisableAnimations(true);
        // A failed check in initTestCase makes Qt Test run none of the cases, so they may count on
        // the server and the list being there.
        QVERIFY(m_server.start());
        m_server.recordAnalytics(&m_events);
        QString error;
        const auto page =
            awaitValue(zelApi().attachment.list(QStringLiteral("ws-acme"),
                                                QStringLiteral("acme-event-kickoff"), 30, 0),
                       &error);
        QVERIFY2(page, qPrintable(error));
        m_kickoff = page->attachments;
        // Probes the list for one known file, so a wrong set of demo files stops the run here and
        // not in the middle of a later case.
        QVERIFY(!file(QStringLiteral("brand-guide.pdf")).title.isEmpty());
        // The bus has two ends. The application gets the client side as its messenger and the test
        // answers on the platform side, so a share travels through the real channel code and ends
        // in the handler below. The bus is a child of this object and is deleted with it.
        m_bus = new engine::ChannelBus(this);
        AppBinding::setMessenger(m_bus->clientSide());
        // The channel object is a temporary that is gone after this statement; the recording
        // relies on the handler staying registered with the platform side.
        engine::MethodChannel(m_bus->platformSide(), QStringLiteral("zelvaro/sharing"))
            .setMethodCallHandler([this](const engine::MethodCall &call,
                                         std::unique_ptr<engine::MethodResult> result) {
                // A call without a text argument gives null here and is recorded with an empty
                // text.
                const engine::Value *text = call.arguments.find("text");
                m_shared << call.method + u' ' + (text ? text->toQString() : QString());
                // Every call gets an answer, so the sharing side is not left waiting for its
                // result.
                result->success(engine::Value("copied"));
            });
    }
    void cleanup()
    {
        // No page's download outlives its case.
        PreviewDownloader::resetForTest();
        // Runs the event loop for 20 ms, so that posted work and deferred deletions of the
        // finished case happen before the next one begins.
        QTest::qWait(20);
    }
    void init()
    {
        // If this fails, Qt Test skips the case that was about to run. The image cache and the
        // downloader are shared by the whole process, so without the resets a file loaded by one
        // case could serve another.
        QVERIFY(m_server.prepare());
        ZelImageCache::instance().resetForTest();
        PreviewDownloader::resetForTest();
        m_events.clear();
        m_shared.clear();
    }

    void oneAttachmentShowsOneOfOneAndDoesNotPage()
    {
        ThemedWindow window(ZelBrightness::light, QSize(640, 480));
        GalleryViewerPage *page = open(window, {markdownFile()});
        QVERIFY(page);
        GalleryViewer *gallery = page->viewer();
        QCOMPARE(gallery->positionLabel()->text(), QStringLiteral("1 of 1"));
        QCOMPARE(gallery->titleLabel()->text(), QStringLiteral("readme.md"));
        QVERIFY(!gallery->canPage());
        // The window is already on screen, so a false isVisible() speaks of the buttons and not of
        // a hidden window.
        QVERIFY(!gallery->nextButton()->isVisible());
        QVERIFY(!gallery->previousButton()->isVisible());
        // Tries the arrow key and then a swipe to the left, pressed at x = 500 and released at x =
        // 100, which is 400 of the window's 640 pixels. With a single file neither may move the
        // index.
        QTest::keyClick(gallery, Qt::Key_Right);
        QTest::mouseMove(gallery, QPoint(500, 300));
        QTest::mousePress(gallery, Qt::LeftButton, {}, QPoint(500, 300));
        QTest::mouseRelease(gallery, Qt::LeftButton, {}, QPoint(100, 300));
        QCOMPARE(gallery->currentIndex(), 0);
        // Markdown has no viewer of its own.
        QVERIFY(viewerOf<NoPreview>(gallery));
        QCOMPARE(viewerOf<NoPreview>(gallery)->titleLabel()->text(), QStringLiteral("readme.md"));
        QCOMPARE(viewerOf<NoPreview>(gallery)->headingLabel()->text(),
                 QStringLiteral("No preview for this file type"));
    }

    void doubleClickZoomsAndLocksPaging()
    {
        ThemedWindow window(ZelBrightness::light, QSize(640, 480));
        // The second file is there to make paging possible at all; with one file canPage() would
        // be false with or without a zoom.
        Attachment picture = Attachment::imageByUrl(inlinePicture(QColor(200, 40, 40)));
        GalleryViewerPage *page = open(window, {picture, markdownFile()});
        GalleryViewer *gallery = page->viewer();
        auto *image = viewerOf<ImagePreviewScreen>(gallery);
        QVERIFY(image);
        QTRY_VERIFY(image->hasImage());
        QVERIFY(gallery->canPage());
        QVERIFY(gallery->nextButton()->isVisible());

        // With scale 3 around (200, 150) a point maps to (3x - 400, 3y - 300), and the clicked
        // point comes out as 600 - 400 = 200 and 450 - 300 = 150.
        const QPoint at(200, 150);
        QTest::mouseDClick(image, Qt::LeftButton, {}, at);
        QCOMPARE(image->scale(), 3.0);
        // Tripled around the clicked point, which stays where it was.
        QCOMPARE(image->transform().map(QPointF(at)), QPointF(at));
        QVERIFY(gallery->isZoomed());
        QVERIFY(!gallery->canPage());
        QVERIFY(!gallery->nextButton()->isVisible());
        QTest::keyClick(gallery, Qt::Key_Right);
        QCOMPARE(gallery->currentIndex(), 0);

        // Above 1.5: back to fit, and paging again.
        QTest::mouseDClick(image, Qt::LeftButton, {}, QPoint(50, 60));
        QCOMPARE(image->transform(), QTransform());
        QVERIFY(!gallery->isZoomed());
        // The same key that did nothing while zoomed now turns the page, which shows that the zoom
        // alone held it back.
        QTest::keyClick(gallery, Qt::Key_Right);
        QCOMPARE(gallery->currentIndex(), 1);
        QCOMPARE(gallery->positionLabel()->text(), QStringLiteral("2 of 2"));
    }

    void zoomAnimatesOverThreeHundredMilliseconds()
    {
        // The setting is shared by the whole run, so the last line of this case turns animations
        // off again for the cases that follow.
        ZelPlatformSettings::instance().setDisableAnimations(false);
        ThemedWindow window(ZelBrightness::light, QSize(640, 480));
        GalleryViewerPage *page =
            open(window, {Attachment::imageByUrl(inlinePicture(QColor(10, 90, 200)))});
        auto *image = viewerOf<ImagePreviewScreen>(page->viewer());
        QTRY_VERIFY(image->hasImage());
        QCOMPARE(page->fade()->duration(), GalleryViewerPage::kEnterMs);
        image->doubleTapAt(QPointF(100, 100));
        QVariantAnimation *zoom = image->zoomAnimation();
        QCOMPARE(zoom->duration(), 300);
        QCOMPARE(zoom->easingCurve().type(), QEasingCurve::InOutCubic);
        // Paused so that real time no longer moves the zoom; the case sets the two moments it
        // wants to look at by hand.
        zoom->pause();
        // Half of 300 ms. The cubic ease gives progress 0.5 there, so the scale is 1 + 0.5 * (3 -
        // 1) = 2.
        zoom->setCurrentTime(150);
        // Half way in time is half way in scale on an ease that is symmetric.
        QVERIFY(qAbs(image->scale() - 2.0) < 0.01);
        QVERIFY(page->viewer()->isZoomed());
        zoom->setCurrentTime(300);
        QCOMPARE(image->scale(), 3.0);
        ZelPlatformSettings::instance().setDisableAnimations(true);
    }

    // Each row names a demo file by its title and says whether its content or "no preview" is
    // expected. The case chooses its checks by the class of the viewer that opened.
    void downloadedPages_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("shown");
        QTest::newRow("text with CRLF") << "meeting-notes.txt" << true;
        QTest::newRow("csv") << "budget.csv" << true;
        QTest::newRow("html as text") << "landing.html" << true;
        QTest::newRow("not UTF-8") << "legacy-export.txt" << false;
        QTest::newRow("above the text cap") << "server.log" << false;
        QTest::newRow("pdf") << "brand-guide.pdf" << true;
        QTest::newRow("pdf whose file is gone") << "lost-contract.pdf" << false;
    }
    void downloadedPages()
    {
        QFETCH(QString, title);
        QFETCH(bool, shown);
        const Attachment a = file(title);
        // Stops the row when the title is not in the list, since file() then returned an empty
        // attachment.
        QCOMPARE(a.title, title);
        ThemedWindow window(ZelBrightness::light, QSize(640, 480));
        GalleryViewer *gallery = open(window, {a})->viewer();
        QWidget *viewer = gallery->currentPage()->viewer();
        if (auto *text = qobject_cast<TxtPreviewScreen *>(viewer)) {
            QTRY_VERIFY_WITH_TIMEOUT(text->state() != TxtPreviewScreen::State::loading, 20000);
            // Compares two truth values, so one line serves both kinds of row: with shown false,
            // any settled state other than shown passes.
            QCOMPARE(text->state() == TxtPreviewScreen::State::shown, shown);
            if (title == QLatin1String("meeting-notes.txt")) {
                // Only "\n" splits: every line keeps its carriage return.
                QCOMPARE(text->lines(), (QStringList{"Agenda\r", "Budget\r", "Timeline\r", ""}));
                // The stored line keeps its "\r" while the text the list displays does not, so row
                // 0 reads "Agenda" although lines() holds "Agenda\r".
                QCOMPARE(text->view()->model()->index(0, 0).data().toString(), u"Agenda"_qs);
            }
            if (title == QLatin1String("landing.html"))
                QVERIFY(text->lines().first().startsWith(QLatin1String("<html><body><h1>")));
        } else if (auto *pdf = qobject_cast<PdfPreviewScreen *>(viewer)) {
            QTRY_VERIFY_WITH_TIMEOUT(pdf->state() != PdfPreviewScreen::State::loading, 20000);
            QCOMPARE(pdf->state() == PdfPreviewScreen::State::shown, shown);
            if (shown) {
                QCOMPARE(pdf->document()->pageCount(), 3);
                QVERIFY(pdf->printButton());
            }
        } else {
            // Files that cannot be shown must still open in the text or PDF viewer; their "no
            // preview" is looked up below as a child of that viewer.
            QFAIL("no text or PDF page");
        }
        if (!shown) {
            auto *none = viewer->findChild<NoPreview *>();
            QVERIFY(none);
            QCOMPARE(none->titleLabel()->text(), title);
            QVERIFY(none->isVisible());
        }
        // The download carried the session: nothing was refused.
        bool fetched = false;
        // A recorded method holds the verb and the path together, so the comparison is exact on
        // both. It is expected for every row, so a page that ends on "no preview" must have asked
        // the server too.
        for (const auto &r : m_server.recorded())
            fetched = fetched || r.method == QStringLiteral("GET /api/1.0/download/") + a.fileName;
        QVERIFY(fetched);
    }

    void pdfAnsweringFiveHundredWithHtmlShowsNoPreview()
    {
        const Attachment guide = file(QStringLiteral("brand-guide.pdf"));
        QVERIFY(m_server.fault({{"match", "GET /api/1.0/download/" + guide.fileName.toStdString()},
                                {"mode", "status"},
                                {"status", 500},
                                {"body", "<html><body>Internal error</body></html>"},
                                {"contentType", "text/html"}}));
        ThemedWindow window(ZelBrightness::light, QSize(640, 480));
        GalleryViewer *gallery = open(window, {guide})->viewer();
        auto *pdf = viewerOf<PdfPreviewScreen>(gallery);
        QVERIFY(pdf);
        QTRY_VERIFY_WITH_TIMEOUT(pdf->state() != PdfPreviewScreen::State::loading, 20000);
        QCOMPARE(pdf->state(), PdfPreviewScreen::State::noPreview);
        // The error body never becomes a document: the page ends on "no preview" with nothing to
        // render.
        QVERIFY(!pdf->document());
    }

    void audioAndVideoOpenThePlayerPage_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("audio") << "chime.wav";
        QTest::newRow("video") << "teaser.mp4";
    }
    void audioAndVideoOpenThePlayerPage()
    {
        QFETCH(QString, title);
        ThemedWindow window(ZelBrightness::light, QSize(640, 480));
        GalleryViewer *gallery = open(window, {file(title)})->viewer();
        auto *player = viewerOf<VideoPlayerWidget>(gallery);
        QVERIFY(player);
        // Fetched with the session, then handed to the player (playback is not checked).
        QTRY_VERIFY_WITH_TIMEOUT(player->state() == VideoPlayerWidget::State::shown, 20000);
        QVERIFY(player->player());
        QVERIFY(player->playButton());
    }

    void closeAndShareReportTheirControl()
    {
        ThemedWindow window(ZelBrightness::light, QSize(640, 480));
        const Attachment csv = file(QStringLiteral("budget.csv"));
        // The QPointer turns null when the page is deleted, which is how the wait after the close
        // click notices it. Sharing comes first because closing takes the page and its buttons
        // away.
        QPointer<GalleryViewerPage> page = open(window, {csv});
        click(page->viewer()->shareButton());
        QTRY_COMPARE(m_shared.size(), 1);
        // The recorded entry is the method "share", the joining space and the text, which is the
        // title, a colon and the attachment's address.
        QCOMPARE(m_shared.first(), QStringLiteral("share budget.csv: ") + csv.url());
        click(page->viewer()->closeButton());
        QTRY_VERIFY(!page);
        QTRY_COMPARE(uiControls().size(), 2);
        QVERIFY(uiControls().at(0).contains(QLatin1String("control=share")));
        QVERIFY(uiControls().at(1).contains(QLatin1String("control=close")));
        for (const QString &e : uiControls())
            QVERIFY2(e.contains(QLatin1String("screen=file_viewer")), qPrintable(e));
    }

    void largePhotoShowsAtTheWindowsSize()
    {
        // An attachment of the signed-in site larger than the download cap
        // of other pictures, and larger than the cache decodes whole: it shows,
        // read as wide as the screen, and sharper (within the ceiling) when
        // zoomed, with the heap far below the photo's full 96 MB.
        const QString name = QStringLiteral("camera-6000x4000.jpg");
        {
            // The inner scope frees the photo's bytes before the heap is first read, and closes
            // the file, so the size read from disk below is complete.
            const QByteArray bytes = cameraPhoto();
            QVERIFY(bytes.size() > ZelImageCache::kDefaultMaxDownloadBytes);
            QFile file(QDir(m_server.fixture().server().filesDir()).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        // The row goes straight into the server's database. The three placeholders take the title,
        // the size on disk and the file name, in that order.
        zeldev::DevStore &store = m_server.fixture().server().store();
        store.exec(QStringLiteral("INSERT INTO attachments (acc_id, owner_id, title, type, size, "
                                  "bucket, file_name, created_at) VALUES ('ws-acme', 1, ?, "
                                  "'image/jpeg', ?, 'files', ?, 0)"),
                   {name,
                    QFileInfo(QDir(m_server.fixture().server().filesDir()).filePath(name)).size(),
                    name});
        Attachment photo;
        // Gives the id of the latest insert on the connection, so no other insert may come between
        // the statement above and this line.
        photo.id = store.scalar(QStringLiteral("SELECT last_insert_rowid()")).value().toLongLong();
        photo.title = name;
        photo.type = QStringLiteral("image/jpeg");
        photo.fileName = name;
        photo.bucket = QStringLiteral("files");
        const qint64 before = heapBytes();
        ThemedWindow window(ZelBrightness::light, QSize(640, 480));
        GalleryViewerPage *page = open(window, {photo});
        auto *image = viewerOf<ImagePreviewScreen>(page->viewer());
        QVERIFY(image);
        // Either outcome ends the wait, so a photo that cannot be loaded fails on the next line
        // and not after a full minute.
        QTRY_VERIFY_WITH_TIMEOUT(image->hasImage() || image->unavailable(), 60000);
        QVERIFY(!image->unavailable());
        const QSize first = image->decodedSize();
        QVERIFY2(first.width() >= 640 && first.width() <= image->decodeWidth(),
                 qPrintable(QStringLiteral("%1x%2").arg(first.width()).arg(first.height())));
        // For 6000 x 4000 both products are 12000. Rounding the height by one pixel shifts the
        // second product by 3, hence the tolerance.
        QVERIFY(qAbs(first.width() * 2 - first.height() * 3) <= 3); // 3:2, as the photo
        QVERIFY(QRectF(image->rect()).contains(image->fittedRect()));

        QTest::mouseDClick(image, Qt::LeftButton, {}, QPoint(320, 240));
        QCOMPARE(image->scale(), 3.0);
        // The scale is 3 at once, but the finer decoding arrives later and replaces the first one,
        // so its width has to be waited for.
        QTRY_VERIFY_WITH_TIMEOUT(image->decodedSize().width() > first.width(), 60000);
        const QSize sharper = image->decodedSize();
        // Widened before multiplying, so the product of the two sides cannot overflow an int.
        QVERIFY(qint64(sharper.width()) * sharper.height() <= ZelImageCache::kMaxDecodedPixels);
        QVERIFY(sharper.width() < 6000);
        const qint64 grown = heapBytes() - before;
        QVERIFY2(grown < 64LL * 1024 * 1024, qPrintable(QString::number(grown)));
    }

    // Asks the cache which cap goes with an address and opens no viewer. Path and host both count:
    // the download path gets the larger cap on the site itself and the default one on another
    // host.
    void ownAttachmentsTakeTheLargerCap()
    {
        const ZelImageCache &cache = ZelImageCache::instance();
        const QString site = m_server.site();
        QCOMPARE(cache.maxDownloadBytesOf(QUrl(site + QStringLiteral("/api/1.0/download/a.jpg"))),
                 ZelImageCache::kAttachmentMaxDownloadBytes);
        QCOMPARE(
            cache.maxDownloadBytesOf(QUrl(site + QStringLiteral("/api/1.0/sip/download/a.jpg"))),
            ZelImageCache::kAttachmentMaxDownloadBytes);
        // Anything else of the site, and the same path on another host, keep the cap.
        QCOMPARE(cache.maxDownloadBytesOf(QUrl(site + QStringLiteral("/api/1.0/avatars/x"))),
                 ZelImageCache::kDefaultMaxDownloadBytes);
        QCOMPARE(cache.maxDownloadBytesOf(
                     QUrl(QStringLiteral("https://images.example.org/api/1.0/download/a.jpg"))),
                 ZelImageCache::kDefaultMaxDownloadBytes);
    }

    void farPagesAreDropped()
    {
        QList<Attachment> files;
        for (int i = 0; i < 5; ++i) {
            Attachment a = markdownFile();
            a.id = 1 + i;
            a.title = QStringLiteral("note-%1.md").arg(i);
            files << a;
        }
        ThemedWindow window(ZelBrightness::light, QSize(640, 480));
        // Opens in the middle, at index 2, which the label counts from one as "3 of 5". Only the
        // opened page exists at first; neighbours are not built in advance.
        GalleryViewer *gallery = open(window, files, 2)->viewer();
        QCOMPARE(gallery->positionLabel()->text(), QStringLiteral("3 of 5"));
        QCOMPARE(gallery->builtPageCount(), 1);
        // Two clicks lead from index 2 over 3 to 4. Pages 3 and 4 then remain, which is the count
        // of 2 below, and the last index has no next button.
        click(gallery->nextButton());
        click(gallery->nextButton());
        QCOMPARE(gallery->currentIndex(), 4);
        // The page two away went; its neighbour stays.
        QVERIFY(!gallery->pageAt(2));
        QVERIFY(gallery->pageAt(3));
        QCOMPARE(gallery->builtPageCount(), 2);
        QVERIFY(!gallery->nextButton()->isVisible());
    }
};

// The viewers are widgets, so the run needs the full application object that this macro creates.
// The moc output is included below because the class is declared in a source file.
QTEST_MAIN(TstMediaViewer)
#include "tst_media_viewer.moc"
