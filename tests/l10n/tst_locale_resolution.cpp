/*
 * Checks how a locale name turns into one of the supported catalogues, and what follows from it:
 * tag, formatting locale, cached texts and layout direction. Names are parsed first, then resolved
 * through aliases, script and country to a supported locale. The delegate and the lookup function
 * match more narrowly than ZelL10n, so a name they refuse may still resolve there. Table-driven
 * cases take their rows from the function of the same name ending in _data. Applying a locale
 * changes process-wide state, which is put back to English after each case.
 */
#include "app_localizations.h"
#include "app_localizations_delegate.h"
#include "zel_l10n.h"

#include <QLocale>
#include <QtTest>

using namespace zel;

namespace {

ZelLocale loc(const char *name)
{
    return ZelLocale::fromName(QString::fromLatin1(name));
}

// Turns a missing result into "none", so the table can expect no match and an empty optional is
// never dereferenced.
QString resolvedTag(const ZelLocale &locale)
{
    const auto resolved = ZelL10n::resolve(locale);
    return resolved ? ZelL10n::tag(*resolved) : QStringLiteral("none");
}

} // namespace

class TestLocaleResolution : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test function, even a failed one, so a language applied there cannot leak
    // into the next.
    void cleanup() { ZelL10n::applyLocale(loc("en")); }

    void supportedListOrder()
    {
        const auto &list = AppLocalizations::supportedLocales();
        // Count and positions are fixed here, so adding, removing or moving a language means
        // updating these numbers.
        QCOMPARE(list.size(), 52);
        QCOMPARE(ZelL10n::tag(list.first()), QStringLiteral("en"));
        QCOMPARE(ZelL10n::tag(list.at(14)), QStringLiteral("fil"));
        QCOMPARE(ZelL10n::tag(list.at(50)), QStringLiteral("zh"));
        QCOMPARE(ZelL10n::tag(list.last()), QStringLiteral("zh_Hant"));
        // No supported locale carries a country, which is why pt-BR can only end up as pt.
        for (const ZelLocale &l : list)
            QVERIFY(l.country.isEmpty());
    }

    void fromName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("country");
        QTest::newRow("bcp47") << "zh-Hant-TW"
                               << "zh"
                               << "Hant"
                               << "TW";
        QTest::newRow("underscore") << "pt_BR"
                                    << "pt"
                                    << ""
                                    << "BR";
        // Letter case is normalised for each part: ZH becomes zh and hans becomes Hans.
        QTest::newRow("case") << "ZH-hans"
                              << "zh"
                              << "Hans"
                              << "";
        // A three-digit part is a region, so 419 must land in country and leave script empty.
        QTest::newRow("numeric region") << "es-419"
                                        << "es"
                                        << ""
                                        << "419";
        QTest::newRow("bare") << "en"
                              << "en"
                              << ""
                              << "";
    }
    void fromName()
    {
        QFETCH(QString, name);
        const ZelLocale l = ZelLocale::fromName(name);
        // QTEST compares the value with the column of that name in the current row.
        QTEST(l.language, "language");
        QTEST(l.script, "script");
        QTEST(l.country, "country");
    }

    void resolve_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // Outdated codes lead to the current language: iw to he, in to id and, further down, mo to
        // ro.
        QTest::newRow("iw") << "iw"
                            << "he";
        QTest::newRow("in") << "in"
                            << "id";
        QTest::newRow("tl") << "tl"
                            << "fil";
        QTest::newRow("tl-PH") << "tl-PH"
                               << "fil";
        // Both no and nn share the one Norwegian catalogue, nb.
        QTest::newRow("no") << "no"
                            << "nb";
        QTest::newRow("nn") << "nn"
                            << "nb";
        QTest::newRow("mo") << "mo"
                            << "ro";
        // Without a script the country decides: TW, HK and MO mean Traditional Chinese, while CN
        // and a bare zh stay with zh.
        QTest::newRow("zh-TW") << "zh-TW"
                               << "zh_Hant";
        QTest::newRow("zh-HK") << "zh-HK"
                               << "zh_Hant";
        QTest::newRow("zh-MO") << "zh-MO"
                               << "zh_Hant";
        // A given script outranks the country, so Hant with CN gives zh_Hant and Hans with TW,
        // below, gives zh.
        QTest::newRow("zh-Hant-CN") << "zh-Hant-CN"
                                    << "zh_Hant";
        QTest::newRow("zh-Hant") << "zh-Hant"
                                 << "zh_Hant";
        QTest::newRow("zh-Hans-TW") << "zh-Hans-TW"
                                    << "zh";
        QTest::newRow("zh") << "zh"
                            << "zh";
        QTest::newRow("zh-CN") << "zh-CN"
                               << "zh";
        QTest::newRow("pt-BR") << "pt-BR"
                               << "pt";
        QTest::newRow("de-AT") << "de-AT"
                               << "de";
        QTest::newRow("en-US") << "en-US"
                               << "en";
        // No match yields an empty result here, not English; falling back to English is left to
        // callers such as resolveList.
        QTest::newRow("sr") << "sr"
                            << "none";
        QTest::newRow("empty") << ""
                               << "none";
    }
    void resolve()
    {
        QFETCH(QString, name);
        QTEST(resolvedTag(ZelLocale::fromName(name)), "expected");
    }

    void resolveList()
    {
        // An empty list and a list without a match both end in English, so resolveList always has
        // a locale to return in these cases.
        QCOMPARE(ZelL10n::tag(ZelL10n::resolveList(QList<ZelLocale>{})), QStringLiteral("en"));
        QCOMPARE(ZelL10n::tag(ZelL10n::resolveList(QStringList{"sr", "de-AT"})),
                 QStringLiteral("de"));
        QCOMPARE(ZelL10n::tag(ZelL10n::resolveList(QStringList{"sr"})), QStringLiteral("en"));
        // The first entry that resolves wins, so en-US is not reached although it matches exactly
        // by language.
        QCOMPARE(ZelL10n::tag(ZelL10n::resolveList(QStringList{"zh-Hant-TW", "en-US"})),
                 QStringLiteral("zh_Hant"));
    }

    void tag_data()
    {
        QTest::addColumn<ZelLocale>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en") << loc("en") << "en";
        QTest::newRow("zh Hant") << loc("zh-Hant") << "zh_Hant";
        // A tag describes the locale as given and does not resolve it: pt_BR keeps its country
        // though the catalogue is pt.
        QTest::newRow("pt BR") << loc("pt-BR") << "pt_BR";
        // Outdated codes are still replaced, DD by DE in the country and iw by he in the language.
        QTest::newRow("de DD") << loc("de-DD") << "de_DE";
        QTest::newRow("iw") << loc("iw") << "he";
        // Built field by field, past fromName, to show that empty parts leave no stray underscore
        // behind.
        QTest::newRow("empty country") << ZelLocale{"fr", "", ""} << "fr";
    }
    void tag()
    {
        QFETCH(ZelLocale, locale);
        QTEST(ZelL10n::tag(locale), "expected");
    }

    void fromTag()
    {
        QCOMPARE(ZelL10n::fromTag("zh_Hant")->script, QStringLiteral("Hant"));
        QCOMPARE(ZelL10n::tag(*ZelL10n::fromTag("zh")), QStringLiteral("zh"));
        QVERIFY(ZelL10n::fromTag("zh")->script.isEmpty());
        QVERIFY(!ZelL10n::fromTag("xx"));
        QVERIFY(!ZelL10n::fromTag(QString()));
        // Unlike resolve, fromTag takes only tags of supported locales. pt_BR resolves to pt, yet
        // as a stored tag it is refused.
        QVERIFY(!ZelL10n::fromTag("pt_BR"));
    }

    void applyLocale()
    {
        // sr has no catalogue, so English is applied. English sets no formatting default, and
        // QLocale then stands at en_US.
        ZelL10n::applyLocale(loc("sr"));
        QCOMPARE(ZelL10n::tag(ZelL10n::currentLocale()), QStringLiteral("en"));
        QVERIFY(!ZelL10n::formattingDefault());
        QCOMPARE(QLocale().name(), QStringLiteral("en_US"));

        ZelL10n::applyLocale(loc("zh-Hant"));
        // The script tag zh_Hant is formatted as zh_TW, while the catalogue below keeps the name
        // zh_Hant.
        QCOMPARE(ZelL10n::formattingDefault(), std::optional<QString>(QStringLiteral("zh_TW")));
        QCOMPARE(QLocale().name(), QStringLiteral("zh_TW"));
        QCOMPARE(ZelL10n::current().canonicalLocale(), QStringLiteral("zh_Hant"));

        ZelL10n::applyLocale(loc("de-AT"));
        QCOMPARE(ZelL10n::formattingDefault(), std::optional<QString>(QStringLiteral("de")));
        // Only the language is compared, since QLocale fills in a country of its own for a bare
        // "de".
        QCOMPARE(QLocale().language(), QLocale::German);

        ZelL10n::applyLocale(loc("en"));
        // Going back to English must clear the "de" left by the step before.
        QVERIFY(!ZelL10n::formattingDefault());
    }

    void everySupportedLocaleHasFormattingData()
    {
        for (const ZelLocale &l : AppLocalizations::supportedLocales()) {
            const auto name = ZelL10n::intlLocale(l);
            QVERIFY2(name, qPrintable(ZelL10n::tag(l)));
            // The formatting name is the bare language, for example "he", with zh_Hant as the one
            // exception. The check above has to come first, because name may be empty.
            QCOMPARE(*name, ZelL10n::tag(l) == u"zh_Hant" ? QStringLiteral("zh_TW") : l.language);
        }
        QVERIFY(!ZelL10n::intlLocale(ZelLocale::fromName(QStringLiteral("xx"))));
    }

    void ofIsCachedPerLanguage()
    {
        const AppLocalizations &he = ZelL10n::of(loc("he"));
        // Equal addresses show that the cache goes by the resolved language: iw and he share one
        // object, and sr below gets the English one.
        QCOMPARE(&ZelL10n::of(loc("iw")), &he);
        QCOMPARE(he.canonicalLocale(), QStringLiteral("he"));
        const AppLocalizations &sr = ZelL10n::of(loc("sr"));
        QCOMPARE(&sr, &ZelL10n::of(loc("en")));
        QCOMPARE(sr.canonicalLocale(), QStringLiteral("en"));
        // ZelL10n::of resolves before it looks up, so the country TW is enough to reach the
        // Traditional catalogue.
        QCOMPARE(ZelL10n::of(loc("zh-TW")).canonicalLocale(), QStringLiteral("zh_Hant"));
    }

    void delegateIsSupported_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("supported");
        for (const char *yes : {"en", "fil", "zh", "zh-Hant", "he", "iw", "in", "mo"})
            QTest::newRow(yes) << yes << true;
        // These three are refused although resolve maps tl to fil and no and nn to nb, so such
        // names must be resolved before they reach the delegate.
        for (const char *no : {"tl", "no", "nn", "sr"})
            QTest::newRow(no) << no << false;
    }
    void delegateIsSupported()
    {
        QFETCH(QString, name);
        QTEST(AppLocalizationsDelegate::instance().isSupported(ZelLocale::fromName(name)),
              "supported");
    }

    void lookupClasses()
    {
        auto zhHant = lookupAppLocalizations(loc("zh-Hant"));
        QVERIFY(dynamic_cast<AppLocalizationsZhHant *>(zhHant.get()));
        // The Traditional class derives from the plain Chinese one, so a cast to
        // AppLocalizationsZh succeeds for both and cannot tell them apart.
        QVERIFY(dynamic_cast<AppLocalizationsZh *>(zhHant.get()));
        QCOMPARE(zhHant->canonicalLocale(), QStringLiteral("zh_Hant"));

        auto zhTw = lookupAppLocalizations(loc("zh-TW"));
        // The lookup goes by script and ignores the country: zh-TW gets the plain Chinese class
        // here, while resolving first would give zh_Hant.
        QVERIFY(!dynamic_cast<AppLocalizationsZhHant *>(zhTw.get()));
        QVERIFY(dynamic_cast<AppLocalizationsZh *>(zhTw.get()));

        QVERIFY(dynamic_cast<AppLocalizationsHe *>(lookupAppLocalizations(loc("iw")).get()));
        auto pt = lookupAppLocalizations(loc("pt-BR"));
        QVERIFY(dynamic_cast<AppLocalizationsPt *>(pt.get()));
        QCOMPARE(pt->canonicalLocale(), QStringLiteral("pt"));

        // Every call makes a new object.
        QVERIFY(lookupAppLocalizations(loc("de")) != lookupAppLocalizations(loc("de")));

        try {
            // An unsupported locale throws instead of falling back to English, and the message
            // names the locale in quotes.
            lookupAppLocalizations(loc("sr"));
            QFAIL("sr has no catalogue");
        } catch (const UnsupportedLocaleError &e) {
            QVERIFY(QByteArray(e.what()).contains("AppLocalizations.delegate"));
            QVERIFY(QByteArray(e.what()).contains("\"sr\""));
        }
        // load() reports the same failure by a warning and an empty result, not an exception. The
        // expected message must be registered before the call, and the case fails if it does not
        // arrive.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unsupported locale \"sr\""));
        QVERIFY(!AppLocalizationsDelegate::instance().load(loc("sr")));
        QVERIFY(!AppLocalizationsDelegate::instance().shouldReload(
            AppLocalizationsDelegate::instance()));
    }

    void layoutDirection_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("rtl");
        for (const char *rtl : {"ar", "fa", "he", "iw", "ur"})
            QTest::newRow(rtl) << rtl << true;
        // sr is answered too, so the direction does not depend on having a catalogue.
        for (const char *ltr : {"en", "de", "zh-Hant", "sr", "uz"})
            QTest::newRow(ltr) << ltr << false;
    }
    void layoutDirection()
    {
        QFETCH(QString, name);
        QFETCH(bool, rtl);
        QCOMPARE(ZelL10n::layoutDirection(ZelLocale::fromName(name)),
                 rtl ? Qt::RightToLeft : Qt::LeftToRight);
    }

    void contentDirection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -1 undecided
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("spaces") << "   " << -1;
        // Digits without letters still decide for left to right, while empty text and spaces leave
        // the direction open.
        QTest::newRow("digits") << "12 345" << int(Qt::LeftToRight);
        QTest::newRow("arabic with latin")
            << QString::fromUtf8("مرحبا بكم في Zelvaro اليوم") << int(Qt::RightToLeft);
        QTest::newRow("http") << "http://example.org" << int(Qt::LeftToRight);
        // Two Hebrew words against two Latin ones still count as right to left; the next row's
        // third Latin word, 2 against 3, tips it over.
        QTest::newRow("2 he 2 en")
            << QString::fromUtf8("שלום עולם hello world") << int(Qt::RightToLeft);
        QTest::newRow("2 he 3 en")
            << QString::fromUtf8("שלום עולם hello big world") << int(Qt::LeftToRight);
        // The opening quotation mark is neutral and must not hide the Hebrew word after it.
        QTest::newRow("rtl after punctuation")
            << QString::fromUtf8("«שלום»") << int(Qt::RightToLeft);
        QTest::newRow("latin first") << QString::fromUtf8("aשלום") << int(Qt::LeftToRight);
    }
    void contentDirection()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        const auto got = ZelL10n::contentDirection(text);
        // Qt::LeftToRight is 0 and Qt::RightToLeft is 1, so -1 is free to stand for an undecided
        // direction.
        QCOMPARE(got ? int(*got) : -1, expected);
    }
};

// No case here creates a widget, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestLocaleResolution)
#include "tst_locale_resolution.moc"
