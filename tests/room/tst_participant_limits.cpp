// What one participant may make every other client keep: metadata and
// attributes past their length caps are refused, and what was there stays.
#include "fake_room.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zel;

// Both tests follow one pattern: set a starting state, attach the spy, apply a change, then check
// that it was taken whole with one signal or refused with none.
class TstParticipantLimits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void metadata_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("kept");
        QTest::newRow("short") << 20 << true;
        QTest::newRow("at the cap") << int(kMaxParticipantMetadataChars) << true;
        // The cap itself is still allowed; the first refused length is one more.
        QTest::newRow("one past the cap") << int(kMaxParticipantMetadataChars) + 1 << false;
        QTest::newRow("200 kB") << 200000 << false;
    }
    void metadata()
    {
        QFETCH(int, length);
        QFETCH(bool, kept);
        FakeRoom room;
        RemoteParticipant *p = room.addRemote(QStringLiteral("2#b"), ParticipantKind::Standard);
        // Applied before the spy exists, so it is not counted. It also gives a refused update an
        // old value to fall back on.
        p->applyMetadata(QStringLiteral("{}"));
        QSignalSpy updates(p, &Participant::metadataUpdated);
        // The two quotes count towards the length: for 20 the text is 18 letters and 2 quotes.
        const QString text =
            QStringLiteral("\"") + QString(length - 2, QLatin1Char('x')) + QStringLiteral("\"");
        p->applyMetadata(text);
        QCOMPARE(p->metadata(), kept ? text : QStringLiteral("{}"));
        QCOMPARE(updates.count(), kept ? 1 : 0);
    }

    // The cap counts every key and value the participant would hold, the
    // ones kept from before included.
    void attributes_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("added");
        QTest::addColumn<bool>("kept");
        const int cap = int(kMaxParticipantAttributesChars);
        // Each attribute's key is one character ("a" before, "b" added).
        QTest::newRow("small") << 10 << 10 << true;
        // Key a with 100 characters and key b with cap - 102 add up to 101 + cap - 101, exactly
        // the cap.
        QTest::newRow("at the cap") << 100 << cap - 100 - 2 << true;
        // One character more than the row above, so the sum is cap + 1, although the added
        // attribute alone would fit.
        QTest::newRow("one past with what was there") << 100 << cap - 100 - 1 << false;
        // The value alone equals the cap; its one-character key takes the sum past it.
        QTest::newRow("one value past the cap") << 0 << cap << false;
    }
    void attributes()
    {
        QFETCH(int, before);
        QFETCH(int, added);
        QFETCH(bool, kept);
        FakeRoom room;
        RemoteParticipant *p = room.addRemote(QStringLiteral("2#b"), ParticipantKind::Standard);
        RoomAttributes start;
        if (before)
            start.insert(QStringLiteral("a"), QString(before, QLatin1Char('x')));
        p->applyAttributes(start);
        QSignalSpy changes(p, &Participant::attributesChanged);
        const RoomAttributes change{{QStringLiteral("b"), QString(added, QLatin1Char('y'))}};
        p->applyAttributes(change);
        QCOMPARE(changes.count(), kept ? 1 : 0);
        QCOMPARE(p->attributes().contains(QStringLiteral("b")), kept);
        // A change merges into what is held, so the old attribute has to be there whether the new
        // one was kept or refused. With before at 0 both sides are empty strings.
        QCOMPARE(p->attributes().value(QStringLiteral("a")), start.value(QStringLiteral("a")));
    }
};

QTEST_GUILESS_MAIN(TstParticipantLimits)
#include "tst_participant_limits.moc"
