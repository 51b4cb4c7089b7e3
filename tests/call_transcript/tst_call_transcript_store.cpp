// The call transcript store: stable prefixes, live captions, stored lines,
// chat comments, order and cap, and the recent captions of the overlay.
#include "core/callkit/transcript/call_transcript_store.h"

#include <QSignalSpy>
#include <QtTest>

using namespace zel;

namespace {

CaptionSegment caption(const QString &segment, const QString &text, bool final = false,
                       qint64 user = 7, const QString &speaker = QStringLiteral("Bob"))
{
    return CaptionSegment{segment, text, final, user, speaker};
}

ZelTranscription stored(const QString &reactionId, qint64 user, qint64 timestamp,
                        const QString &text, const QString &nick = QStringLiteral("Bob"))
{
    ZelTranscription t;
    t.reactionId = reactionId;
    t.userId = user;
    t.saId = 40 + user;
    t.timestamp = timestamp;
    t.text = text;
    t.userNick = nick;
    return t;
}

QStringList ids(const QList<TranscriptEntry> &entries)
{
    QStringList out;
    for (const auto &e : entries)
        out << e.id;
    return out;
}

} // namespace

class TstCallTranscriptStore : public QObject
{
    Q_OBJECT

    ManualClock m_clock;
    qint64 nowSecs() const { return m_clock.now().toSecsSinceEpoch(); }

private Q_SLOTS:
    void stablePrefix_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<int>("stable");
        QTest::newRow("completes the last word") << "hello wor"
                                                 << "hello world" << 6;
        QTest::newRow("blank and a new word after a complete text") << "hello"
                                                                    << "hello there" << 6;
        QTest::newRow("blank and a new word after text ending in a blank") << "hello "
                                                                           << "hello there" << 6;
        QTest::newRow("change to an earlier word") << "hello word here"
                                                   << "hello world here" << 6;
        QTest::newRow("inside the first word") << "helo"
                                               << "hello" << 0;
        QTest::newRow("nothing in common") << "abc"
                                           << "xyz" << 0;
        QTest::newRow("unchanged") << "same text"
                                   << "same text" << 9;
        QTest::newRow("shortened to a prefix") << "hello world"
                                               << "hello" << 5;
        QTest::newRow("surrogate pairs count as two units")
            << QString::fromUtf8("a \U0001F600 b") << QString::fromUtf8("a \U0001F600 bc") << 5;
    }
    void stablePrefix()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(int, stable);
        QCOMPARE(CallTranscriptStore::stablePrefix(oldText, newText), stable);
    }

    void normalise()
    {
        QCOMPARE(CallTranscriptStore::normalise(QStringLiteral("  Hello,   WORLD!! 42 ")),
                 QStringLiteral("hello world 42"));
        QCOMPARE(CallTranscriptStore::normalise(QString::fromUtf8("Grüße—Ärger")),
                 QString::fromUtf8("grüße ärger"));
    }

    void captionWithoutSegmentOrTextChangesNothing_data()
    {
        QTest::addColumn<QString>("segment");
        QTest::addColumn<QString>("text");
        QTest::newRow("no segment id") << QString() << "hi";
        QTest::newRow("blank text") << "s1"
                                    << "   \n ";
    }
    void captionWithoutSegmentOrTextChangesNothing()
    {
        QFETCH(QString, segment);
        QFETCH(QString, text);
        RoomAttributes attrs;
        if (!segment.isEmpty())
            attrs.insert(QStringLiteral("lk.segment_id"), segment);
        QVERIFY(!CaptionSegment::fromAttributes(attrs, text));
    }

    void captionSpeakerAndUser_data()
    {
        QTest::addColumn<QString>("userAttr");
        QTest::addColumn<QString>("identity");
        QTest::addColumn<qint64>("user");
        QTest::addColumn<QString>("speaker");
        QTest::newRow("missing user, identity")
            << QString() << "agent-label" << qint64(-1) << "agent-label";
        QTest::newRow("not a number") << "12a" << QString() << qint64(-1) << QString();
        QTest::newRow("a number, named by the room") << "12"
                                                     << "label" << qint64(12) << "Carol";
        QTest::newRow("a number, unknown") << "13"
                                           << "label" << qint64(13) << "label";
    }
    void captionSpeakerAndUser()
    {
        QFETCH(QString, userAttr);
        QFETCH(QString, identity);
        QFETCH(qint64, user);
        QFETCH(QString, speaker);
        RoomAttributes attrs{{QStringLiteral("lk.segment_id"), QStringLiteral("s1")},
                             {QStringLiteral("lk.transcription_final"), QStringLiteral("true")}};
        if (!userAttr.isNull())
            attrs.insert(QStringLiteral("zel.user_id"), userAttr);
        if (!identity.isNull())
            attrs.insert(QStringLiteral("zel.speaker_identity"), identity);
        const auto segment = CaptionSegment::fromAttributes(
            attrs, QStringLiteral("  hi there "), [](qint64 id) -> std::optional<QString> {
                if (id == 12)
                    return QStringLiteral("Carol");
                return std::nullopt;
            });
        QVERIFY(segment);
        QCOMPARE(segment->userId, user);
        QCOMPARE(segment->speaker, speaker);
        QCOMPARE(segment->text, QStringLiteral("hi there"));
        QVERIFY(segment->isFinal);
    }

    void revisionsUpdateOneEntry()
    {
        CallTranscriptStore store(m_clock);
        QSignalSpy changed(&store, &CallTranscriptStore::changed);
        const QDateTime first = m_clock.now();
        store.applyCaption(caption(QStringLiteral("s1"), QStringLiteral("hello wor")));
        m_clock.advance(700);
        store.applyCaption(caption(QStringLiteral("s1"), QStringLiteral("hello world")));
        QCOMPARE(store.size(), 1);
        TranscriptEntry e = store.entries().constFirst();
        QCOMPARE(e.id, QStringLiteral("seg:s1"));
        QCOMPARE(e.time, first);
        QVERIFY(e.partial);
        QCOMPARE(e.stable, 6);
        m_clock.advance(700);
        store.applyCaption(caption(QStringLiteral("s1"), QStringLiteral("Hello world."), true));
        e = store.entries().constFirst();
        QVERIFY(!e.partial);
        QCOMPARE(e.stable, 12);
        QCOMPARE(e.time, first);
        QCOMPARE(e.segmentId, std::optional<QString>(QStringLiteral("s1")));
        QCOMPARE(changed.count(), 3);
    }

    void storedLineConfirmsPartialCaption()
    {
        CallTranscriptStore store(m_clock);
        QList<std::pair<qint64, bool>> latencies;
        store.onLatency = [&](qint64 ms, bool live) { latencies.append({ms, live}); };
        store.applyCaption(caption(QStringLiteral("s1"), QStringLiteral("we ship on")));
        m_clock.advance(2500);
        QCOMPARE(store.addStored({stored(QStringLiteral("r1"), 7, nowSecs(),
                                         QStringLiteral("We ship on Friday."))}),
                 0);
        QCOMPARE(store.size(), 1);
        TranscriptEntry e = store.entries().constFirst();
        QCOMPARE(e.id, QStringLiteral("seg:s1"));
        QVERIFY(!e.partial);
        QCOMPARE(e.text, QStringLiteral("We ship on Friday."));
        QCOMPARE(e.stable, int(e.text.size()));
        QCOMPARE(e.reactionId, std::optional<QString>(QStringLiteral("r1")));
        QCOMPARE(e.saId, qint64(47));
        QCOMPARE(latencies.size(), 1);
        QCOMPARE(latencies.constFirst().first, qint64(2500));
        QVERIFY(latencies.constFirst().second);

        // Later revisions of a confirmed segment are ignored, listeners untold.
        QSignalSpy changed(&store, &CallTranscriptStore::changed);
        store.applyCaption(caption(QStringLiteral("s1"), QStringLiteral("we ship"), true));
        QCOMPARE(store.entries().constFirst().text, QStringLiteral("We ship on Friday."));
        QCOMPARE(changed.count(), 0);
    }

    void storedLineOfAnotherUserDoesNotConfirm()
    {
        CallTranscriptStore store(m_clock);
        store.applyCaption(caption(QStringLiteral("s1"), QStringLiteral("we ship")));
        QCOMPARE(store.addStored(
                     {stored(QStringLiteral("r1"), 8, nowSecs(), QStringLiteral("we ship"))}),
                 1);
        QCOMPARE(store.size(), 2);
        for (const TranscriptEntry &e : store.entries())
            QCOMPARE(e.partial, e.id == QLatin1String("seg:s1"));
    }

    void sameReactionIdMergedOnceAndBlankSkipped()
    {
        CallTranscriptStore store(m_clock);
        const auto line = stored(QStringLiteral("r1"), 7, nowSecs(), QStringLiteral("hi"));
        QCOMPARE(store.addStored({line, stored(QString(), 7, nowSecs(), QStringLiteral("  "))}), 1);
        QCOMPARE(store.addStored({line}), 0);
        QCOMPARE(store.size(), 1);
        // Without a reaction id a line is known by its identifier: the
        // realtime line and the same line in a history page are one entry.
        const auto bare = stored(QString(), 9, nowSecs() - 300, QStringLiteral("bare"));
        QCOMPARE(store.addStored({bare}), 1);
        QCOMPARE(store.addStored({bare, bare}), 0);
        QCOMPARE(store.size(), 2);
        QCOMPARE(store.entries().constFirst().id, bare.getID());
        QVERIFY(!store.entries().constFirst().reactionId);
        // The same words a second later are another line.
        QCOMPARE(store.addStored({stored(QString(), 9, nowSecs() - 299, QStringLiteral("bare"))}),
                 1);
        QCOMPARE(store.size(), 3);
    }

    void bareStoredLineConfirmsLiveCaptionOnce()
    {
        CallTranscriptStore store(m_clock);
        int confirmations = 0;
        store.onLatency = [&confirmations](qint64, bool) { ++confirmations; };
        store.applyCaption(caption(QStringLiteral("s1"), QStringLiteral("Ship on Friday."), true));
        const auto bare = stored(QString(), 7, nowSecs(), QStringLiteral("ship on friday"));
        QCOMPARE(store.addStored({bare}), 0);
        QCOMPARE(store.addStored({bare}), 0);
        QCOMPARE(ids(store.entries()), QStringList{QStringLiteral("seg:s1")});
        QCOMPARE(confirmations, 1);
    }

    void storedLineReplacesCommentTwin()
    {
        CallTranscriptStore store(m_clock);
        store.addComment(m_clock.now(), QStringLiteral("c9"), 3, QStringLiteral("Bob"),
                         QStringLiteral("Ship it!"), 7);
        QCOMPARE(ids(store.entries()), QStringList{QStringLiteral("c:c9")});
        QCOMPARE(store.addStored(
                     {stored(QStringLiteral("r1"), 7, nowSecs() + 80, QStringLiteral("ship it"))}),
                 1);
        QCOMPARE(ids(store.entries()), QStringList{QStringLiteral("r1")});
        // Outside 90 s the comment stays.
        store.addComment(m_clock.now(), QStringLiteral("c10"), 3, QStringLiteral("Bob"),
                         QStringLiteral("again"), 7);
        store.addStored({stored(QStringLiteral("r2"), 7, nowSecs() + 91, QStringLiteral("again"))});
        QCOMPARE(store.size(), 3);
    }

    void commentRepeatingSpokenLineNotAdded()
    {
        CallTranscriptStore store(m_clock);
        store.applyCaption(caption(QStringLiteral("s1"), QStringLiteral("Lunch at noon"), true));
        QSignalSpy changed(&store, &CallTranscriptStore::changed);
        store.addComment(m_clock.now().addSecs(60), QStringLiteral("c1"), 3, QStringLiteral("Bob"),
                         QStringLiteral("lunch at noon!"), 7);
        QCOMPARE(store.size(), 1);
        store.addComment(m_clock.now().addSecs(60), QStringLiteral("c2"), 3, QStringLiteral("Eve"),
                         QStringLiteral("lunch at noon!"), 8);
        store.addComment(m_clock.now(), QStringLiteral("c2"), 3, QStringLiteral("Eve"),
                         QStringLiteral("a repeated id"), 8);
        store.addComment(m_clock.now(), QStringLiteral("c3"), 3, QStringLiteral("Eve"),
                         QStringLiteral("   "), 8);
        QCOMPARE(ids(store.entries()),
                 (QStringList{QStringLiteral("seg:s1"), QStringLiteral("c:c2")}));
        QCOMPARE(changed.count(), 1);
    }

    void insertionByTimeKeepsArrivalOrderOnTies()
    {
        CallTranscriptStore store(m_clock);
        const qint64 t = nowSecs();
        store.addStored({stored(QStringLiteral("b"), 1, t, QStringLiteral("b")),
                         stored(QStringLiteral("c"), 1, t + 5, QStringLiteral("c")),
                         stored(QStringLiteral("a"), 1, t - 5, QStringLiteral("a")),
                         stored(QStringLiteral("b2"), 2, t, QStringLiteral("b2"))});
        QCOMPARE(ids(store.entries()), (QStringList{QStringLiteral("a"), QStringLiteral("b"),
                                                    QStringLiteral("b2"), QStringLiteral("c")}));
        // A live caption goes to the end whatever its time.
        m_clock.advance(-60000);
        store.applyCaption(caption(QStringLiteral("s1"), QStringLiteral("late")));
        QCOMPARE(store.entries().constLast().id, QStringLiteral("seg:s1"));
        m_clock.advance(60000);
    }

    void capRemovesTheOldest()
    {
        CallTranscriptStore store(m_clock);
        QList<ZelTranscription> lines;
        for (int i = 0; i < CallTranscriptStore::maxEntries; ++i)
            lines << stored(QStringLiteral("r%1").arg(i), 1, 1000 + i,
                            QStringLiteral("x%1").arg(i));
        QCOMPARE(store.addStored(lines), CallTranscriptStore::maxEntries);
        QCOMPARE(store.size(), CallTranscriptStore::maxEntries);
        QCOMPARE(store.entries().constFirst().id, QStringLiteral("r0"));
        store.applyCaption(caption(QStringLiteral("s1"), QStringLiteral("one more")));
        QCOMPARE(store.size(), CallTranscriptStore::maxEntries);
        QCOMPARE(store.entries().constFirst().id, QStringLiteral("r1"));
        QCOMPARE(store.entries().constLast().id, QStringLiteral("seg:s1"));
    }

    void recentCaptions_data()
    {
        QTest::addColumn<int>("ageMs");
        QTest::addColumn<bool>("exclude");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("max two, comment skipped")
            << 0 << false << QStringList{QStringLiteral("seg:s2"), QStringLiteral("seg:s3")};
        QTest::newRow("excluded user skipped")
            << 0 << true << QStringList{QStringLiteral("seg:s1"), QStringLiteral("seg:s3")};
        QTest::newRow("hold not over")
            << 6000 << false << QStringList{QStringLiteral("seg:s2"), QStringLiteral("seg:s3")};
        QTest::newRow("newest final older than 6 s") << 6001 << false << QStringList{};
    }
    void recentCaptions()
    {
        QFETCH(int, ageMs);
        QFETCH(bool, exclude);
        QFETCH(QStringList, expected);
        ManualClock clock;
        CallTranscriptStore store(clock);
        store.applyCaption(caption(QStringLiteral("s1"), QStringLiteral("one"), true, 7));
        store.applyCaption(caption(QStringLiteral("s2"), QStringLiteral("two"), true, 5));
        store.applyCaption(caption(QStringLiteral("s3"), QStringLiteral("three"), true, 7));
        store.addComment(clock.now(), QStringLiteral("c1"), 1, QStringLiteral("Ann"),
                         QStringLiteral("a comment"), 9);
        clock.advance(ageMs);
        const auto recent =
            store.recentCaptions(exclude ? std::optional<qint64>(5) : std::nullopt, 2);
        QCOMPARE(ids(recent), expected);
    }

    void partialLineOutlivesTheHold()
    {
        CallTranscriptStore store(m_clock);
        store.applyCaption(caption(QStringLiteral("s1"), QStringLiteral("still talking")));
        m_clock.advance(30000);
        QCOMPARE(ids(store.recentCaptions(std::nullopt, 3)), QStringList{QStringLiteral("seg:s1")});
    }
};

QTEST_GUILESS_MAIN(TstCallTranscriptStore)
#include "tst_call_transcript_store.moc"
