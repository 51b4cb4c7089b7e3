// The checks of the translated catalogues that need the runtime: the quoted
// texts and worked examples of each locale's check tables, compared with what
// the catalogue answers, and the glyph coverage of every text with the client's
// fonts. Strict for locales marked complete; reported for the others.

#include "l10n_catalogue.h"
#include "l10n_tables.h"
#include "runtime_checks.h"
#include "zel_fonts.h"

#include <QtTest>

using namespace zel::l10n;

namespace {

// The build must define L10N_CHECKS_DIR as a string literal, because QStringLiteral works on
// literals only.
QString checksDir()
{
    return QStringLiteral(L10N_CHECKS_DIR);
}

QFont clientFont()
{
    QFont font;
    // With no family loaded, the application's default font comes back unchanged. The tests do not
    // reach that case, since initTestCase has already failed by then.
    const QStringList families = zel::ZelFonts::ensureLoaded();
    if (!families.isEmpty())
        font.setFamilies(families);
    return font;
}

// The braces at the call hold one pair per field. A name given twice keeps the later value, as
// QJsonObject::insert replaces.
QJsonObject row(std::initializer_list<QPair<QString, QJsonValue>> fields)
{
    QJsonObject o;
    for (const auto &[k, v] : fields)
        o.insert(k, v);
    return o;
}

} // namespace

class TestCatalogueChecks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before the tests and skips them when it fails. Otherwise the glyph tests
    // would measure whatever default font the machine has.
    void initTestCase()
    {
        QVERIFY2(!zel::ZelFonts::ensureLoaded().isEmpty(), "the client's fonts did not load");
    }

    // Every locale but English has a check table file with its four tables.
    void everyLocaleHasItsTables()
    {
        // The loop starts at 1, so this test relies on English being the first entry of kLocales.
        for (int l = 1; l < kLocaleCount; ++l) {
            const QString tag = QLatin1String(kLocales[l].tag);
            const QJsonObject tables = readCheckTables(checksDir(), tag);
            // A table file copied from another locale still carries the old tag in its "locale"
            // field and fails here, as does a file without the field.
            QCOMPARE(tables.value(u"locale").toString(), tag);
            // An empty table passes, but an absent one does not, because an undefined value is no
            // array.
            for (const char *name : {"quotedTexts", "examples", "formSets", "equalToEnglish"})
                QVERIFY2(tables.value(QLatin1String(name)).isArray(), qPrintable(tag));
        }
    }

    void quotedTextsAndExamples()
    {
        int reported = 0;
        for (int l = 1; l < kLocaleCount; ++l) {
            const QString tag = QLatin1String(kLocales[l].tag);
            const CatalogueData &data = CatalogueData::forLocale(tag);
            const QJsonObject tables = readCheckTables(checksDir(), tag);
            // Both lists are joined before the check, so one failure message shows the locale's
            // quoted texts and examples together.
            const QStringList problems =
                checkQuotedTexts(data, tables.value(u"quotedTexts").toArray()) +
                checkExamples(data, tables.value(u"examples").toArray());
            // A failing QVERIFY2 returns from the function, so the first complete locale with a
            // problem ends the test and the locales after it are not looked at.
            if (kLocales[l].complete)
                QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
            else if (!problems.isEmpty())
                qInfo("%s (incomplete): %d quoted texts or examples differ", qPrintable(tag),
                      int(problems.size()));
            // A complete locale reaches this line only with an empty list, so the sum counts
            // incomplete locales alone.
            reported += int(problems.size());
        }
        qInfo("quoted texts and examples that differ in incomplete locales: %d", reported);
    }

    void glyphCoverage()
    {
        const QFont font = clientFont();
        int reported = 0;
        // Unlike the check tables, glyphs are tested for English too, so this loop starts at 0.
        for (int l = 0; l < kLocaleCount; ++l) {
            const QString tag = QLatin1String(kLocales[l].tag);
            QStringList problems;
            for (const auto &[label, text] : ownTexts(CatalogueData::forLocale(tag))) {
                const QString missing = missingGlyphs(text, font);
                // An empty string from missingGlyphs means the text is covered. Otherwise the
                // characters it returns go into the message behind the locale and the text's
                // label.
                if (!missing.isEmpty())
                    problems << tag + u' ' + label + QStringLiteral(": no glyph for ") + missing;
            }
            if (kLocales[l].complete)
                QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
            else if (!problems.isEmpty())
                qInfo("%s (incomplete): %s", qPrintable(tag), qPrintable(problems.join(u"; ")));
            reported += int(problems.size());
        }
        qInfo("texts with missing glyphs in incomplete locales: %d", reported);
    }

    // The scripts of the catalogues all have a font.
    void scriptsOfTheCataloguesHaveGlyphs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Arabic") << QStringLiteral("الإشعارات، إشعار واحد غير مقروء");
        // The word holds a zero-width non-joiner, which must not be reported as a missing glyph.
        QTest::newRow("Persian with a non-joiner") << QStringLiteral("می‌خواهید");
        QTest::newRow("Hebrew") << QStringLiteral("התראות, אחת שלא נקראה");
        QTest::newRow("Devanagari") << QStringLiteral("हिन्दी। फिर से करें");
        QTest::newRow("Bengali") << QStringLiteral("বাংলা ৩");
        QTest::newRow("Gujarati") << QStringLiteral("ગુજરાતી");
        QTest::newRow("Gurmukhi") << QStringLiteral("ਪੰਜਾਬੀ");
        QTest::newRow("Kannada") << QStringLiteral("ಕನ್ನಡ");
        QTest::newRow("Malayalam") << QStringLiteral("മലയാളം");
        QTest::newRow("Tamil") << QStringLiteral("தமிழ்");
        QTest::newRow("Telugu") << QStringLiteral("తెలుగు");
        QTest::newRow("Thai") << QStringLiteral("เกิดข้อผิดพลาด โปรดลองอีกครั้ง");
        QTest::newRow("Georgian") << QStringLiteral("ქართული");
        QTest::newRow("Japanese") << QStringLiteral("通知、未読 1 件「」…");
        QTest::newRow("Korean") << QStringLiteral("한국어");
        QTest::newRow("Traditional Chinese") << QStringLiteral("繁體中文，重試。");
        // The two words bring the modifier letter U+02BB and the apostrophe U+2019, which Latin
        // and Cyrillic letters alone would not test.
        QTest::newRow("Uzbek and Ukrainian marks") << QStringLiteral("Oʻzbek зв’язку");
    }
    void scriptsOfTheCataloguesHaveGlyphs()
    {
        QFETCH(QString, text);
        // Comparing with an empty string, not testing isEmpty(), makes a failure print the
        // characters that have no glyph.
        QCOMPARE(missingGlyphs(text, clientFont()), QString());
    }

    // Each runtime check rejects a wrong row or text.
    void checksCanFail_data()
    {
        // "kind" picks the check, "fixture" is the row or text given to it, and "fails" says
        // whether it must report a problem. Rows that must pass stand beside those that must fail,
        // so a check that rejects everything is noticed too.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonObject>("fixture");
        QTest::addColumn<bool>("fails");
        // The catalogue writes a typographic apostrophe where the row has U+0027.
        QTest::newRow("quoted text, apostrophe")
            << "quoted" << row({{"key", "searchErrorTitle"}, {"text", "Couldn't load results"}})
            << true;
        QTest::newRow("quoted text, exact")
            << "quoted"
            << row({{"key", "searchErrorTitle"}, {"text", QStringLiteral("Couldn’t load results")}})
            << false;
        QTest::newRow("quoted plural form, other form")
            << "quoted" << row({{"key", "chatMembers"}, {"form", "one"}, {"text", "{0} members"}})
            << true;
        QTest::newRow("quoted plural form, exact")
            << "quoted" << row({{"key", "chatMembers"}, {"form", "one"}, {"text", "1 member"}})
            << false;
        // The count 1 selects the form "one", which reads "1 member", so "1 members" must be
        // reported.
        QTest::newRow("example, wrong plural form")
            << "example"
            << row({{"key", "chatMembers"}, {"args", QJsonArray{1}}, {"result", "1 members"}})
            << true;
        QTest::newRow("example, exact")
            << "example"
            << row({{"key", "chatMembers"}, {"args", QJsonArray{1}}, {"result", "1 member"}})
            << false;
        // The count 0 selects a form that writes no number at all.
        QTest::newRow("example, zero form")
            << "example"
            << row({{"key", "callChatUnread"}, {"args", QJsonArray{0}}, {"result", "Chat"}})
            << false;
        // For the arguments "x.sign" and "E" the catalogue must not answer with this sentence, so
        // the check has to report the row.
        QTest::newRow("example, choice") << "example"
                                         << row({{"key", "eventReactionFailed"},
                                                 {"args", QJsonArray{"x.sign", "E"}},
                                                 {"result", "Could not react to the event: E"}})
                                         << true;
        // Khitan Small Script: no installed font covers it.
        QTest::newRow("glyphs, uncovered script")
            << "glyphs" << row({{"text", QStringLiteral("Zelvaro \U00018B00\U00018B01")}}) << true;
        QTest::newRow("glyphs, Latin") << "glyphs" << row({{"text", "Zelvaro"}}) << false;
    }
    void checksCanFail()
    {
        QFETCH(QString, kind);
        QFETCH(QJsonObject, fixture);
        QFETCH(bool, fails);
        const CatalogueData &en = CatalogueData::forLocale(QStringLiteral("en"));
        QStringList problems;
        // A kind other than "quoted" and "example" falls through to the glyph check, which reads
        // only the fixture's "text".
        if (kind == u"quoted")
            problems = checkQuotedTexts(en, QJsonArray{fixture});
        else if (kind == u"example")
            problems = checkExamples(en, QJsonArray{fixture});
        else if (const QString missing =
                     missingGlyphs(fixture.value(u"text").toString(), clientFont());
                 !missing.isEmpty())
            problems << missing;
        QCOMPARE(!problems.isEmpty(), fails);
    }
};

// The glyph checks work with QFont, which needs a GUI application object. The moc file is included
// below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestCatalogueChecks)
#include "tst_catalogue_checks.moc"
