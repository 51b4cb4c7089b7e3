// Dates already written out are kept from one run to the next: read back by
// the next run, dropped whole when the file is not one this build wrote, the
// most recently used kept when there are too many, and consulted by the
// skeleton formatter before the locale's formatter is built.

#include "zel_date_skeletons.h"
#include "zel_date_texts.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;

namespace {
QString icuVersion()
{
    return ZelDateTexts::libraryVersion();
}
} // namespace

// Covers ZelDateTexts, a store of finished texts found by locale, skeleton and wall-clock time,
// first alone with files in temporary folders and then behind ZelDateSkeletons through the shared
// instance(). In the file tests one object saves and a second one on the same path stands for the
// next run.
class TstDateTexts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keptForTheNextRun()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cache/date-texts"));
        // The last part of a key is a time in milliseconds since 1970: 36000000 is ten hours, so
        // 10:00 on the first day.
        const QString morning =
            ZelDateTexts::key(QStringLiteral("en_US"), QStringLiteral("Hm"), 36000000);
        // 345600000 is four days, which leads from Thursday, 1 January 1970, to Monday the 5th.
        const QString monday =
            ZelDateTexts::key(QStringLiteral("de_DE"), QStringLiteral("E"), 345600000);
        {
            ZelDateTexts texts(path);
            // A miss is an empty optional, not an empty string.
            QCOMPARE(texts.find(morning), std::nullopt);
            texts.insert(morning, QStringLiteral("10:00"));
            texts.insert(monday, QStringLiteral("Mo."));
            QVERIFY(texts.save());
        }
        ZelDateTexts next(path);
        // Both texts are there again, whatever their locale, since one file serves all locales.
        QCOMPARE(next.count(), 2);
        QCOMPARE(next.find(morning), QStringLiteral("10:00"));
        QCOMPARE(next.find(monday), QStringLiteral("Mo."));
        // The same instant for another locale or skeleton is another text.
        QCOMPARE(
            next.find(ZelDateTexts::key(QStringLiteral("de_DE"), QStringLiteral("Hm"), 36000000)),
            std::nullopt);
        QCOMPARE(
            next.find(ZelDateTexts::key(QStringLiteral("en_US"), QStringLiteral("E"), 36000000)),
            std::nullopt);
    }

    void aFileNotOursIsDropped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString key = ZelDateTexts::key(QStringLiteral("en_US"), QStringLiteral("Hm"), 0);
        auto file = [](const std::function<void(QDataStream &)> &write) {
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            // Fixes the encoding, so that the bytes do not depend on the Qt version the test is
            // built with.
            out.setVersion(QDataStream::Qt_6_4);
            write(out);
            return bytes;
        };
        // The file holds an opening number, the formatter's version, the count of texts, and then
        // pairs of key and text. Here only the version is different: another release may write the
        // same date in another way.
        QTest::newRow("another version of the formatter") << file([&](QDataStream &out) {
            out << quint32(0x5a445431) << QStringLiteral("1.0") << qint32(1) << key
                << QStringLiteral("00:00");
        });
        QTest::newRow("another kind of file") << file([&](QDataStream &out) {
            out << quint32(0x12345678) << icuVersion() << qint32(1) << key
                << QStringLiteral("00:00");
        });
        // Two texts are promised and one follows; the whole pair that can be read is dropped too,
        // as the count of 0 below demands.
        QTest::newRow("cut short") << file([&](QDataStream &out) {
            out << quint32(0x5a445431) << icuVersion() << qint32(2) << key
                << QStringLiteral("00:00");
        });
        // One above the limit is already too many, and no texts follow it.
        QTest::newRow("more texts than a run keeps") << file([&](QDataStream &out) {
            out << quint32(0x5a445431) << icuVersion() << qint32(ZelDateTexts::kMaxTexts + 1);
        });
        // The key is good and the text has 300 characters, far more than a date needs.
        QTest::newRow("a text too long for a date") << file([&](QDataStream &out) {
            out << quint32(0x5a445431) << icuVersion() << qint32(1) << key << QString(300, u'x');
        });
        QTest::newRow("empty") << QByteArray();
    }
    void aFileNotOursIsDropped()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("date-texts"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        ZelDateTexts texts(path);
        QCOMPARE(texts.count(), 0);
        const QString key = ZelDateTexts::key(QStringLiteral("en_US"), QStringLiteral("Hm"), 0);
        QCOMPARE(texts.find(key), std::nullopt);
        // The next save writes a file of its own over it.
        texts.insert(key, QStringLiteral("00:00"));
        // Dropping the old file leaves a usable, empty store, so saving works and replaces the
        // bytes.
        QVERIFY(texts.save());
        QCOMPARE(ZelDateTexts(path).find(key), QStringLiteral("00:00"));
    }

    void theMostRecentlyUsedAreKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("date-texts"));
        auto key = [](int i) {
            // One key for each minute. The product is computed as an int, which holds for i up to
            // 35791, so the highest index used here has to stay below that.
            return ZelDateTexts::key(QStringLiteral("en_US"), QStringLiteral("Hm"), i * 60000);
        };
        {
            ZelDateTexts texts(path);
            // Ten more than a file may hold, inserted from the oldest to the newest, each with its
            // index as text.
            for (int i = 0; i < ZelDateTexts::kMaxTexts + 10; ++i)
                texts.insert(key(i), QString::number(i));
            // The first one is used again: the next oldest go instead.
            QCOMPARE(texts.find(key(0)), QStringLiteral("0"));
            // The surplus is cut when saving, not when inserting: the oldest text was still found
            // after all the inserts. That lookup also made it the newest.
            QVERIFY(texts.save());
        }
        ZelDateTexts next(path);
        QCOMPARE(next.count(), ZelDateTexts::kMaxTexts);
        QCOMPARE(next.find(key(0)), QStringLiteral("0"));
        // Ten texts have to go. Index 0 was saved by its use, so 1 to 10 are the oldest; 11 is the
        // first to stay, and the last one inserted stays as well.
        for (int i = 1; i <= 10; ++i)
            QCOMPARE(next.find(key(i)), std::nullopt);
        QCOMPARE(next.find(key(11)), QStringLiteral("11"));
        QCOMPARE(next.find(key(ZelDateTexts::kMaxTexts + 9)),
                 QString::number(ZelDateTexts::kMaxTexts + 9));
    }

    // The formatter writes what ICU writes, keeps it in the user's cache
    // folder a moment later, and takes a kept text before building its own.
    void skeletonsWriteAndTakeTheKeptTexts()
    {
        const QDateTime local(QDate(2026, 3, 9), QTime(14, 5));
        // The key takes the clock reading as if it were UTC, so 14:05 gives the same key in
        // whatever zone the test runs.
        const qint64 wall = QDateTime(local.date(), local.time(), Qt::UTC).toMSecsSinceEpoch();
        const QString written =
            ZelDateSkeletons::format(QStringLiteral("Hm"), local, QStringLiteral("en_US"));
        QCOMPARE(written, QStringLiteral("14:05"));
        const QString key = ZelDateTexts::key(QStringLiteral("en_US"), QStringLiteral("Hm"), wall);
        // The text is in the shared store as soon as format() returns; only the file comes later.
        QCOMPARE(ZelDateTexts::instance().find(key), written);
        const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                                 .filePath(QStringLiteral("date-texts"));
        // Each try opens the file anew until the delayed save has happened, for at most five
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(ZelDateTexts(path).find(key), written, 5000);

        const QDateTime later = local.addDays(1);
        // addDays keeps the clock at 14:05, so the wall time moves by exactly 24 hours, even over
        // a daylight-saving change.
        const qint64 laterWall = wall + 24 * 3600 * 1000;
        // No formatter would write this word for a date, so getting it back proves that the store
        // is asked first.
        ZelDateTexts::instance().insert(
            ZelDateTexts::key(QStringLiteral("en_US"), QStringLiteral("MMMEd"), laterWall),
            QStringLiteral("kept"));
        QCOMPARE(ZelDateSkeletons::format(QStringLiteral("MMMEd"), later, QStringLiteral("en_US")),
                 QStringLiteral("kept"));
        // The same day in another locale has another key, so the planted word is not found and the
        // German text is written.
        QCOMPARE(ZelDateSkeletons::format(QStringLiteral("MMMEd"), later, QStringLiteral("de_DE")),
                 QStringLiteral("Di., 10. März"));
    }
};

// The name has to be set before the shared store is first used, because the cache folder's path
// contains it. It differs from that of the other date test, so the two do not share a folder.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("tst_date_texts"));
    TstDateTexts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_date_texts.moc"
