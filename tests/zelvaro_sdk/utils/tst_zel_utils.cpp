/*
 * Checks small independent helpers: file sizes, text shortening, colours, number parsing, access
 * requests, platform questions, date formats and form scrolling. Most compare a fixed input with a
 * fixed result, many at the value where the result changes. The date format test switches the
 * default locale of the process and puts it back, and the tablet and scrolling tests use real
 * widgets.
 */
#include "utils/access_request.h"
#include "utils/color_hash.h"
#include "utils/string_extensions.h"
#include "utils/zel_date_formats.h"
#include "utils/zel_utils.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace zel;

namespace {
// A form field whose error state is fixed when it is made. It is both a widget with a place in the
// layout and a FormFieldState, which lets the scrolling test decide which fields are invalid
// without any validation.
class Field : public QLineEdit, public FormFieldState
{
public:
    explicit Field(bool error, QWidget *parent = nullptr)
        : QLineEdit(parent)
        , m_error(error)
    {}
    bool hasError() const override { return m_error; }

private:
    bool m_error;
};
} // namespace

class TestZelUtils : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fileSizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        const qint64 K = 1024;
        QTest::newRow("0") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << K << "1 KB";
        // Exact multiples of a unit print without decimals, anything else with two. 1025 / 1024 is
        // 1.00098, so the decimals appear although they are both zero.
        QTest::newRow("1025") << qint64(1025) << "1.00 KB";
        QTest::newRow("1536") << qint64(1536) << "1.50 KB";
        QTest::newRow("2048") << qint64(2048) << "2 KB";
        QTest::newRow("1 MB") << K * K << "1 MB";
        QTest::newRow("1.5 MB") << K * K * 3 / 2 << "1.50 MB";
        QTest::newRow("3 MB") << 3 * K * K << "3 MB";
        // The unit is chosen before rounding: 1048575 bytes are less than 1 MB, and 1023.999 KB
        // rounds up to 1024.00.
        QTest::newRow("just below 1 MB") << K * K - 1 << "1024.00 KB";
        QTest::newRow("1 GB") << K * K * K << "1 GB";
        QTest::newRow("1 TB") << K * K * K * K << "1 TB";
        QTest::newRow("1 PB") << K * K * K * K * K << "1 PB";
        // PB is the largest unit, so 2^60 bytes stay in it, and the value gets decimals although
        // it divides evenly.
        QTest::newRow("1024 PB is not exact") << K * K * K * K * K * K << "1024.00 PB";
    }
    void fileSizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(fileSize(bytes), text);
    }

    void truncation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        // A waving hand and a skin tone, repeated three times. Each pair is one visible character
        // but four UTF-16 units, so left(8) below means two whole emoji.
        const QString waves = QString::fromUtf8("\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD").repeated(3);
        QTest::newRow("abcdef to 3") << "abcdef" << 3 << "abc...";
        QTest::newRow("three toned emoji to 3") << waves << 3 << waves;
        QTest::newRow("three toned emoji to 2")
            << waves << 2 << waves.left(8) + QStringLiteral("...");
        // A limit of 0 means no shortening, not an empty text.
        QTest::newRow("n 0") << "abc" << 0 << "abc";
        QTest::newRow("n equals length") << "abc" << 3 << "abc";
        // The accent is a code point of its own but counts together with its "e". The literal is
        // split because "abc" would otherwise be read as more hex digits of \x81.
        QTest::newRow("combining mark kept whole") << QString::fromUtf8("e\xCC\x81"
                                                                        "abc")
                                                   << 1 << QString::fromUtf8("e\xCC\x81...");
    }
    void truncation()
    {
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(QString, expected);
        QCOMPARE(truncate(text, n), expected);
    }

    void hexColors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        QTest::newRow("#rrggbb") << "#336699" << QColor(0x33, 0x66, 0x99, 255);
        QTest::newRow("rrggbb") << "336699" << QColor(0x33, 0x66, 0x99, 255);
        // Alpha comes first in the text but last in the QColor constructor.
        QTest::newRow("aarrggbb") << "80336699" << QColor(0x33, 0x66, 0x99, 0x80);
        QTest::newRow("zz") << "zz" << QColor(0, 0, 0, 0);
        // Three digits are not expanded as in CSS: the text is read as the number 0x00000fff, so
        // alpha and red are 0, green is 0x0f and blue 0xff.
        QTest::newRow("#fff") << "#fff" << QColor(0, 0x0f, 0xff, 0);
        QTest::newRow("empty") << "" << QColor(0, 0, 0, 0);
    }
    void hexColors()
    {
        QFETCH(QString, text);
        QFETCH(QColor, color);
        QCOMPARE(ZelUtils::fromHexColor(text).rgba(), color.rgba());
    }

    void parseInts_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("text") << QVariant(QStringLiteral(" 42 ")) << qint64(42);
        QTest::newRow("signed") << QVariant(QStringLiteral("-7")) << qint64(-7);
        QTest::newRow("hex") << QVariant(QStringLiteral("0x1F")) << qint64(31);
        // The whole text has to be a number; the leading 4 is not used. -1 is the fallback that
        // parseInts() passes in.
        QTest::newRow("not a number") << QVariant(QStringLiteral("4a")) << qint64(-1);
        QTest::newRow("int") << QVariant(12) << qint64(12);
        // A fraction gives the fallback instead of being cut to 1.
        QTest::newRow("double") << QVariant(1.5) << qint64(-1);
        QTest::newRow("none") << QVariant() << qint64(-1);
    }
    void parseInts()
    {
        QFETCH(QVariant, value);
        QFETCH(qint64, expected);
        QCOMPARE(ZelUtils::parseInt(value, -1), expected);
    }

    void colorHashIsStable()
    {
        // Fixed values: the same text gives the same colour on every machine.
        const QColor a = ColorHash(QStringLiteral("Anna")).toColor();
        QCOMPARE(ColorHash(QStringLiteral("Anna")).toColor(), a);
        QCOMPARE(a.alpha(), 255);
        // FNV-1a of "a" is 0xe40c292c, so its hue is 340 degrees.
        QCOMPARE(ColorHash::stableHash(QStringLiteral("a")), 0xe40c292cu);
        // 0xe40c292c is 3826002220, which leaves 340 when divided by 360. With saturation and
        // lightness at one half, that hue gives these three channels.
        QCOMPARE(ColorHash(QStringLiteral("a")).toColor(), QColor(191, 64, 106));
        QVERIFY(ColorHash(QStringLiteral("a"))
                    .debugText()
                    .startsWith(QStringLiteral("ColorHash{color: #")));
    }

    void lightness()
    {
        QVERIFY(ZelUtils::isLightColor(Qt::white));
        QVERIFY(!ZelUtils::isLightColor(Qt::black));
        // Middle grey counts as dark.
        QVERIFY(!ZelUtils::isLightColor(QColor(0x80, 0x80, 0x80)));
        // Lightening adds 0.1 and stops at 1.0, so 0.95 becomes 1.0. The 0.3 case allows a small
        // difference, as colour channels are stored rounded.
        QCOMPARE(lighten(QColor::fromHslF(0.5, 0.5, 0.95)).toHsl().lightnessF(), 1.0);
        QVERIFY(qAbs(lighten(QColor::fromHslF(0.5, 0.5, 0.3)).toHsl().lightnessF() - 0.4) < 0.01);
    }

    void accessRequests()
    {
        QCOMPARE(AccessRequest::resolveAccId(QString()), QString());
        // The second argument is used only if the first is empty; with both given, the first wins.
        QCOMPARE(AccessRequest::resolveAccId(QString(), QStringLiteral("w2")),
                 QStringLiteral("w2"));
        QCOMPARE(AccessRequest::resolveAccId(QStringLiteral("w1"), QStringLiteral("w2")),
                 QStringLiteral("w1"));
        QVERIFY(AccessRequest::isValid({QStringLiteral("w"), QStringLiteral("a")}));
        QVERIFY(!AccessRequest::isValid({QStringLiteral("w"), QString()}));
    }

    void platform()
    {
        // These helpers are coroutines; waitFor() blocks until the task is done and hands back its
        // result.
        QCOMPARE(QCoro::waitFor(ZelUtils::getPushPlatform()), QStringLiteral("linux"));
        QCOMPARE(QCoro::waitFor(ZelUtils::isRunningOnEmulator()), false);
        QVERIFY(ZelUtils::isDesktop && !ZelUtils::isMob && ZelUtils::isLinux);
        QWidget view;
        // One pixel of height decides here: 599 is not yet a tablet, 600 is.
        view.resize(800, 599);
        QVERIFY(!ZelUtils::isTablet(&view));
        view.resize(800, 600);
        QVERIFY(ZelUtils::isTablet(&view));
    }

    void dateFormatsAreCached()
    {
        // Other code may already have filled the cache, so the count is compared with its earlier
        // value, not with a fixed number. Two requests add one entry.
        const int before = ZelDateFormats::cachedCount();
        const ZelDateFormat &a = ZelDateFormats::of(QStringLiteral("yyyy-MM-dd"));
        const ZelDateFormat &b = ZelDateFormats::of(QStringLiteral("yyyy-MM-dd"));
        QCOMPARE(&a, &b);
        QCOMPARE(ZelDateFormats::cachedCount(), before + 1);
        QCOMPARE(a.format(QDateTime(QDate(2026, 1, 31), QTime(9, 5))),
                 QStringLiteral("2026-01-31"));
        // The same pattern under another default locale must give a different entry, or dates
        // would keep the names of the old language.
        QLocale::setDefault(QLocale(QLocale::German));
        QVERIFY(&ZelDateFormats::of(QStringLiteral("yyyy-MM-dd")) != &a);
        QLocale::setDefault(QLocale::c());
    }

    void scrollsToFirstInvalidField()
    {
        QScrollArea area;
        area.resize(300, 200);
        auto *form = new QWidget;
        auto *layout = new QVBoxLayout(form);
        // Twenty valid fields are taller than the 200 pixel area, so the first invalid one starts
        // out of sight.
        for (int i = 0; i < 20; ++i)
            layout->addWidget(new Field(false));
        auto *invalid = new Field(true);
        layout->addWidget(invalid);
        layout->addWidget(new Field(true));
        // The scroll area takes ownership of the form, and with it of the fields in its layout.
        area.setWidget(form);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QCOMPARE(area.verticalScrollBar()->value(), 0);
        ZelUtils::scrollToFirstError(form);
        // The part of the form in view: the scroll position is its top edge. Field geometry is
        // also relative to the form, so the two rectangles can be compared directly.
        const QRect visible(QPoint(0, area.verticalScrollBar()->value()), area.viewport()->size());
        QVERIFY(visible.contains(invalid->geometry()));
    }
};

QTEST_MAIN(TestZelUtils)
#include "tst_zel_utils.moc"
