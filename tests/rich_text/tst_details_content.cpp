// The rich-text view of descriptions and messages, offscreen: the style
// table, links and linkified runs, and what images it loads. Images named by
// another user's markup load only through the image cache: a local file, a
// "qrc:" resource and an SVG that names a local picture read nothing and draw
// nothing, while the dev server's picture over HTTPS appears.
#include "dev_server_fixture.h"
#include "view_fixture.h"

#include "api/http/request_factory.h"
#include "core/config.h"
#include "widgets/images/zel_image_cache.h"
#include "widgets/rich_text/details_content.h"
#include "widgets/rich_text/rich_text_document.h"

#include <QApplication>
#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextFragment>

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
        QCOMPARE(qRound(h1->font().pixelSize() * 10.0), qRound(base * 13.0));
        QCOMPARE(qRound(h3->font().pixelSize() * 10.0), qRound(base * 11.0));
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
        QImage svgTarget(8, 8, QImage::Format_ARGB32);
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
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(ZelImageCache::instance().count(), 0);
        // Not one pixel of the local picture's red reaches the screen.
        QCOMPARE(countColor(view->grab().toImage(), QColor(250, 10, 10)), 0);
        QVERIFY(m_server->server().faults().recorded().isEmpty());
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
    }
};

QTEST_MAIN(TstDetailsContent)
#include "tst_details_content.moc"
