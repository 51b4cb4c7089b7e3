// The AI state of an answer: reading it from the reaction's tree information,
// the change detection of the watch and its health timeline on a manual clock.

#include "core/ai/ai_reply.h"
#include "core/ai/ai_reply_watch.h"
#include "utils/clock.h"

#include <QTest>

#include <limits>

using namespace zel;

// Turns JSON and hand-built values into AiReply objects, then checks what AiReply reads from them
// and how AiReplyWatch judges them as time passes. A slot ending in _data fills a table, and Qt
// Test runs the slot of the same name once per row, fetching the columns by name and type; the
// metatype declarations let the project's own types be stored in such columns. Replies come either
// from the JSON readers or from the small builders below, and results are mostly compared as text.
// Time is passed in as explicit instants, so the timeline cases run without waiting.
Q_DECLARE_METATYPE(zel::Json)
Q_DECLARE_METATYPE(zel::AiReply)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Times are in milliseconds. With no times given, the reply has no deadline to work from.
AiReply inProgress(QList<AiStep> steps = {}, std::optional<qint64> deadlineAt = std::nullopt,
                   std::optional<qint64> writtenAt = std::nullopt)
{
    AiReply r;
    r.inProgress = true;
    r.steps = std::move(steps);
    r.deadlineAt = deadlineAt;
    r.writtenAt = writtenAt;
    return r;
}

// The text comes first here because most rows need nothing else; AiStep itself is filled in the
// order id, text, subtitle, count.
AiStep step(const QString &text, qint64 count = 1, const QString &id = {},
            const QString &subtitle = {})
{
    return AiStep{id, text, subtitle, count};
}

// Flattens a reply to one line so that a row states the whole expected result and a mismatch
// prints all of it. An absent time shows as "-", which keeps it apart from a time of 0.
QString show(const std::optional<AiReply> &r)
{
    if (!r)
        return QStringLiteral("none");
    QStringList steps;
    // A step with id s1, text Reading, subtitle "the chat" and count 1 becomes "s1/Reading/the
    // chatx1". The count goes in with a second arg() call, so row texts must not contain place
    // markers such as %1.
    for (const AiStep &s : r->steps)
        steps << QStringLiteral("%1/%2/%3x%4").arg(s.id, s.text, s.subtitle).arg(s.count);
    // The joined steps go in last, so nothing inside them is taken for a place marker by a later
    // arg() call.
    return QStringLiteral("progress=%1 canceled=%2 deadline=%3 written=%4 steps=[%5]")
        .arg(r->inProgress)
        .arg(r->canceled)
        .arg(r->deadlineAt ? QString::number(*r->deadlineAt) : QStringLiteral("-"))
        .arg(r->writtenAt ? QString::number(*r->writtenAt) : QStringLiteral("-"))
        .arg(steps.join(u','));
}

const char *healthName(AiReplyHealth h)
{
    // Without a default label a compiler can warn when a new health value is not handled here.
    switch (h) {
    case AiReplyHealth::working:
        return "working";
    case AiReplyHealth::recheck:
        return "recheck";
    case AiReplyHealth::stalled:
        return "stalled";
    }
    return "?";
}

} // namespace

class TstAiReply : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reading_data()
    {
        // A braced list made up of pairs that start with a string becomes a JSON object, so the
        // rows that need an array spell out Json::array.
        QTest::addColumn<Json>("reaction");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no treeInfo") << Json{{"id", "a"}} << "none";
        QTest::newRow("treeInfo not an object") << Json{{"treeInfo", Json::array({1})}} << "none";
        // An object alone is not enough: without reasoning or aiTurn there is no reply at all, as
        // opposed to an empty one.
        QTest::newRow("neither reasoning nor aiTurn")
            << Json{{"treeInfo", {{"rootActorId", "c"}, {"extra", {{"other", 1}}}}}} << "none";
        QTest::newRow("extra not an object")
            << Json{{"treeInfo", {{"extra", "aiTurn"}, {"reasoning", 3}}}} << "none";
        // aiTurn by itself is enough for a reply; what it does not tell stays at its default, so
        // inProgress is false and there are no steps.
        QTest::newRow("only a canceled aiTurn")
            << Json{{"treeInfo", {{"extra", {{"aiTurn", {{"status", "canceled"}}}}}}}}
            << "progress=0 canceled=1 deadline=- written=- steps=[]";
        QTest::newRow("another status is not canceled")
            << Json{{"treeInfo", {{"extra", {{"aiTurn", {{"status", "running"}}}}}}}}
            << "progress=0 canceled=0 deadline=- written=- steps=[]";
        // The numeric id 7 is read as the text "7", and the first thought, which has no count,
        // gets 1.
        QTest::newRow("in progress with steps in order")
            << Json{{"treeInfo",
                     {{"reasoning",
                       {{"inProgress", true},
                        {"thoughts",
                         Json::array({{{"id", "s1"}, {"text", "Reading"}, {"subtitle", "the chat"}},
                                      {{"id", 7}, {"text", "Writing"}, {"count", 3}}})}}}}}}
            << "progress=1 canceled=0 deadline=- written=- steps=[s1/Reading/the chatx1,"
               "7/Writing/x3]";
        QTest::newRow("inProgress must be the boolean true")
            << Json{{"treeInfo", {{"reasoning", {{"inProgress", "true"}}}}}}
            << "progress=0 canceled=0 deadline=- written=- steps=[]";
        // Entries that are not objects, and objects whose text is missing or empty, are dropped
        // without losing the valid entry after them.
        QTest::newRow("skipped thoughts")
            << Json{{"treeInfo",
                     {{"reasoning",
                       {{"thoughts", Json::array({"plain text",
                                                  5,
                                                  nullptr,
                                                  Json::object(),
                                                  {{"text", ""}},
                                                  {{"subtitle", "no text"}},
                                                  {{"text", "kept"}}})}}}}}}
            << "progress=0 canceled=0 deadline=- written=- steps=[/kept/x1]";
        // The inner braces make thoughts an object here, so it yields no steps although it holds a
        // text.
        QTest::newRow("thoughts not an array")
            << Json{{"treeInfo", {{"reasoning", {{"thoughts", {{"text", "x"}}}}}}}}
            << "progress=0 canceled=0 deadline=- written=- steps=[]";
        // Fractions are cut and the result is at least 1: 2.7 gives 2, while 0.5 is cut to 0 and
        // then raised to 1. The text "3" is not parsed as a number and also gives 1.
        QTest::newRow("counts 0, -1, \"3\", 2.7, 0.5")
            << Json{{"treeInfo",
                     {{"reasoning",
                       {{"thoughts", Json::array({{{"text", "a"}, {"count", 0}},
                                                  {{"text", "b"}, {"count", -1}},
                                                  {{"text", "c"}, {"count", "3"}},
                                                  {{"text", "d"}, {"count", 2.7}},
                                                  {{"text", "e"}, {"count", 0.5}}})}}}}}}
            << "progress=0 canceled=0 deadline=- written=- steps=[/a/x1,/b/x1,/c/x1,/d/x2,/e/x1]";
        QTest::newRow("texts read from other values")
            << Json{{"treeInfo",
                     {{"reasoning", {{"thoughts", Json::array({{{"text", 42}, {"id", true}}})}}}}}}
            << "progress=0 canceled=0 deadline=- written=- steps=[true/42/x1]";
        // Reading keeps a lone deadline; it is deadlineIn() that needs both times.
        QTest::newRow("deadlineAt without writtenAt")
            << Json{{"treeInfo", {{"extra", {{"aiTurn", {{"deadlineAt", 5000}}}}}}}}
            << "progress=0 canceled=0 deadline=5000 written=- steps=[]";
        QTest::newRow("times cut to integers, text times ignored")
            << Json{{"treeInfo",
                     {{"extra", {{"aiTurn", {{"deadlineAt", 1500.9}, {"writtenAt", "1000"}}}}}}}}
            << "progress=0 canceled=0 deadline=1500 written=- steps=[]";
        // A double this large has no qint64 value, and converting it anyway would be undefined
        // behaviour in C++, so the time has to come out as absent.
        QTest::newRow("a time past 64 bits is no time")
            << Json{{"treeInfo", {{"extra", {{"aiTurn", {{"deadlineAt", 1e300}}}}}}}}
            << "progress=0 canceled=0 deadline=- written=- steps=[]";
    }
    void reading()
    {
        QFETCH(Json, reaction);
        QFETCH(QString, expected);
        QCOMPARE(show(AiReply::fromReactionJson(reaction)), expected);
        // The kept tree information reads the same.
        if (reaction.contains("treeInfo"))
            QCOMPARE(show(AiReply::fromTreeInfo(reaction["treeInfo"])), expected);
    }

    void deadlineIn_data()
    {
        QTest::addColumn<std::optional<qint64>>("deadlineAt");
        QTest::addColumn<std::optional<qint64>>("writtenAt");
        QTest::addColumn<std::optional<qint64>>("expected");
        // The longest distance between the two times that still counts as a deadline, in
        // milliseconds.
        constexpr qint64 week = AiReply::kLongestDeadlineMs;
        constexpr qint64 most = std::numeric_limits<qint64>::max();
        constexpr qint64 least = std::numeric_limits<qint64>::min();
        using T = std::optional<qint64>;
        QTest::newRow("ten seconds") << T(11'000) << T(1'000) << T(10'000);
        QTest::newRow("no written time") << T(11'000) << T() << T();
        QTest::newRow("no deadline") << T() << T(1'000) << T();
        // 1'000 - 6'000 gives -5'000: a deadline before the written time is kept as a negative
        // span, not dropped.
        QTest::newRow("already past") << T(1'000) << T(6'000) << T(-5'000);
        // The bound is inclusive: (week + 5) - 5 is exactly a week and passes, while the next row
        // is one millisecond longer and gives nothing.
        QTest::newRow("a week") << T(week + 5) << T(5) << T(week);
        QTest::newRow("past a week") << T(week + 6) << T(5) << T();
        // The bound holds in the other direction too: 0 - (week + 1) is more than a week below
        // zero.
        QTest::newRow("a week before") << T(0) << T(week + 1) << T();
        // Subtracting -10 from the largest qint64 would pass its range, and the next row does the
        // same at the lower end. Signed overflow is undefined, so both must give no value.
        QTest::newRow("overflow upwards") << T(most) << T(-10) << T();
        QTest::newRow("overflow downwards") << T(least) << T(10) << T();
        // This difference fits into 64 bits, so it is the week bound and not the overflow check
        // that rejects it.
        QTest::newRow("far apart, no overflow") << T(most) << T(0) << T();
    }
    void deadlineIn()
    {
        QFETCH(std::optional<qint64>, deadlineAt);
        QFETCH(std::optional<qint64>, writtenAt);
        QFETCH(std::optional<qint64>, expected);
        const AiReply r = inProgress({}, deadlineAt, writtenAt);
        const auto in = r.deadlineIn();
        QCOMPARE(in.has_value(), expected.has_value());
        // QCOMPARE leaves the slot on a mismatch, so once a value is expected here, in is known to
        // hold one.
        if (expected)
            QCOMPARE(in->count(), *expected);
    }

    // A reply whose server times overflow is watched as one without a deadline.
    void overflowingTimesWatchWithoutDeadline()
    {
        const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
        AiReply r = inProgress({}, std::numeric_limits<qint64>::max(), -10);
        const AiReplyWatch watch(r, t0);
        QVERIFY(!watch.deadline());
    }

    void changeDetection_data()
    {
        QTest::addColumn<AiReply>("before");
        QTest::addColumn<AiReply>("after");
        QTest::addColumn<bool>("changed");
        // The rows start again from this reply and alter one thing, so a failing row points at the
        // property that was misjudged. Its last step has count 2 and its deadline lies 10 s after
        // the written time.
        const AiReply base = inProgress({step("a"), step("b", 2)}, 20'000, 10'000);
        AiReply r;
        QTest::newRow("same state") << base << base << false;
        r = base;
        r.deadlineAt = 99'000;
        QTest::newRow("deadlineAt alone") << base << r << false;
        r = base;
        r.steps[0].count = 5;
        QTest::newRow("an earlier step's count") << base << r << false;
        r = base;
        r.steps.last().text = QStringLiteral("renamed");
        QTest::newRow("the last step's text") << base << r << false;
        r = base;
        r.steps.last().count = 3;
        QTest::newRow("the last count grew") << base << r << true;
        r = base;
        // The new last step has count 1, below the former last count of 2, so a longer list must
        // count as a change even when the last count drops.
        r.steps.append(step("c"));
        QTest::newRow("a step more") << base << r << true;
        r = base;
        r.writtenAt = 10'001;
        QTest::newRow("writtenAt moved") << base << r << true;
        r = base;
        r.writtenAt.reset();
        QTest::newRow("writtenAt gone") << base << r << true;
        r = base;
        r.inProgress = false;
        QTest::newRow("finished") << base << r << true;
        r = base;
        r.canceled = true;
        QTest::newRow("canceled") << base << r << true;
    }
    void changeDetection()
    {
        QFETCH(AiReply, before);
        QFETCH(AiReply, after);
        QFETCH(bool, changed);
        ManualClock clock;
        const QDateTime t0 = clock.now();
        AiReplyWatch watch(before, t0);
        // Moving the clock before the update makes a restarted changedAt() differ from t0.
        clock.advance(7'000);
        QCOMPARE(watch.update(after, clock.now()), changed);
        QCOMPARE(watch.reply(), after); // stored in every case
        QCOMPARE(watch.changedAt(), changed ? clock.now() : t0);
        // The deadline is counted from the local time of the update, not from the server's clock.
        // With times 20'000 and 10'001 it lies 9'999 ms after clock.now().
        if (changed && after.deadlineIn())
            QCOMPARE(*watch.deadline(), clock.now().addMSecs(after.deadlineIn()->count()));
    }

    // A deadline 10 s after the written time, observed at T: the limit is T + 130 s.
    void healthTimeline_data()
    {
        QTest::addColumn<QList<qint64>>("stamps"); // recheck stamps, s after T
        QTest::addColumn<qint64>("at");            // s after T
        QTest::addColumn<QString>("expected");
        using L = QList<qint64>;
        QTest::newRow("fresh") << L{} << qint64(0) << "working";
        QTest::newRow("29 s") << L{} << qint64(29) << "working";
        // After 30 s without a change or a recheck stamp a recheck is due; a stamp starts that
        // wait again, as the next three rows show.
        QTest::newRow("30 s") << L{} << qint64(30) << "recheck";
        QTest::newRow("just stamped") << L{30} << qint64(30) << "working";
        QTest::newRow("29 s after a stamp") << L{30} << qint64(59) << "working";
        QTest::newRow("30 s after a stamp") << L{30} << qint64(60) << "recheck";
        QTest::newRow("at the limit, stamped at it") << L{130} << qint64(130) << "working";
        // Stalled takes both a time past the limit and a stamp at or after it: here 131 is past
        // 130 and the stamp is at 130.
        QTest::newRow("past the limit, stamped at it") << L{130} << qint64(131) << "stalled";
        // The last stamp, 120, lies before the limit, so the 30 s rule still decides: 20 s have
        // gone by at 140, and 30 s at 150 in the next row.
        QTest::newRow("past the limit, last stamp before it")
            << L{30, 60, 90, 120} << qint64(140) << "working";
        QTest::newRow("past the limit, stamp before it is old")
            << L{30, 60, 90, 120} << qint64(150) << "recheck";
        // However late it is, a reply that was not rechecked is due for a recheck first and is not
        // called stalled.
        QTest::newRow("past the limit, no stamp") << L{} << qint64(500) << "recheck";
        QTest::newRow("a stamp after the limit") << L{150} << qint64(151) << "stalled";
    }
    void healthTimeline()
    {
        QFETCH(QList<qint64>, stamps);
        QFETCH(qint64, at);
        QFETCH(QString, expected);
        ManualClock clock;
        const QDateTime t = clock.now();
        // 1'010'000 - 1'000'000 gives the 10 s deadline. Only the difference matters, so these
        // server times need not match the manual clock.
        AiReplyWatch watch(inProgress({step("a")}, 1'010'000, 1'000'000), t);
        // The watch keeps a single stamp, so the last one in the row is what counts.
        for (qint64 s : stamps)
            watch.lastRecheckAt = t.addSecs(s);
        clock.advance(at * 1000);
        QCOMPARE(QString::fromLatin1(healthName(watch.health(clock.now()))), expected);
    }

    // With no usable deadline a fixed wait applies: a stamp 300 s after the observation leads to
    // stalled a second later, while one at 290 s still reads as working at 300 s.
    void healthWithoutDeadline()
    {
        ManualClock clock;
        const QDateTime t = clock.now();
        AiReplyWatch watch(inProgress({}, 5'000, std::nullopt), t); // deadlineAt alone
        QVERIFY(!watch.deadline());
        watch.lastRecheckAt = t.addSecs(290);
        QCOMPARE(watch.health(t.addSecs(300)), AiReplyHealth::working);
        watch.lastRecheckAt = t.addSecs(300);
        QCOMPARE(watch.health(t.addSecs(301)), AiReplyHealth::stalled);
    }

    void aChangeStartsTheTimelineAgain()
    {
        ManualClock clock;
        const QDateTime t = clock.now();
        AiReplyWatch watch(inProgress({step("a")}, 1'010'000, 1'000'000), t);
        // The limit is T + 130 s, so a stamp at 140 s makes the reply stalled right after it.
        watch.lastRecheckAt = t.addSecs(140);
        QCOMPARE(watch.health(t.addSecs(141)), AiReplyHealth::stalled);
        // The same state again moves nothing; a grown count does.
        QVERIFY(!watch.update(inProgress({step("a")}, 1'010'000, 1'000'000), t.addSecs(141)));
        QCOMPARE(watch.health(t.addSecs(141)), AiReplyHealth::stalled);
        // The count grows from 1 to 2, which moves the limit to T + 272 s. The stamp at 140 s now
        // lies before it and no longer makes the reply stalled.
        QVERIFY(watch.update(inProgress({step("a", 2)}, 1'010'000, 1'000'000), t.addSecs(142)));
        QCOMPARE(watch.changedAt(), t.addSecs(142));
        QCOMPARE(watch.health(t.addSecs(143)), AiReplyHealth::working);
    }

    void notInProgressIsAlwaysWorking()
    {
        ManualClock clock;
        const QDateTime t = clock.now();
        AiReply done = inProgress({step("a")}, 1'010'000, 1'000'000);
        done.inProgress = false;
        AiReplyWatch watch(done, t);
        QCOMPARE(watch.health(t), AiReplyHealth::working);
        // For a reply in progress this stamp and time would mean stalled; a finished one has
        // nothing left to wait for, so the timeline does not apply.
        watch.lastRecheckAt = t.addSecs(1000);
        QCOMPARE(watch.health(t.addSecs(100'000)), AiReplyHealth::working);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstAiReply)
#include "tst_ai_reply.moc"
