// Initials, avatar colours, the avatar letter and the letter-avatar colours.

#include "letter_avatar.h"
#include "zel_avatar_text.h"

#include <QApplication>
#include <QTest>

using namespace zel;

// Checks how names become avatar initials, hash-picked colours, single letters and letter-avatar
// tints, comparing returned values without showing a window. Qt Test runs the private slots: one
// ending in _data fills a table, and its partner then runs once per row, reading the columns with
// QFETCH. Column names and types must therefore agree between the two. The tests share no state,
// so their order does not matter.
class TstAvatars : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("extra spaces")
            << QStringLiteral("  ada   lovelace ") << QStringLiteral("AL");
        // Only the first two words count, so the third adds no letter.
        QTest::newRow("three words")
            << QStringLiteral(" anna  maria smith ") << QStringLiteral("AM");
        QTest::newRow("one word") << QStringLiteral("ada") << QStringLiteral("A");
        QTest::newRow("empty") << QString() << QStringLiteral("?");
        QTest::newRow("blanks") << QStringLiteral(" \t  ") << QStringLiteral("?");
        QTest::newRow("accent") << QString::fromUtf8("émile zola") << QString::fromUtf8("ÉZ");
        // This emoji takes two UTF-16 units in a QString, so cutting after the first unit would
        // leave half a character.
        QTest::newRow("emoji first") << QString::fromUtf8("\xF0\x9F\x98\x80 party")
                                     << QString::fromUtf8("\xF0\x9F\x98\x80P");
        QTest::newRow("emoji alone")
            << QString::fromUtf8("\xF0\x9F\x8E\x89") << QString::fromUtf8("\xF0\x9F\x8E\x89");
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(ZelAvatarText::initials(name), expected);
    }

    void hue_data()
    {
        QTest::addColumn<QString>("name");
        // The dark palette's colour; hue() derives the light one from the hash itself.
        QTest::addColumn<uint>("color");
        QTest::newRow("abc") << QStringLiteral("abc") << 0xFF66C61Cu; // 96354 mod 10 = 4
        QTest::newRow("empty") << QString() << 0xFF875BF7u;
        QTest::newRow("a") << QStringLiteral("a") << 0xFFF04438u; // 97 mod 10 = 7
    }
    void hue()
    {
        QFETCH(QString, name);
        QFETCH(uint, color);
        const quint32 h = ZelAvatarText::hashOf(name);
        QCOMPARE(ZelAvatarText::hueFor(ZelColors::light(), name),
                 ZelColors::light().avatarColors[h % 10]);
        // Pins the hash as well as the palette slot: (97 * 31 + 98) * 31 + 99 = 96354.
        if (name == QLatin1String("abc"))
            QCOMPARE(h, 96354u);
        QCOMPARE(ZelAvatarText::hueFor(ZelColors::dark(), name), ZelColor(color));
    }

    void hashStaysPositiveAndDependsOnCase()
    {
        // Two hundred letters are enough to overflow a 32-bit multiply-and-add hash, so the top
        // bit must be cleared on the way out.
        const QString longName(200, QLatin1Char('z'));
        QVERIFY(ZelAvatarText::hashOf(longName) <= 0x7FFFFFFFu);
        QVERIFY(ZelAvatarText::hashOf(QStringLiteral("Ada")) !=
                ZelAvatarText::hashOf(QStringLiteral("ada")));
        QVERIFY(ZelAvatarText::hashOf(QStringLiteral("ada ")) !=
                ZelAvatarText::hashOf(QStringLiteral("ada")));
    }

    void initialsColorOnLightCircle()
    {
        const ZelColor yellow(0xFFFAC515);
        QCOMPARE(ZelAvatarText::textColorOn(ZelColors::light(), yellow), ZelColor(0xFF151619));
        QCOMPARE(ZelAvatarText::textColorOn(ZelColors::dark(), yellow), ZelColor(0xFFFAFAFA));
        // Yellow is the one light-palette circle that gets dark text; the others must stay white.
        for (ZelColor c : ZelColors::light().avatarColors)
            if (c != yellow)
                QCOMPARE(ZelAvatarText::textColorOn(ZelColors::light(), c), ZelColor(0xFFFFFFFF));
    }

    void letter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("leading spaces") << QStringLiteral("   zeta") << QStringLiteral("Z");
        QTest::newRow("empty") << QString() << QStringLiteral("?");
        QTest::newRow("blank") << QStringLiteral("   ") << QStringLiteral("?");
        QTest::newRow("flag") << QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA team")
                              << QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA");
        // QString compares code units, so the result must be a plain E followed by the combining
        // mark; one precomposed letter would fail.
        QTest::newRow("combining accent")
            << QString::fromUtf8("e\xCC\x81quipe") << QString::fromUtf8("E\xCC\x81");
        QTest::newRow("digit") << QStringLiteral("7 seas") << QStringLiteral("7");
    }
    void letter()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(avatarLetter(text), expected);
    }

    void letterAvatarColors()
    {
        const ZelColors &c = ZelColors::light();
        // "7" is code unit 55: palette entry 5.
        QCOMPARE(LetterAvatar::colorFor(c, QStringLiteral("7")), ZelColor(0xFFFAC515));
        // The last argument raises the alpha from 31 to 56 of 255, roughly 12% to 22%.
        QCOMPARE(LetterAvatar::fillFor(c, QStringLiteral("7"), false).alpha(), 31);
        QCOMPARE(LetterAvatar::fillFor(c, QStringLiteral("7"), true).alpha(), 56);
        QCOMPARE(LetterAvatar::letterColorFor(c, QStringLiteral("7")),
                 ZelColor::lerp(ZelColor(0xFFFAC515), c.textPrimary, 0.2));
    }
};

int main(int argc, char **argv)
{
    // QApplication removes the arguments it recognises from argc and argv, so it is built before
    // qExec reads the rest.
    QApplication app(argc, argv);
    TstAvatars test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_avatars.moc"
