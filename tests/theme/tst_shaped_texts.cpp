// Shaped lines of text kept for a font: they draw as the painter's own text does and
// are shaped once.

#include "zel_shaped_texts.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

using namespace zel;

class TstShapedTexts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The line's advances are the font metrics' own, and it draws as a line
    // prepared for the font.
    void measuresAndDrawsAsTheFont_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("weight");
        QTest::newRow("a name") << QStringLiteral("Chiara Rossi") << 14 << 600;
        QTest::newRow("a time, small") << QStringLiteral("16:32") << 11 << 400;
        QTest::newRow("right to left") << QStringLiteral("שלום עולם") << 13 << 400;
        QTest::newRow("wide script") << QStringLiteral("こんにちは") << 15 << 400;
        QTest::newRow("empty") << QString() << 14 << 400;
    }
    void measuresAndDrawsAsTheFont()
    {
        QFETCH(QString, text);
        QFETCH(int, pixelSize);
        QFETCH(int, weight);
        QFont font;
        font.setPixelSize(pixelSize);
        font.setWeight(QFont::Weight(weight));
        const ZelShapedText line = zelShapedText(text, font);
        QCOMPARE(line.advance, QFontMetrics(font).horizontalAdvance(text));
        QCOMPARE(line.exactAdvance, QFontMetricsF(font).horizontalAdvance(text));
        // Eliding to the exact advance keeps the whole text; a pixel less does not.
        if (!text.isEmpty()) {
            const int fits = int(std::ceil(line.exactAdvance));
            QCOMPARE(QFontMetrics(font).elidedText(text, Qt::ElideRight, fits), text);
            QVERIFY(QFontMetrics(font).elidedText(text, Qt::ElideRight, fits - 1) != text);
        }
        auto drawn = [&font](const QStaticText &staticText) {
            QImage image(300, 40, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter p(&image);
            p.setFont(font);
            p.setPen(Qt::black);
            p.drawStaticText(QPointF(5, 7), staticText);
            return image;
        };
        QStaticText fresh(text);
        fresh.setTextFormat(Qt::PlainText);
        fresh.prepare(QTransform(), font);
        QCOMPARE(drawn(line.text), drawn(fresh));
    }

    // Each font has its own line; many texts later, a text is shaped again as before.
    void keptPerTextAndFont()
    {
        QFont small;
        small.setPixelSize(11);
        QFont large;
        large.setPixelSize(22);
        const QString name = QStringLiteral("Ada Lovelace");
        QVERIFY(zelShapedText(name, large).advance > zelShapedText(name, small).advance);
        QCOMPARE(zelShapedText(name, small).advance, QFontMetrics(small).horizontalAdvance(name));
        for (int i = 0; i < 2000; ++i)
            zelShapedText(QString::number(i), small);
        QCOMPARE(zelShapedText(name, large).advance, QFontMetrics(large).horizontalAdvance(name));
        QCOMPARE(zelShapedText(name, large).text.text(), name);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstShapedTexts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shaped_texts.moc"
