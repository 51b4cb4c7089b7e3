/*
 * Checks which plural form of a message is chosen for a count, and which category a locale's rules
 * give that count. A test row writes a message as a string of form names; message() turns it into
 * flags, pick() asks the locale's CatalogueData for the category, and pickForm chooses among the
 * forms present. The messages are built here, so in these rows the locale contributes its rules
 * and not its texts.
 */
#include "l10n_catalogue.h"

#include <QtTest>

using namespace zel::l10n;

namespace {

// The order matters twice: message() uses the position as an index into plural, and pick() uses
// the value returned by pickForm as an index into this array. The names therefore have to stay in
// the order of PluralCategory.
const char *const kNames[] = {"zero", "one", "two", "few", "many", "other"};

// A message with the given forms; "Z" marks a form that names its number
// instead of writing the count.
CatalogueData::Message message(const QString &forms)
{
    CatalogueData::Message m;
    for (const QString &f : forms.split(u' ', Qt::SkipEmptyParts)) {
        // "oneZ" becomes the name "one" with writesCount false, while plain "one" gets writesCount
        // true. None of the six names ends in a capital Z, so the mark cannot be confused with a
        // name.
        const bool fixed = f.endsWith(u'Z');
        const QString name = fixed ? f.chopped(1) : f;
        // A name that matches none of the six sets nothing, so a misspelt form is simply absent
        // from the message.
        for (int c = 0; c < 6; ++c) {
            if (name == QLatin1String(kNames[c])) {
                m.plural[size_t(c)].present = true;
                m.plural[size_t(c)].writesCount = !fixed;
            }
        }
    }
    return m;
}

QString pick(const QString &locale, const QString &forms, qint64 count)
{
    const CatalogueData &data = CatalogueData::forLocale(locale);
    return QLatin1String(kNames[int(pickForm(message(forms), count, data.category(count)))]);
}

} // namespace

class TestPluralChain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The languages' own forms, each writing the count, at the checked counts.
    void chain_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("forms");
        // The list needs nine entries, because chain() indexes it by the position of the count.
        QTest::addColumn<QStringList>("expected"); // for 0 1 2 3 5 11 21 101 1000000
        QTest::newRow("en") << "en"
                            << "one other"
                            << QStringList{"other", "one",   "other", "other", "other",
                                           "other", "other", "other", "other"};
        // The row above shows that English puts 0 in other; a zero form that is present is still
        // taken for the count 0 itself.
        QTest::newRow("en zero") << "en"
                                 << "zero one other"
                                 << QStringList{"zero",  "one",   "other", "other", "other",
                                                "other", "other", "other", "other"};
        // Arabic goes by the last two digits here: 11 and 21 are many, while 101 and 1000000 leave
        // 1 and 0 and fall to other.
        QTest::newRow("ar") << "ar"
                            << "zero one two few many other"
                            << QStringList{"zero", "one",  "two",   "few",  "few",
                                           "many", "many", "other", "other"};
        QTest::newRow("uk") << "uk"
                            << "one few many other"
                            << QStringList{"many", "one", "few", "few", "many",
                                           "many", "one", "one", "many"};
        // The Latvian zero category holds 11 and 1000000 as well as 0, so its form cannot be
        // assumed to mean "none".
        QTest::newRow("lv") << "lv"
                            << "zero one other"
                            << QStringList{"zero", "one", "other", "other", "other",
                                           "zero", "one", "one",   "zero"};
        QTest::newRow("sl") << "sl"
                            << "one two few other"
                            << QStringList{"other", "one",   "two", "few",  "other",
                                           "other", "other", "one", "other"};
        // The count 2 belongs to two, which is missing here; the chain tries few before it settles
        // for other.
        QTest::newRow("sl without two")
            << "sl"
            << "one few other"
            << QStringList{"other", "one", "few", "few", "other", "other", "other", "one", "other"};
        QTest::newRow("ar other only")
            << "ar"
            << "other" << QStringList{"other", "other", "other", "other", "other",
                                      "other", "other", "other", "other"};
        // Japanese puts these counts in other, yet the zero and one forms are picked for exactly 0
        // and 1.
        QTest::newRow("ja zero one")
            << "ja"
            << "zero one other" << QStringList{"zero",  "one",   "other", "other", "other",
                                               "other", "other", "other", "other"};
        QTest::newRow("zh_Hant") << "zh_Hant"
                                 << "one other"
                                 << QStringList{"other", "one",   "other", "other", "other",
                                                "other", "other", "other", "other"};
    }
    void chain()
    {
        QFETCH(QString, locale);
        QFETCH(QString, forms);
        QFETCH(QStringList, expected);
        const qint64 counts[] = {0, 1, 2, 3, 5, 11, 21, 101, 1000000};
        for (int i = 0; i < 9; ++i)
            QVERIFY2(pick(locale, forms, counts[i]) == expected[i],
                     qPrintable(QStringLiteral("count %1 gave %2")
                                    .arg(counts[i])
                                    .arg(pick(locale, forms, counts[i]))));
    }

    // A form that names its number serves that number only; any other count of
    // its category takes the next form of the chain.
    void fixedNumberForms_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("forms");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("lv label zero, 0") << "lv"
                                          << "zeroZ other" << qint64(0) << "zero";
        // 10 shares the Latvian zero category with 0. A text that says "none" would be wrong for
        // it, so the fixed form is passed over.
        QTest::newRow("lv label zero, 10") << "lv"
                                           << "zeroZ other" << qint64(10) << "other";
        QTest::newRow("lv label zero, 11") << "lv"
                                           << "zeroZ other" << qint64(11) << "other";
        QTest::newRow("lv counted zero, 10") << "lv"
                                             << "zero other" << qint64(10) << "zero";
        QTest::newRow("uk one 1") << "uk"
                                  << "oneZ few many other" << qint64(1) << "one";
        // 21 is in the Ukrainian one category. With the fixed form ruled out the answer is other,
        // although few and many are present.
        QTest::newRow("uk one 21") << "uk"
                                   << "oneZ few many other" << qint64(21) << "other";
        QTest::newRow("hr counted one 21") << "hr"
                                           << "one few other" << qint64(21) << "one";
        QTest::newRow("fr fixed one, 0") << "fr"
                                         << "oneZ other" << qint64(0) << "other";
        QTest::newRow("fr counted one, 0") << "fr"
                                           << "one other" << qint64(0) << "one";
        QTest::newRow("fil fixed one, 5") << "fil"
                                          << "oneZ other" << qint64(5) << "other";
        QTest::newRow("fil counted one, 5") << "fil"
                                            << "one other" << qint64(5) << "one";
        QTest::newRow("bn fixed one, 0") << "bn"
                                         << "oneZ other" << qint64(0) << "other";
        // 102 is in the Slovenian two category like 2 itself, so a fixed two form leaves it to
        // few, the next in the chain.
        QTest::newRow("sl fixed two 102 few") << "sl"
                                              << "one twoZ few other" << qint64(102) << "few";
        QTest::newRow("sl fixed two 2") << "sl"
                                        << "one twoZ few other" << qint64(2) << "two";
        QTest::newRow("en fixed one 1") << "en"
                                        << "oneZ other" << qint64(1) << "one";
    }
    void fixedNumberForms()
    {
        QFETCH(QString, locale);
        QFETCH(QString, forms);
        QFETCH(qint64, count);
        QTEST(pick(locale, forms, count), "expected");
    }

    void categoriesFromTheRules()
    {
        const CatalogueData &ar = CatalogueData::forLocale("ar");
        // The last two digits decide: 103 leaves 3, 111 leaves 11 and 100000 leaves 0.
        QCOMPARE(ar.category(103), PluralCategory::Few);
        QCOMPARE(ar.category(111), PluralCategory::Many);
        QCOMPARE(ar.category(100000), PluralCategory::Other);
        const CatalogueData &ro = CatalogueData::forLocale("ro");
        QCOMPARE(ro.category(0), PluralCategory::Few);
        QCOMPARE(ro.category(119), PluralCategory::Few);
        // 119 leaves 19, the last remainder that Romanian counts as few; 120 leaves 20 and is
        // other.
        QCOMPARE(ro.category(120), PluralCategory::Other);
        const CatalogueData &pt = CatalogueData::forLocale("pt");
        QCOMPARE(pt.category(0), PluralCategory::One);
        QCOMPARE(pt.category(2000000), PluralCategory::Many);
        // The counts past the cached range go to the rules themselves.
        const CatalogueData &uk = CatalogueData::forLocale("uk");
        QCOMPARE(uk.category(1021), PluralCategory::One);
        // 1012 ends in 2, but the ending 12 is an exception and makes it many; 1021 ends in 21 and
        // stays one.
        QCOMPARE(uk.category(1012), PluralCategory::Many);
        // The zh_Hant row of chain_data() gets its one form from the count being exactly 1, not
        // from this category.
        QCOMPARE(CatalogueData::forLocale("zh_Hant").category(1), PluralCategory::Other);
    }
};

QTEST_GUILESS_MAIN(TestPluralChain)
#include "tst_plural_chain.moc"
