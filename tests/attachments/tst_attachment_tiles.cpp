// The tiles of message attachments: the glyph, label and corners by kind and
// size, pictures from a local file being sent, and the grid that opens the
// media viewer at the tapped tile.
#include "api/config.h"
#include "view_fixture.h"
#include "widgets/attachments/attachment_preview.h"
#include "widgets/attachments/attachments_list.h"
#include "widgets/media_viewer/gallery_viewer.h"
#include "widgets/media_viewer/txt_preview_screen.h"
#include "zel_icon_assets.h"
#include "zel_media_query.h"

#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace zel;
using namespace zeltest;

// The kind column of the tile table holds a FilePickerType inside a QVariant, so Qt's metatype
// system has to know the enum. The macro specialises a Qt template and must therefore stand at
// global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(zel::FilePickerType)

namespace {
// Counts the pixels whose red, green and blue each differ from the wanted colour by at most 11;
// alpha is ignored. Near (200, 80, 30), a pixel of (205, 78, 36) counts and one of (212, 80, 30)
// does not. The slack lets a picture that went through JPEG still match.
int countNear(const QImage &image, const QColor &color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // pixelColor reads any image format, so nothing here depends on the format a widget
            // grab comes in.
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) < 12 && std::abs(c.green() - color.green()) < 12 &&
                std::abs(c.blue() - color.blue()) < 12)
                ++n;
        }
    return n;
}
} // namespace

// The cases follow one path: build a ThemedWindow, add the widget under test, show it, then read
// its state. Tiles load asynchronously, so a case waits for settled() before it looks at the
// picture or glyph. Files written to m_dir stay there until the test object goes, so each case
// needs file names of its own.
class TstAttachmentTiles : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        // Without animations, the geometry checks, grabs and clicks below do not catch a widget
        // halfway through a transition.
        ZelPlatformSettings::instance().setDisableAnimations(true);
        // Later cases write pictures here. A failure in initTestCase keeps Qt Test from running
        // the cases at all.
        QVERIFY(m_dir.isValid());
        // Download addresses are built on the current site.
        Config::setCurrentSite(QStringLiteral("https://files.example"));
    }

    // Each row streams its values in the order of the addColumn calls, and a value of another type
    // or in another place makes the row fail. Plain string literals are stored as QString.
    void tileByKindAndSize_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<FilePickerType>("kind");
        // The bare asset name; the test body turns it into a full path with packagePath.
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("radius");
        QTest::addColumn<int>("glyphSize");
        const QString site = QStringLiteral("https://files.example/api/1.0/download/");
        QTest::newRow("pdf at 96")
            << site + "guide.pdf"
            << "application/pdf" << 96 << FilePickerType::pdf << "files__file_document.svg"
            << "" << 12 << 32;
        // Text shares the plain file glyph with unknown kinds and is told apart by its label,
        // while a pdf has a glyph of its own and no label.
        QTest::newRow("text at 96")
            << site + "notes.txt"
            << "text/plain" << 96 << FilePickerType::text << "files__file.svg"
            << "TXT" << 12 << 32;
        QTest::newRow("csv at 64") << site + "b.csv"
                                   << "text/csv" << 64 << FilePickerType::text << "files__file.svg"
                                   << "CSV" << 12 << 26;
        // The address does end in an extension, yet no label is made from it: an unknown type
        // leaves the label empty.
        QTest::newRow("unregistered type")
            << site + "scene.zmodel"
            << "application/x-zelvaro-model" << 96 << FilePickerType::undefined << "files__file.svg"
            << "" << 12 << 32;
        QTest::newRow("text at 20: no label, small corners")
            << site + "notes.txt"
            << "text/plain" << 20 << FilePickerType::text << "files__file.svg"
            << "" << 4 << 14;
        // This row and the next bracket the limit for the label: 39 has none, 40 has one. Corners
        // and glyph size are equal in both, so the label has a limit of its own.
        QTest::newRow("zip at 39: no label")
            << site + "a.zip"
            << "application/zip" << 39 << FilePickerType::undefined << "files__file.svg"
            << "" << 12 << 16;
        QTest::newRow("zip at 40: label")
            << site + "a.zip"
            << "application/zip" << 40 << FilePickerType::undefined << "files__file.svg"
            << "ZIP" << 12 << 16;
        QTest::newRow("video") << site + "t.mp4"
                               << "video/mp4" << 96 << FilePickerType::video
                               << "files__file_video.svg"
                               << "" << 12 << 32;
        QTest::newRow("audio") << site + "c.wav"
                               << "audio/wav" << 96 << FilePickerType::audio
                               << "files__file_audio.svg"
                               << "" << 12 << 32;
        // Corners are still 4 here and already 12 in the 39 px row, so their limit lies between
        // those two sizes.
        QTest::newRow("24 px: small corners")
            << site + "t.mp4"
            << "video/mp4" << 24 << FilePickerType::video << "files__file_video.svg"
            << "" << 4 << 14;
        // The extension is in capitals and still gives the pdf kind, so the fallback from the
        // address ignores case.
        QTest::newRow("empty type: from the extension")
            << site + "guide.PDF"
            << "" << 96 << FilePickerType::pdf << "files__file_document.svg"
            << "" << 12 << 32;
        QTest::newRow("empty type, unknown extension")
            << site + "blob.bin"
            << "" << 96 << FilePickerType::undefined << "files__file.svg"
            << "" << 12 << 32;
        QTest::newRow("blob address: image glyph")
            << "blob:https://app.example/1"
            << "image/png" << 96 << FilePickerType::image << "files__file_image.svg"
            << "" << 12 << 32;
        // The address has no extension, so the label can only come from the type. The label is
        // found in spite of the capitals, but the kind is not: matching the kind depends on case.
        QTest::newRow("upper-case type")
            << site + "guide"
            << "Application/PDF" << 96 << FilePickerType::undefined << "files__file.svg"
            << "PDF" << 12 << 32;
    }
    void tileByKindAndSize()
    {
        QFETCH(QString, address);
        QFETCH(QString, type);
        QFETCH(int, size);
        QFETCH(FilePickerType, kind);
        QFETCH(QString, glyph);
        QFETCH(QString, label);
        QFETCH(int, radius);
        QFETCH(int, glyphSize);
        ThemedWindow window;
        auto *tile = window.add(new AttachmentPreview(address, type, size));
        window.show();
        // The kind follows from type and address alone, so it is checked before the tile has
        // settled.
        QCOMPARE(tile->kind(), kind);
        // Glyph and picture are final only once loading has ended; reading them earlier could
        // catch a passing state.
        QTRY_VERIFY(tile->settled());
        QCOMPARE(tile->glyphPath(), ZelIconAssets::packagePath(glyph));
        QCOMPARE(tile->extensionLabel(), label);
        QCOMPARE(tile->cornerRadius(), radius);
        QCOMPARE(AttachmentPreview::glyphSizeFor(size), glyphSize);
        QCOMPARE(tile->sizeHint(), QSize(size, size));
        // This holds for the image row too: its blob address yields no picture, so the tile stays
        // with the glyph.
        QVERIFY(!tile->showsPicture());
    }

    void outerSpaceSurroundsTheTile()
    {
        ThemedWindow window;
        // The margin of 4 on the right is added outside the 64 px square: 64 + 4 = 68 wide, and
        // still 64 high.
        auto *tile = window.add(
            new AttachmentPreview(QStringLiteral("/tmp/none.txt"), {}, 64, QMargins(0, 0, 4, 0)));
        window.show();
        QCOMPARE(tile->sizeHint(), QSize(68, 64));
    }

    // A message being sent shows its picture from the local file, cropped to
    // cover the square; a file that is no picture shows the unavailable glyph.
    void localFileOfAMessageBeingSent()
    {
        // The 3:1 shape is what tells covering from fitting. Fitted into 64 px, the picture would
        // be about 21 px high and fill some 1,400 pixels, far below the count required further
        // down.
        QImage picture(300, 100, QImage::Format_RGB32);
        picture.fill(QColor(20, 160, 60));
        const QString path = m_dir.filePath(QStringLiteral("sending.png"));
        QVERIFY(picture.save(path, "PNG"));
        const Attachment sending = Attachment::sending(path);
        // For a message being sent the address is the local path itself, not a download address,
        // so the tile reads from disk.
        QCOMPARE(AttachmentsList::addressOf(sending), path);

        ThemedWindow window;
        auto *tile = window.add(new AttachmentPreview(AttachmentsList::addressOf(sending),
                                                      sending.type, 64, {}, false));
        const QString broken = m_dir.filePath(QStringLiteral("broken.png"));
        // The name ends in .png, so the kind is image, but the bytes cannot be decoded. Closing
        // the file writes them out before the tile reads it.
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
        f.close();
        auto *bad = window.add(new AttachmentPreview(broken, {}, 64));
        window.show();
        QTRY_VERIFY(tile->settled() && bad->settled());
        QVERIFY(tile->showsPicture());
        QVERIFY(tile->glyphPath().isEmpty());
        // The whole square is the picture's green: covered, not letterboxed.
        const QImage shot = tile->grab().toImage();
        // At least 3,841 of the 4,096 pixels must be green, which leaves room for the rounded
        // corners.
        QVERIFY2(countNear(shot, QColor(20, 160, 60)) > 64 * 60, "picture does not cover");
        QVERIFY(!bad->showsPicture());
        // The glyph still follows the kind; the failure itself is told by the accessible name.
        QCOMPARE(bad->glyphPath(), ZelIconAssets::packagePath("files__file_image.svg"));
        QCOMPARE(bad->accessibleName(), QStringLiteral("Image unavailable"));
    }

    // A 24 MP camera photo is read at the tile's size and shown.
    void largePhotoShowsAsATile()
    {
        QImage photo(6000, 4000, QImage::Format_RGB32);
        photo.fill(QColor(200, 80, 30));
        const QString path = m_dir.filePath(QStringLiteral("camera.jpg"));
        QVERIFY(photo.save(path, "JPEG"));
        // Drops the 96 MB of pixels (6000 x 4000 at 4 bytes) before the tile starts to decode the
        // file.
        photo = QImage();
        ThemedWindow window;
        auto *tile = window.add(new AttachmentPreview(path, QStringLiteral("image/jpeg"), 96));
        window.show();
        // Decoding a photo of this size may take longer than the five seconds QTRY_VERIFY waits by
        // default.
        QTRY_VERIFY_WITH_TIMEOUT(tile->settled(), 20000);
        QVERIFY(tile->showsPicture());
        QVERIFY(countNear(tile->grab().toImage(), QColor(200, 80, 30)) > 96 * 90);
    }

    // A file of one 16 MB line opens as rows of bounded length, scrolls to
    // its end, and copies back as the one line it is.
    void longLineShowsAsRowsAndCopiesWhole()
    {
        QString line;
        line.reserve(16 * 1024 * 1024);
        // One piece is 19 UTF-16 units: 16 characters, a surrogate pair and a space. Cuts at a
        // regular distance therefore fall at changing places in the piece, and some would hit the
        // middle of the pair.
        const QString piece = QStringLiteral("0123456789abcdef\U0001F600 ");
        while (line.size() < 16 * 1024 * 1024)
            line += piece;
        // Gives three lines: the long one, "second", and an empty one after the last break. The
        // two kinds of line end are mixed on purpose of the checks below.
        const QString text = line + QStringLiteral("\nsecond\r\n");
        ThemedWindow window;
        auto *screen = window.add(new TxtPreviewScreen(QString(), QStringLiteral("one.txt")));
        window.root->resize(480, 800);
        window.show();
        screen->showLines(*TxtPreviewScreen::parseLines(text.toUtf8()));
        QCOMPARE(screen->state(), TxtPreviewScreen::State::shown);
        QCOMPARE(screen->lines().size(), 3);
        QAbstractItemModel *model = screen->view()->model();
        // The last two rows are "second" and the empty line, one row each; the rest belong to the
        // long line.
        const int longRows = model->rowCount() - 2;
        // A lower bound only: a row may be shorter than kRowChars where a cut has to avoid
        // splitting a pair.
        QVERIFY(longRows >= line.size() / TextLinesModel::kRowChars);
        // Samples the first, middle and last row of the long line. A row that begins with a low
        // surrogate would mean an emoji was split between two rows.
        for (int row : {0, longRows / 2, longRows - 1}) {
            const QString shown = model->index(row, 0).data().toString();
            QVERIFY(shown.size() <= TextLinesModel::kRowChars);
            QVERIFY2(!shown.isEmpty() && !shown.front().isLowSurrogate(),
                     qPrintable(QString::number(row)));
        }
        QCOMPARE(model->index(model->rowCount() - 2, 0).data().toString(),
                 QStringLiteral("second"));
        QScrollBar *bar = screen->view()->verticalScrollBar();
        // Going to the very end and grabbing makes the view lay out and paint its last rows.
        bar->setValue(bar->maximum());
        QVERIFY(!screen->grab().isNull());
        screen->view()->setFocus();
        QTest::keyClick(screen->view(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(screen->view(), Qt::Key_C, Qt::ControlModifier);
        // The rows of the long line join without breaks, real lines join with "\n", and the "\r"
        // is gone. The empty third line accounts for the final break.
        QCOMPARE(QGuiApplication::clipboard()->text(), line + QStringLiteral("\nsecond\n"));
    }

    // A title is shown in its tile's tooltip as it is written: markup in it
    // (another user's file) is neither drawn nor loads a local picture.
    void titlesShowAsWrittenInTooltips_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << QStringLiteral("minutes.txt");
        QTest::newRow("heading and picture")
            << QStringLiteral("<h1>Big</h1><img src=\"file:///etc/hostname\">.png");
        // The entity must appear as the five characters typed, not as a single ampersand.
        QTest::newRow("entity and tag") << QStringLiteral("Smith &amp; <i>Co</i>.pdf");
    }

    void titlesShowAsWrittenInTooltips()
    {
        QFETCH(QString, title);
        Attachment a;
        a.id = 7;
        a.title = title;
        a.type = QStringLiteral("application/pdf");
        // Differs from the title, so a tooltip built from the file name would fail.
        a.fileName = QStringLiteral("f.bin");
        a.bucket = QStringLiteral("files");
        ThemedWindow window(ZelBrightness::light, QSize(260, 200));
        auto *grid = window.add(new AttachmentsList({a}));
        window.show();
        QCOMPARE(grid->tiles().size(), 1);
        QCOMPARE(shownToolTip(grid->tiles().first()->toolTip()), title);
    }

    void gridOpensTheViewerAtTheTappedTile()
    {
        QList<Attachment> files;
        for (int i = 0; i < 5; ++i) {
            Attachment a;
            a.id = 100 + i;
            a.title = QStringLiteral("file-%1.txt").arg(i);
            // The table above shows this type as a plain glyph, so the grid needs no pictures.
            a.type = QStringLiteral("application/x-zelvaro-model");
            a.fileName = QStringLiteral("f%1.bin").arg(i);
            a.bucket = QStringLiteral("files");
            files << a;
        }
        // Two tiles need 96 + 4 + 96 = 196 px and three would need 296, so a width of 260 gives
        // two columns.
        ThemedWindow window(ZelBrightness::light, QSize(260, 400));
        auto *grid = window.add(new AttachmentsList(files));
        // Takes the spare height, so that the rows of tiles are not spread over the window.
        window.add(new QWidget)->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        window.show();
        QCOMPARE(grid->tiles().size(), 5);
        // 96-px tiles with 4 px between them: two to a row at this width.
        QCOMPARE(grid->tiles().at(1)->geometry().top(), grid->tiles().at(0)->geometry().top());
        QVERIFY(grid->tiles().at(2)->geometry().top() > grid->tiles().at(0)->geometry().top());
        // Index 3 is the second tile of the second row, so a viewer opened by row or by column
        // alone would show another file.
        QTest::mouseClick(grid->tiles().at(3), Qt::LeftButton);
        auto *page = window.root->findChild<GalleryViewerPage *>();
        QVERIFY(page);
        QCOMPARE(page->viewer()->currentIndex(), 3);
        QCOMPARE(page->viewer()->attachments().size(), 5);
        // The label counts from one while the index and the titles count from zero.
        QCOMPARE(page->viewer()->positionLabel()->text(), QStringLiteral("4 of 5"));
        QCOMPARE(page->viewer()->titleLabel()->text(), QStringLiteral("file-3.txt"));
    }
};

// Supplies main() with an application object. The class sits in a .cpp file, so the moc file
// included after it must stay, or its signals and slots code is not linked.
QTEST_MAIN(TstAttachmentTiles)
#include "tst_attachment_tiles.moc"
