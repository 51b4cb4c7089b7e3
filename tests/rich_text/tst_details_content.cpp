// The rich-text view of descriptions and messages, offscreen: the style
// table, links and linkified runs, and what images it loads. Images named by
// another user's markup load only through the image cache: a local file, a
// "qrc:" resource and an SVG that names a local picture read nothing and draw
// nothing, while the dev server's picture over HTTPS appears.
#include "dev_server_fixture.h"
#include "view_fixture.h"

#include "api/config.h"
#include "api/http/request_factory.h"
#include "widgets/images/zel_image_cache.h"
#include "widgets/media_viewer/file_viewer.h"
#include "widgets/media_viewer/gallery_viewer.h"
#include "widgets/media_viewer/image_preview_screen.h"
#include "widgets/rich_text/details_content.h"
#include "widgets/rich_text/rich_text_document.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextFragment>
#include <QTextLayout>

#include <cmath>

#include "../support/live_heap.h"

using namespace zel;

namespace {

QString pngFile(const QString &dir)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(QColor(250, 10, 10));
    const QString path = dir + QStringLiteral("/secret.png");
    image.save(path, "PNG");
    return path;
}

// The fragment holding a text, with its format.
std::optional<QTextCharFormat> formatOf(QTextDocument *doc, const QString &text)
{
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().text().contains(text))
                return it.fragment().charFormat();
        }
    }
    return std::nullopt;
}

std::optional<QTextBlockFormat> blockOf(QTextDocument *doc, const QString &text)
{
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (block.text().contains(text))
            return block.blockFormat();
    }
    return std::nullopt;
}

int countColor(const QImage &image, const QColor &color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == color)
                ++n;
    return n;
}

// Pixels of two same-sized pictures that differ clearly (not only in
// smoothing). The view paints no background: the alpha counts.
int differentPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                    std::abs(p.blue() - q.blue()) + std::abs(p.alpha() - q.alpha()) >
                96)
                ++n;
        }
    return n;
}

} // namespace

class TstDetailsContent : public QObject
{
    Q_OBJECT

    std::unique_ptr<zeldev::DevServerFixture> m_server;
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<zeldev::DevServerFixture>();
        QVERIFY2(m_server->ok(), qPrintable(m_server->error()));
        qputenv("ZELVARO_EXTRA_CA", m_server->server().caPath().toLocal8Bit());
        RequestFactory::instance().reloadTrust();
        zeldev::TestClient signer(*m_server);
        const QString sid = signer.signIn(1);
        QVERIFY(!sid.isEmpty());
        Config::setCurrentSite(m_server->site());
        Config::setSessionToken(sid);
    }

    void init()
    {
        ZelImageCache::instance().resetForTest();
        m_server->server().faults().reset();
    }

    void cssColoursHaveSixDigits_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("css");
        QTest::newRow("small red and green") << QColor(1, 2, 3) << "#010203";
        QTest::newRow("alpha dropped") << QColor(0x0a, 0x0b, 0xff, 0x20) << "#0a0bff";
        QTest::newRow("white") << QColor(Qt::white) << "#ffffff";
    }
    void cssColoursHaveSixDigits()
    {
        QFETCH(QColor, color);
        QFETCH(QString, css);
        QCOMPARE(cssColorText(color), css);
    }

    void headingsAreSpacedByForm()
    {
        zeltest::ThemedWindow window;
        const QString text = QStringLiteral("[h1]Title[/h1]body[h3]Sub[/h3]");
        auto *description = window.add(new DetailsContent(text, false));
        auto *message = window.add(new DetailsContent(text, true));
        window.show();
        const auto wide = blockOf(description->document(), QStringLiteral("Title"));
        const auto narrow = blockOf(message->document(), QStringLiteral("Title"));
        QVERIFY(wide && narrow);
        QCOMPARE(wide->topMargin(), 12.0);
        QCOMPARE(wide->bottomMargin(), 4.0);
        QCOMPARE(narrow->topMargin(), 6.0);
        QCOMPARE(narrow->bottomMargin(), 2.0);
        const qreal base = QFontInfo(message->font()).pixelSize();
        const auto h1 = formatOf(message->document(), QStringLiteral("Title"));
        const auto h3 = formatOf(message->document(), QStringLiteral("Sub"));
        QVERIFY(h1 && h3);
        // 1.3em and 1.1em of the view's size, in whole pixels (all Qt takes).
        QCOMPARE(h1->font().pixelSize(), qRound(base * 1.3));
        QCOMPARE(h3->font().pixelSize(), qRound(base * 1.1));
        // Laid out at that size, not at the default heading step (twice the base).
        message->document()->setTextWidth(400);
        const QTextBlock title = message->document()->begin();
        QVERIFY(title.layout()->lineCount() > 0);
        QVERIFY2(title.layout()->lineAt(0).height() < base * 1.3 * 1.6,
                 qPrintable(QString::number(title.layout()->lineAt(0).height())));
        // The description keeps the larger default heading sizes.
        description->document()->setTextWidth(400);
        QVERIFY(description->document()->begin().layout()->lineAt(0).height() >
                title.layout()->lineAt(0).height());
        QVERIFY(description->styleSheetText().contains(QStringLiteral("margin-top: 12px")));
    }

    void linksHaveTheLinkColourWithoutUnderline()
    {
        zeltest::ThemedWindow window;
        auto *view = window.add(new DetailsContent(QStringLiteral(
            "[url=https://a.test]chip[/url] and www.bare.test/x [user=3]Ann[/user]")));
        window.show();
        const QColor link = ZelThemeContext::zel(view).palette(1).accent;
        for (const QString &text :
             {QStringLiteral("chip"), QStringLiteral("www.bare.test/x"), QStringLiteral("Ann")}) {
            const auto format = formatOf(view->document(), text);
            QVERIFY2(format, qPrintable(text));
            QVERIFY(format->isAnchor());
            QCOMPARE(format->foreground().color(), link);
            QVERIFY(!format->fontUnderline());
        }
        QCOMPARE(view->linkifiedLinks().size(), 1);
        QCOMPARE(view->linkifiedLinks()[0].target, QStringLiteral("http://www.bare.test/x"));
    }

    void codeAndPreAreNotLinkified()
    {
        zeltest::ThemedWindow window;
        auto *view = window.add(new DetailsContent(QStringLiteral(
            "[code]https://in.code/x[/code][icode]www.inline.test[/icode] <pre>www.pre.test</pre> "
            "mail me@out.test")));
        window.show();
        QCOMPARE(view->linkifiedLinks().size(), 1);
        QCOMPARE(view->linkifiedLinks()[0].target, QStringLiteral("mailto:me@out.test"));
        QVERIFY(!formatOf(view->document(), QStringLiteral("in.code"))->isAnchor());
        QVERIFY(!formatOf(view->document(), QStringLiteral("www.inline.test"))->isAnchor());
    }

    void mentionsInTextRunsGetTheirGlyph()
    {
        // Markdown keeps a mention as text; the linkifier makes it a link
        // with the profile glyph in front (the glyph is not part of the link).
        zeltest::ThemedWindow window;
        auto *view = window.add(new DetailsContent(
            QStringLiteral("[md]ask [user=3]Ann[/user] about [event=ab-1]Kickoff[/event][/md]")));
        window.show();
        QCOMPARE(view->linkifiedLinks().size(), 2);
        QCOMPARE(view->linkifiedLinks()[0].kind, LinkElement::Kind::user);
        QCOMPARE(view->linkifiedLinks()[1].kind, LinkElement::Kind::event);
        QStringList glyphs;
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat())
                    glyphs << it.fragment().charFormat().toImageFormat().name();
        QCOMPARE(glyphs, (QStringList{"zel-glyph:profile", "zel-glyph:calendar"}));
        const auto ann = formatOf(view->document(), QStringLiteral("Ann"));
        QVERIFY(ann && ann->isAnchor());
        QVERIFY(!view->document()->toPlainText().contains(QStringLiteral("[user")));
    }

    // Qt numbers every list from 1; the view paints the numbers of a list
    // with a start itself, where Qt would have painted them.
    void orderedListsKeepTheirStart()
    {
        zeltest::ThemedWindow window;
        auto *plain = window.add(new DetailsContent(QStringLiteral("[ol][*]alpha[*]beta[/ol]")));
        auto *one = window.add(new DetailsContent(QStringLiteral("[ol=1][*]alpha[*]beta[/ol]")));
        auto *seven = window.add(new DetailsContent(QStringLiteral("[ol=7][*]alpha[*]beta[/ol]")));
        auto *markdown =
            window.add(new DetailsContent(QStringLiteral("[md]7. alpha\n8. beta[/md]")));
        for (auto *view : {plain, one, seven, markdown})
            view->setFixedSize(300, 80);
        window.show();
        QVERIFY(one->html().contains(QStringLiteral("<ol start=\"1\">")));
        QVERIFY(markdown->html().contains(QStringLiteral("<ol start=\"7\">")));
        const QImage plainShot = plain->grab().toImage();
        const QImage oneShot = one->grab().toImage();
        const QImage sevenShot = seven->grab().toImage();
        // Start 1 is drawn where and as Qt draws its own numbers (glyph edges
        // are smoothed differently); start 7 differs more.
        const int asQt = differentPixels(oneShot, plainShot);
        const int other = differentPixels(sevenShot, plainShot);
        QVERIFY2(asQt < other && other > 100,
                 qPrintable(QStringLiteral("%1 %2").arg(asQt).arg(other)));
        QCOMPARE(seven->document()->toPlainText(), QStringLiteral("alpha\nbeta"));
        sevenShot.save(QDir::temp().filePath(QStringLiteral("details_content_ol.png")));
    }

    // Links are reached from the keyboard: Tab selects one link after the
    // other, then leaves the text for the next control.
    void tabMovesThroughTheLinks()
    {
        zeltest::ThemedWindow window;
        auto *view = window.add(new DetailsContent(
            QStringLiteral("first [url=zel-user:1]one[/url], then [url=zel-user:2]two[/url] end")));
        auto *after = window.add(new QLineEdit);
        window.show();
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        QTest::keyClick(view, Qt::Key_Tab);
        QCOMPARE(view->textCursor().selectedText(), QStringLiteral("one"));
        QTest::keyClick(view, Qt::Key_Tab);
        QCOMPARE(view->textCursor().selectedText(), QStringLiteral("two"));
        QTest::keyClick(view, Qt::Key_Backtab);
        QCOMPARE(view->textCursor().selectedText(), QStringLiteral("one"));
        QTest::keyClick(view, Qt::Key_Tab);
        QTest::keyClick(view, Qt::Key_Tab);
        QTRY_VERIFY(after->hasFocus());
    }

    // A tapped link looks as before the tap: no focus frame around it or the view.
    void aTappedLinkDrawsNoFocusFrame()
    {
        zeltest::ThemedWindow window;
        auto *view = window.add(
            new DetailsContent(QStringLiteral("before [url=zel-user:x]nobody[/url] after")));
        view->setFixedSize(300, 60);
        window.show();
        const QImage before = view->grab().toImage();
        QTextCursor cursor(view->document());
        cursor.setPosition(view->document()->toPlainText().indexOf(QStringLiteral("nobody")) + 2);
        const QPoint at = view->cursorRect(cursor).center();
        QCOMPARE(view->anchorAtPoint(at), QStringLiteral("zel-user:x"));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        QCOMPARE(view->grab().toImage(), before);
    }

    // The 3 px bar of a quote stands in its left margin, 12 px before the
    // text and as tall as the quote, inside what the view paints.
    void quoteBarStandsBeforeTheText()
    {
        zeltest::ThemedWindow window;
        auto *view = window.add(
            new DetailsContent(QStringLiteral("above[blockquote]quoted line[/blockquote]below")));
        view->setFixedSize(300, 120);
        window.show();
        const QColor outline = ZelThemeContext::zel(view).border;
        const QImage shot = view->grab().toImage();
        shot.save(QDir::temp().filePath(QStringLiteral("details_content_quote.png")));
        QTextCursor cursor(view->document());
        cursor.setPosition(view->document()->toPlainText().indexOf(QStringLiteral("quoted")));
        const QRect text = view->cursorRect(cursor);
        int barLeft = -1;
        int barWidth = 0;
        for (int x = 0; x < text.left(); ++x) {
            if (shot.pixelColor(x, text.center().y()) == outline) {
                if (barLeft < 0)
                    barLeft = x;
                ++barWidth;
            }
        }
        QVERIFY2(barLeft >= 0, "no bar before the quoted text");
        QCOMPARE(barWidth, 3);
        QCOMPARE(text.left() - (barLeft + barWidth), 12);
        // As tall as the quote's line, not over the lines around it.
        QCOMPARE(shot.pixelColor(barLeft, text.top() + 1), outline);
        QCOMPARE(shot.pixelColor(barLeft, text.bottom() - 1), outline);
        cursor.setPosition(0);
        QVERIFY(shot.pixelColor(barLeft, view->cursorRect(cursor).center().y()) != outline);
    }

    void hugeSizesRenderWithoutError()
    {
        zeltest::WarningGuard warnings;
        zeltest::ThemedWindow window;
        auto *view = window.add(
            new DetailsContent(QStringLiteral("[size=999em]big[/size] [size=999]px[/size] end")));
        window.show();
        QVERIFY(view->html().contains(QStringLiteral("font-size: 999em")));
        const QImage shot = view->grab().toImage();
        QVERIFY(!shot.isNull());
        QVERIFY2(warnings.messages().isEmpty(), qPrintable(warnings.messages().join('\n')));
    }

    void foreignImagesReadAndDrawNothing()
    {
        const QString local = pngFile(m_dir.path());
        const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' "
                               "xmlns:xlink='http://www.w3.org/1999/xlink' width='32' "
                               "height='32'><image width='32' height='32' xlink:href='file://" +
                               local.toUtf8() + "'/></svg>";
        const QString svgAddress =
            QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(svg.toBase64());
        const QString markup = QStringLiteral("[imgsrc=file://%1 width=32 height=32]a[/imgsrc]"
                                              "[imgsrc=qrc:/zelvaro_sdk/icons/user.svg]b[/imgsrc]"
                                              "[imgsrc=%2 width=32 height=32]c[/imgsrc]"
                                              "[imgsrc=%3 width=32 height=32]d[/imgsrc]")
                                   .arg(local, svgAddress, local);
        zeltest::ThemedWindow window;
        auto *view = new DetailsContent;
        QSignalSpy asked(view->richDocument(), &RichTextDocument::resourceRequested);
        QSignalSpy loaded(view->richDocument(), &RichTextDocument::imageLoaded);
        view->setText(markup);
        window.add(view);
        window.show();
        QTest::qWait(300);
        QVERIFY(!asked.isEmpty());
        QStringList refused;
        QStringList requested;
        for (const QList<QVariant> &call : asked)
            (call[2].toBool() ? requested : refused) << call[1].toUrl().toString();
        QVERIFY2(refused.contains(QStringLiteral("file://") + local),
                 qPrintable(refused.join(' ')));
        QVERIFY(refused.contains(QStringLiteral("qrc:/zelvaro_sdk/icons/user.svg")));
        QVERIFY(!requested.filter(QStringLiteral("file:")).size());
        // The SVG went to the cache, which decodes no vector images.
        QVERIFY(requested.filter(QStringLiteral("data:image/svg")).size() >= 1);
        // A bare path names a stored file of the current site: it is asked of
        // the server's download route (which has no such file), never read
        // from the disk. Nothing else reaches the server.
        const QString download = QStringLiteral("GET /api/1.0/download") + local;
        auto fetched = [this] {
            QStringList methods;
            for (const auto &r : m_server->server().faults().recorded())
                methods << r.method;
            return methods;
        };
        QTRY_VERIFY_WITH_TIMEOUT(fetched().contains(download), 10000);
        QTest::qWait(300);
        const QStringList all = fetched();
        QVERIFY2(all.count(download) == all.size(), qPrintable(all.join(' ')));
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(ZelImageCache::instance().count(), 0);
        // Not one pixel of the local picture's red reaches the screen.
        QCOMPARE(countColor(view->grab().toImage(), QColor(250, 10, 10)), 0);
    }

    // Pictures are decoded at the width they are drawn at and stay in the
    // image cache's budget: a description with twelve 4096 x 4096 pictures
    // drawn 40 px wide holds kilobytes, not 768 MB.
    void picturesAreDecodedAtTheirDrawnSize()
    {
        QImage huge(4096, 4096, QImage::Format_RGB32);
        huge.fill(QColor(0x30, 0xA0, 0xE0));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(huge.save(&buffer, "PNG"));
        huge = QImage();
        const QString payload = QString::fromLatin1(png.toBase64());
        QString markup;
        QStringList addresses;
        for (int i = 0; i < 12; ++i) {
            // Twelve addresses of their own: nothing is shared between them.
            addresses << QStringLiteral("data:image/png;n=%1;base64,").arg(i) + payload;
            markup +=
                QStringLiteral("[imgsrc=%1 width=40 height=40]p[/imgsrc]").arg(addresses.last());
        }
        const qint64 before = zeltest::liveHeap();
        QVERIFY(before > 0);
        zeltest::ThemedWindow window;
        auto *view = new DetailsContent;
        QSignalSpy loaded(view->richDocument(), &RichTextDocument::imageLoaded);
        view->setText(markup);
        window.add(view);
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 12, 60000);
        const qint64 grown = zeltest::liveHeap() - before;
        QVERIFY2(grown < 64LL * 1024 * 1024, qPrintable(QString::number(grown)));
        QVERIFY(ZelImageCache::instance().bytes() <= ZelImageCache::instance().budget());
        const int width = int(std::ceil(40 * view->devicePixelRatioF()));
        for (const QString &address : addresses) {
            const QImage image = view->richDocument()
                                     ->resource(QTextDocument::ImageResource, QUrl(address))
                                     .value<QImage>();
            QCOMPARE(image.width(), width);
        }
        // Drawn: the picture's colour fills the small boxes.
        QTRY_VERIFY(countColor(view->grab().toImage(), QColor(0x30, 0xA0, 0xE0)) >= 12 * 30 * 30);
    }

    // A picture asked to be drawn wider than the text is decoded no wider
    // than the text; one drawn at its own size as well.
    void picturesAreNeverDecodedWiderThanTheText()
    {
        RichTextDocument document;
        document.setTextWidth(300);
        document.setHtml(QStringLiteral("<img src=\"data:image/png;a,x\" width=\"99999\">"
                                        "<img src=\"data:image/png;b,x\" width=\"120\">"
                                        "<img src=\"data:image/png;c,x\">"));
        const qreal ratio = qApp->devicePixelRatio();
        QCOMPARE(document.decodeWidthOf(QStringLiteral("data:image/png;a,x")),
                 int(std::ceil(300 * ratio)));
        QCOMPARE(document.decodeWidthOf(QStringLiteral("data:image/png;b,x")),
                 int(std::ceil(120 * ratio)));
        QCOMPARE(document.decodeWidthOf(QStringLiteral("data:image/png;c,x")), 300);
    }

    // A refused picture draws one transparent pixel, never what the memory held.
    void refusedPictureIsTransparent()
    {
        RichTextDocument document;
        const QImage nothing =
            document
                .resource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///etc/x.png")))
                .value<QImage>();
        QCOMPARE(nothing.size(), QSize(1, 1));
        QCOMPARE(nothing.pixelColor(0, 0).alpha(), 0);
    }

    // Heights are kept per width until what is shown changes: the text or a
    // picture that arrives. The view's own width is measured on its
    // document and agrees with a fresh view's measure at that width.
    void heightFollowsWhatItShows()
    {
        zeltest::ThemedWindow window;
        auto *view = window.add(new DetailsContent(QStringLiteral("One line")));
        window.show();
        const int one = view->heightForWidth(300);
        QVERIFY(one > 0);
        QCOMPARE(view->heightForWidth(300), one);

        view->setText(QStringLiteral("One line\nTwo\nThree"));
        const int three = view->heightForWidth(300);
        QVERIFY2(three > one, qPrintable(QStringLiteral("%1 <= %2").arg(three).arg(one)));

        QSignalSpy loaded(view->richDocument(), &RichTextDocument::imageLoaded);
        view->setText(QStringLiteral("Header: [img=seed-header.png]sketch[/img]"));
        const int before = view->heightForWidth(300);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 10000);
        // The picture is 40 high.
        QVERIFY(view->heightForWidth(300) >= before + 20);

        view->setText(QStringLiteral("A paragraph long enough to wrap at three hundred pixels, "
                                     "and then a second sentence that wraps once more."));
        window.root->resize(300 + window.layout->contentsMargins().left() +
                                window.layout->contentsMargins().right(),
                            600);
        QTRY_COMPARE(view->width(), 300);
        QCOMPARE(view->richDocument()->textWidth(), 300.0);
        DetailsContent fresh(view->text());
        fresh.resize(600, 100); // measured on a copy
        QCOMPARE(view->heightForWidth(300), fresh.heightForWidth(300));
    }

    // Polishing sends a font change with the same font: the document is not
    // read again. A theme with other colours rebuilds it.
    void rebuildsOnlyWhenItsInputsChange()
    {
        zeltest::ThemedWindow window;
        auto *view = window.add(new DetailsContent(QStringLiteral("[b]Bold[/b] and plain")));
        window.show();
        QSignalSpy contents(view->richDocument(), &QTextDocument::contentsChanged);
        QEvent fontChange(QEvent::FontChange);
        QApplication::sendEvent(view, &fontChange);
        QCOMPARE(contents.count(), 0);
        ZelThemeScope::of(view)->setTheme(ZelTheme::dark());
        QTRY_VERIFY(contents.count() > 0);
        QCOMPARE(view->palette().color(QPalette::Text), ZelThemeContext::zel(view).textPrimary);
    }

    void serverImageAppears()
    {
        zeltest::ThemedWindow window;
        auto *view = new DetailsContent;
        QSignalSpy loaded(view->richDocument(), &RichTextDocument::imageLoaded);
        view->setText(QStringLiteral("Header: [img=seed-header.png]sketch[/img]"));
        window.add(view);
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 10000);
        const QString address =
            m_server->site() + QStringLiteral("/api/1.0/download/seed-header.png");
        QCOMPARE(loaded.first().first().toUrl().toString(), address);
        bool fetched = false;
        for (const auto &r : m_server->server().faults().recorded())
            fetched =
                fetched || r.method == QStringLiteral("GET /api/1.0/download/seed-header.png");
        QVERIFY(fetched);
        // The seeded picture is a 64 x 40 block of one colour; it is drawn.
        view->viewport()->repaint();
        QTRY_VERIFY(countColor(view->grab().toImage(), QColor(0x30, 0xA0, 0xE0)) >= 64 * 40 / 2);
        view->grab().save(QDir::temp().filePath(QStringLiteral("details_content_image.png")));

        // A click on the picture opens the media viewer on it alone.
        const QImage shot = view->viewport()->grab().toImage();
        QPoint at(-1, -1);
        for (int y = 0; y < shot.height() && at.x() < 0; ++y)
            for (int x = 0; x < shot.width() && at.x() < 0; ++x)
                if (shot.pixelColor(x, y) == QColor(0x30, 0xA0, 0xE0))
                    at = QPoint(x + 10, y + 10);
        QVERIFY(at.x() >= 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        auto *page = window.root->findChild<GalleryViewerPage *>();
        QVERIFY(page);
        QCOMPARE(page->viewer()->attachments().size(), 1);
        QCOMPARE(page->viewer()->attachments().first().title, QStringLiteral("Image"));
        QCOMPARE(page->viewer()->attachments().first().url(), address);
        QCOMPARE(page->viewer()->positionLabel()->text(), QStringLiteral("1 of 1"));
        auto *image = qobject_cast<ImagePreviewScreen *>(page->viewer()->currentPage()->viewer());
        QVERIFY(image);
        QTRY_VERIFY(image->hasImage());
    }
};

QTEST_MAIN(TstDetailsContent)
#include "tst_details_content.moc"
