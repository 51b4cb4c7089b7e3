// Every gallery page renders in light and dark without a warning.

#include "gallery_pages.h"
#include "view_fixture.h"

#include <QApplication>
#include <QTest>

using namespace zel;

// One window-free run per gallery page in both brightnesses: pages_data names the pages and pages
// renders each of them.
class TstGalleryPages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pages_data()
    {
        QTest::addColumn<QString>("page");
        // Each page becomes its own row, so a failure names its page and the others still run.
        for (const QString &page : gallery::pageNames())
            QTest::newRow(qPrintable(page)) << page;
    }
    void pages()
    {
        QFETCH(QString, page);
        // Made before both renders, so messages from either count.
        zeltest::WarningGuard guard;
        const QImage light = gallery::renderPage(page, ZelBrightness::light);
        const QImage dark = gallery::renderPage(page, ZelBrightness::dark);
        QVERIFY(!light.isNull());
        QVERIFY(light.width() >= 700 && light.height() >= 200);
        // Equal images would mean that the page ignores the brightness.
        QVERIFY(light != dark);
        QVERIFY2(guard.messages().isEmpty(), qPrintable(guard.messages().join('\n')));
    }
    void unknownPage()
    {
        QVERIFY(gallery::renderPage(QStringLiteral("nope"), ZelBrightness::light).isNull());
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstGalleryPages test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gallery_pages.moc"
