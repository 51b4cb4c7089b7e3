/*
 * Checks version 1 identifiers from three sides: their text shape, the time that can be read back
 * out of them, and their uniqueness. Apart from the shape test, which uses the static generator,
 * generators get a clock as a lambda, so a test sets the time itself and needs no waiting.
 */
#include "utils/uuid_v1.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using zel::UuidV1;

class TestUuidV1 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void format();
    void carriesItsTime_data();
    void carriesItsTime();
    void neverRepeats();
    void notAnIdentifier_data();
    void notAnIdentifier();
};

void TestUuidV1::format()
{
    const QString id = UuidV1::generate();
    static const QRegularExpression shape(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-1[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    // The last group starts at index 24: 12 hex digits, 48 bits. Bit 40 is the lowest bit of the
    // first of its six bytes.
    QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
    // The node is random, marked as such by its multicast bit.
    const uint64_t node = id.mid(24).toULongLong(nullptr, 16);
    QVERIFY(node & 0x010000000000ULL);
}

void TestUuidV1::carriesItsTime_data()
{
    QTest::addColumn<qint64>("millis");
    QTest::newRow("epoch") << qint64(0);
    QTest::newRow("2026") << qint64(1797206400000);
    QTest::newRow("far future") << qint64(4102444800000);
}

void TestUuidV1::carriesItsTime()
{
    QFETCH(qint64, millis);
    UuidV1 gen([millis] { return millis; });
    QCOMPARE(UuidV1::unixMillisOf(gen.next()), millis);
}

void TestUuidV1::neverRepeats()
{
    int64_t now = 1000;
    UuidV1 gen([&now] { return now; });
    QSet<QString> seen;
    // Version 1 time counts in 100 ns steps, 10,000 to a millisecond, so 5000 identifiers fit into
    // one.
    for (int i = 0; i < 5000; ++i) // the same millisecond, many times
        seen.insert(gen.next());
    now = 0; // the clock goes back an hour's worth and more
    for (int i = 0; i < 10; ++i)
        seen.insert(gen.next());
    QCOMPARE(seen.size(), 5010);
}

void TestUuidV1::notAnIdentifier_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    // The third group starts with 4, not 1.
    QTest::newRow("version 4") << "123e4567-e89b-42d3-a456-426614174000";
    QTest::newRow("short") << "123e4567-e89b-12d3-a456";
}

void TestUuidV1::notAnIdentifier()
{
    QFETCH(QString, text);
    QCOMPARE(UuidV1::unixMillisOf(text), -1);
}

QTEST_GUILESS_MAIN(TestUuidV1)
#include "tst_uuid_v1.moc"
