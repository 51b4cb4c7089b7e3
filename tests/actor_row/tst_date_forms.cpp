// The forms a locale writes dates with (patterns, names, digits) are kept from
// one run to the next: read back by the next run, dropped whole when the file
// is not one this build wrote, and written out by our own writer exactly as
// ICU's formatter writes them, locale by locale; the skeleton formatter takes
// them before it builds ICU's.

#include "zel_date_forms.h"
#include "zel_date_skeletons.h"
#include "zel_date_writer.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

using namespace zel;

namespace {
// English forms, as a file would hold them.
ZelLocaleDateForms englishForms()
{
    // A complete set that passes the reader's checks: ten digits, twelve months, seven weekdays.
    // The rows below spoil one part of it at a time.
    ZelLocaleDateForms forms;
    forms.plain = true;
    for (int d = 0; d < 10; ++d)
        forms.digits << QString::number(d);
    const QStringList months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QStringList days{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    // The same short names fill all four lists, so a pattern asking for full names, such as EEEE
    // or MMMM, writes "Tue" and "Mar" with these forms.
    forms.months = {months, months, months, months};
    forms.weekdays = {days, days, days, days};
    forms.amPm = QStringList{"AM", "PM"};
    // Hm is the one skeleton with a pattern here; a find for another skeleton fails until its
    // pattern is added.
    forms.patterns.insert(QStringLiteral("Hm"), QStringLiteral("HH:mm"));
    return forms;
}

QByteArray fileOf(const std::function<void(QDataStream &)> &write)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Fixes the encoding of the streamed types, so the bytes do not follow the default of the Qt
    // version the test is built with.
    out.setVersion(QDataStream::Qt_6_4);
    write(out);
    return bytes;
}

QString fromIcu(const icu::UnicodeString &text)
{
    // Both sides hold UTF-16, so the units are copied as they are. The length is passed because
    // ICU does not promise a terminating zero after the buffer.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}
} // namespace

// Covers three layers that build on each other: ZelDateForms, which keeps the forms in a file;
// ZelDateWriter, which writes a date from a pattern and forms; and ZelDateSkeletons, which uses
// both. The first tests work on files in temporary folders. The last two go through the shared
// ZelDateForms::instance(), so what one of them keeps there stays for the rest of the run.
class TstDateForms : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keptForTheNextRun()
    {
        QTemporaryDir dir;
        // The folder "cache" does not exist yet, so save() has to create it to succeed.
        const QString path = dir.filePath(QStringLiteral("cache/date-forms"));
        ZelLocaleDateForms thai; // not written by our writer: kept as such
        {
            // The inner block ends the life of the first object before the file is read again, as
            // the end of a run would.
            ZelDateForms forms(path);
            ZelLocaleDateForms found;
            // Nothing is kept yet, so the lookup reports a miss.
            QVERIFY(!forms.find(QStringLiteral("en_US"), QStringLiteral("Hm"), &found));
            forms.keep(QStringLiteral("en_US"), englishForms());
            // Adds one pattern to the locale kept just before, and must leave its names and its Hm
            // pattern in place.
            forms.keepPattern(QStringLiteral("en_US"), QStringLiteral("MMMd"),
                              QStringLiteral("MMM d"));
            forms.keep(QStringLiteral("th_TH"), thai);
            QVERIFY(forms.save());
        }
        ZelDateForms next(path);
        ZelLocaleDateForms found;
        // A hit fills in all the forms of the locale, not only the pattern asked for; the
        // comparison below therefore expects both Hm and MMMd.
        QVERIFY(next.find(QStringLiteral("en_US"), QStringLiteral("MMMd"), &found));
        ZelLocaleDateForms expected = englishForms();
        expected.patterns.insert(QStringLiteral("MMMd"), QStringLiteral("MMM d"));
        QVERIFY(found == expected);
        // A known locale without this skeleton is still a miss. find needs both, while knows asks
        // about the locale alone.
        QVERIFY(!next.find(QStringLiteral("en_US"), QStringLiteral("E"), &found));
        // Thai was kept with no names or patterns at all, and is remembered even so. The next run
        // can tell a locale that is left to ICU from one it has not met, such as de_DE.
        QVERIFY(next.knows(QStringLiteral("th_TH")));
        QVERIFY(!next.knows(QStringLiteral("de_DE")));
    }

    void aFileNotOursIsDropped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString version = ZelDateForms::libraryVersion();
        // A file opens with this number, then the ICU version, the count of locales, and for each
        // a name and its forms. The number has to stay equal to the one ZelDateForms uses;
        // otherwise the rows below would be dropped because of it and not for the reason they are
        // named after.
        const quint32 magic = 0x5a444631;
        // Patterns and names can change between ICU releases, so forms learned from another one
        // are not taken.
        QTest::newRow("another version of ICU") << fileOf([&](QDataStream &out) {
            out << magic << QStringLiteral("1.0") << qint32(1) << QStringLiteral("en_US")
                << englishForms();
        });
        QTest::newRow("another kind of file") << fileOf([&](QDataStream &out) {
            out << quint32(0x12345678) << version << qint32(1) << QStringLiteral("en_US")
                << englishForms();
        });
        // The count promises two locales and one follows. The complete en_US entry must go as
        // well: the test asks for exactly that locale and expects it to be unknown.
        QTest::newRow("cut short") << fileOf([&](QDataStream &out) {
            out << magic << version << qint32(2) << QStringLiteral("en_US") << englishForms();
        });
        // A count of 100000 with no entry behind it.
        QTest::newRow("more locales than there are")
            << fileOf([&](QDataStream &out) { out << magic << version << qint32(100000); });
        QTest::newRow("eleven months") << fileOf([&](QDataStream &out) {
            ZelLocaleDateForms forms = englishForms();
            // A month is looked up by its position in the list, so a list of eleven would leave
            // December without a name.
            forms.months[ZelLocaleDateForms::Wide].removeLast();
            out << magic << version << qint32(1) << QStringLiteral("en_US") << forms;
        });
        QTest::newRow("a name too long for a month") << fileOf([&](QDataStream &out) {
            ZelLocaleDateForms forms = englishForms();
            // 300 characters in one name; the other names and the list lengths stay right.
            forms.months[ZelLocaleDateForms::Abbreviated][0] = QString(300, u'x');
            out << magic << version << qint32(1) << QStringLiteral("en_US") << forms;
        });
        // Written by hand up to the length of the first list, since a real list of that size could
        // not be built. The length must not be taken at its word.
        QTest::newRow("a list longer than the file") << fileOf([&](QDataStream &out) {
            // A locale's digits said to number four thousand million.
            out << magic << version << qint32(1) << QStringLiteral("en_US") << true
                << quint32(0xfffffff0);
        });
        // No bytes at all, so not even the opening number can be read.
        QTest::newRow("empty") << QByteArray();
    }
    void aFileNotOursIsDropped()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("date-forms"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        ZelDateForms forms(path);
        QVERIFY(!forms.knows(QStringLiteral("en_US")));
        // The next save writes a file of its own over it.
        forms.keep(QStringLiteral("en_US"), englishForms());
        // A rejected file must not block saving: the object starts out empty, and what it learns
        // replaces the old bytes.
        QVERIFY(forms.save());
        QVERIFY(ZelDateForms(path).knows(QStringLiteral("en_US")));
    }

    // All rows are written for Tuesday, 3 March 2026, 07:05. An empty variant stands for a pattern
    // the writer declines, which tells its caller to use ICU.
    void writerReadsPatterns_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QVariant>("written"); // a string, or nothing
        const auto text = [](const char *s) { return QVariant(QString::fromUtf8(s)); };
        QTest::newRow("24-hour") << "HH:mm" << text("07:05");
        // A single h gives the hour without a leading zero, and the a picks the first of the two
        // day-half names.
        QTest::newRow("12-hour") << "h:mm a" << text("7:05 AM");
        // Letters between quotes are copied as they are, and two quotes in a row outside quoted
        // text stand for one quote.
        QTest::newRow("quoted text and a quote") << "H 'h' mm ''" << text("7 h 05 '");
        // Inside quoted text a doubled quote is one quote and does not end the text, so the H
        // after it is still read as the hour.
        QTest::newRow("a quote inside quoted text") << "'o''clock' H" << text("o'clock 7");
        QTest::newRow("names") << "EEEE, MMMM d, y" << text("Tue, Mar 3, 2026");
        // yy keeps the last two digits of the year, 2026 becoming 26, while a single M or d is not
        // padded.
        QTest::newRow("two-digit year") << "M/d/yy" << text("3/3/26");
        // The writer gives up on the whole pattern, although it could write the year: half a date
        // would be of no use to the caller.
        QTest::newRow("an era is ICU's") << "y G" << QVariant();
        QTest::newRow("a narrow month is ICU's") << "MMMMM" << QVariant();
        QTest::newRow("the week's day number is ICU's") << "c" << QVariant();
    }
    void writerReadsPatterns()
    {
        QFETCH(QString, pattern);
        QFETCH(QVariant, written);
        // The result is an optional, so that a declined pattern differs from an empty text.
        const std::optional<QString> text =
            ZelDateWriter::write(pattern, englishForms(), QDate(2026, 3, 3), QTime(7, 5));
        if (written.isNull())
            QCOMPARE(text, std::nullopt);
        else
            QCOMPARE(text, written.toString());
    }

    // Every locale's patterns and names, written by our writer, give what
    // ICU's formatter gives, at every month, weekday and both halves of the
    // day; locales whose dates are not Gregorian or not in ten plain digits
    // are left to ICU.
    void writerWritesAsIcu_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("plain");
        const char *plain[] = {
            "en_US", "en_GB", "de_DE", "de_CH", "fr_FR", "fr_CA", "es_ES", "es_MX", "it_IT",
            "pt_BR", "pt_PT", "nl_NL", "sv_SE", "da_DK", "nb_NO", "fi_FI", "pl_PL", "cs_CZ",
            "sk_SK", "sl_SI", "hr_HR", "ro_RO", "hu_HU", "lt_LT", "lv_LV", "et_EE", "el_GR",
            "bg_BG", "ru_RU", "uk_UA", "tr_TR", "he_IL", "ar_EG", "hi_IN", "bn_BD", "ja_JP",
            "ko_KR", "zh_CN", "zh_TW", "vi_VN", "id_ID", "ca_ES", "ms_MY", "kk_KZ", "sr_RS"};
        for (const char *name : plain)
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        // For these two the patterns are still looked up and compared, but the writer must decline
        // every date.
        QTest::newRow("th_TH: Buddhist years") << "th_TH" << false;
        QTest::newRow("fa_IR: Persian years") << "fa_IR" << false;
        QTest::newRow("my_MM") << "my_MM" << true;
        QTest::newRow("C") << "C" << true;
    }
    void writerWritesAsIcu()
    {
        QFETCH(QString, locale);
        QFETCH(bool, plain);
        const QStringList skeletons{"Hm",  "jm",    "hm",     "E",     "MMMd",
                                    "yMd", "MMMEd", "yMMMEd", "MMMMd", "yMMM"};
        QList<QDateTime> times;
        // One date in each month: month 1 gives 3 January, 05:07, and month 12 gives 14 December,
        // 12:24. The remainders keep hour and minute in range, and the hours fall before and after
        // noon.
        for (int m = 1; m <= 12; ++m)
            times << QDateTime(QDate(2026, m, m + 2), QTime((m * 5) % 24, (m * 7) % 60), Qt::UTC);
        // Adds the edges: midnight and noon, where 12-hour clocks write 12; the years 2009 and
        // 2000, whose two-digit forms start with a zero; and the last minute of a year.
        times << QDateTime(QDate(2009, 1, 4), QTime(0, 0), Qt::UTC)
              << QDateTime(QDate(2000, 7, 9), QTime(12, 0), Qt::UTC)
              << QDateTime(QDate(2031, 12, 31), QTime(23, 59), Qt::UTC);
        const icu::Locale icuLocale(locale.toUtf8().constData());
        UErrorCode status = U_ZERO_ERROR;
        // ICU's own way from a skeleton to a pattern, asked directly, so the kept pattern is
        // compared with a source other than the code under test.
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(icuLocale, status));
        QVERIFY(U_SUCCESS(status));
        int writtenByUs = 0;
        // Creating the formatter is costly, so there is one for each skeleton, and all dates are
        // run through it.
        for (const QString &skeleton : skeletons) {
            // The first date goes through ICU and teaches the kept forms.
            ZelDateSkeletons::format(skeleton, times.first().toLocalTime(), locale);
            ZelLocaleDateForms forms;
            QVERIFY(ZelDateForms::instance().knows(locale));
            // After the call above the store must have both the locale and this skeleton, for
            // locales left to ICU as well.
            const bool known = ZelDateForms::instance().find(locale, skeleton, &forms);
            QVERIFY2(known, qPrintable(skeleton));
            const icu::UnicodeString best = generator->getBestPattern(
                icu::UnicodeString(reinterpret_cast<const char16_t *>(skeleton.utf16()),
                                   int(skeleton.size())),
                status);
            // A wrong pattern is caught here, before it can show up as a difference between the
            // written texts.
            QCOMPARE(forms.patterns.value(skeleton), fromIcu(best));
            icu::SimpleDateFormat icuFormat(best, icuLocale, status);
            // The times are UTC, so ICU must format in UTC to see the same date and hour that the
            // writer is handed. The formatter takes ownership of the zone.
            icuFormat.adoptTimeZone(icu::TimeZone::createTimeZone("Etc/UTC"));
            // ICU calls do nothing once the status holds an error, so this one check also covers
            // getBestPattern and the constructor.
            QVERIFY(U_SUCCESS(status));
            for (const QDateTime &wall : std::as_const(times)) {
                icu::UnicodeString out;
                icuFormat.format(UDate(wall.toMSecsSinceEpoch()), out);
                const std::optional<QString> ours = ZelDateWriter::write(
                    forms.patterns.value(skeleton), forms, wall.date(), wall.time());
                // A declined date is not an error here; the count after the loops decides whether
                // the locale may decline.
                if (!ours)
                    continue;
                ++writtenByUs;
                // Compared by hand, not with QCOMPARE, so that the message can name the skeleton,
                // the pattern and the date. The first difference ends the row.
                if (*ours != fromIcu(out))
                    QFAIL(qPrintable(QStringLiteral("%1 \"%2\" at %3: \"%4\", ICU \"%5\"")
                                         .arg(skeleton, fromIcu(best), wall.toString(Qt::ISODate),
                                              *ours, fromIcu(out))));
            }
        }
        // Without this count a writer that declined everything would pass, since the loop skips
        // what it declines.
        if (plain)
            QVERIFY2(writtenByUs > 0, "the locale's dates are all left to ICU");
        else
            QCOMPARE(writtenByUs, 0);
    }

    // The formatter takes a kept pattern before it builds ICU's, and keeps
    // what it learns in the user's cache folder a moment later.
    void skeletonsTakeAndKeepForms()
    {
        const QDateTime local(QDate(2026, 3, 9), QTime(14, 5));
        ZelLocaleDateForms forms = englishForms();
        // A pattern that English does not use for Hm. The text "14h05" can then only come from the
        // kept forms and not from ICU.
        forms.patterns.insert(QStringLiteral("Hm"), QStringLiteral("H'h'mm"));
        ZelDateForms::instance().keep(QStringLiteral("en_ZZ"), forms);
        QCOMPARE(ZelDateSkeletons::format(QStringLiteral("Hm"), local, QStringLiteral("en_ZZ")),
                 QStringLiteral("14h05"));

        // Nothing is put in the store for de_AT beforehand by this test, so the formatter finds
        // the pattern and names for itself.
        QCOMPARE(ZelDateSkeletons::format(QStringLiteral("MMMEd"), local, QStringLiteral("de_AT")),
                 QStringLiteral("Mo., 9. März"));
        const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                                 .filePath(QStringLiteral("date-forms"));
        ZelLocaleDateForms kept;
        // The file is written some time after format() returns. Each try builds a new ZelDateForms
        // and so reads the file afresh, and the waiting keeps the event loop running.
        QTRY_VERIFY_WITH_TIMEOUT(
            ZelDateForms(path).find(QStringLiteral("de_AT"), QStringLiteral("MMMEd"), &kept), 5000);
        // The forms read back from the file are enough to write the same text without ICU.
        QCOMPARE(ZelDateWriter::write(kept.patterns.value(QStringLiteral("MMMEd")), kept,
                                      local.date(), local.time()),
                 QStringLiteral("Mo., 9. März"));
    }
};

// Written out instead of using QTEST_MAIN because the application name is part of the cache
// folder's path. It has to be set before the shared store is first used, so that the test keeps
// its file apart from those of other programs.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("tst_date_forms"));
    TstDateForms test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_date_forms.moc"
