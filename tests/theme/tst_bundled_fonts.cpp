// The bundled "Inter" faces: every weight the text styles use draws in Inter,
// whether the system's fonts have the family (as on a desktop with the font
// package) or not (as on a machine without it); the bundled copy of a face is
// registered only where the system lacks that face.
// ZEL_TEST_SYSTEM_FONTS says which of the two this run has: "inter" or "bare"
// (a font configuration without any font folder).

#include "zel_fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QTest>

using namespace zel;

class TstBundledFonts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        m_system = qEnvironmentVariable("ZEL_TEST_SYSTEM_FONTS");
        QVERIFY2(m_system == QLatin1String("inter") || m_system == QLatin1String("bare"),
                 "ZEL_TEST_SYSTEM_FONTS is neither inter nor bare");
        // What the system has before the client adds anything.
        QCOMPARE(QFontDatabase::hasFamily(QStringLiteral("Inter")),
                 m_system == QLatin1String("inter"));
        m_families = ZelFonts::ensureLoaded();
    }

    void interIsNamed()
    {
        QVERIFY2(m_families.contains(QStringLiteral("Inter")), qPrintable(m_families.join(',')));
    }

    void everyWeightDrawsInter_data()
    {
        QTest::addColumn<int>("weight");
        QTest::newRow("regular") << 400;
        QTest::newRow("medium") << 500;
        QTest::newRow("semibold") << 600;
        QTest::newRow("bold") << 700;
    }
    void everyWeightDrawsInter()
    {
        QFETCH(int, weight);
        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(14);
        font.setWeight(QFont::Weight(weight));
        const QFontInfo info(font);
        QCOMPARE(info.family(), QStringLiteral("Inter"));
        QCOMPARE(int(info.weight()), weight);
        QVERIFY(!info.italic());
        QVERIFY(QFontMetrics(font).horizontalAdvance(QStringLiteral("Quiet ways")) > 0);
    }

    // The bundled faces registered: none where the system has all four, all
    // four where it has none.
    void registersOnlyWhatTheSystemLacks()
    {
        int registered = 0;
        for (int id = 0; id < 16; ++id)
            if (QFontDatabase::applicationFontFamilies(id).contains(QStringLiteral("Inter")))
                ++registered;
        QCOMPARE(registered, m_system == QLatin1String("inter") ? 0 : 4);
    }

private:
    QString m_system;
    QStringList m_families;
};

QTEST_MAIN(TstBundledFonts)
#include "tst_bundled_fonts.moc"
