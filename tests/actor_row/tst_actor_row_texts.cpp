// The texts of the actor list row: its time column (across daylight-saving
// changes), its counters, the period line, its subtitle and its screen-reader
// label. Runs with TZ=Europe/Berlin (summer time from 29 March and until
// 25 October 2026).

#include "actor_row_test_data.h"
#include "actor_row_texts.h"
#include "app_localizations.h"
#include "event_info_panel.h"
#include "utils/clock.h"
#include "zel_counter.h"
#include "zel_l10n.h"

#include <QApplication>
#include <QTest>

using namespace zel;
using namespace zeltest::rows;

// Builds actors from JSON or takes fixed times, asks ActorRowTexts and EventInfoPanel for their
// texts and compares each result with a written-out string. QtTest pairs a slot with the _data
// slot of the same name and runs it once for each row. initTestCase runs before them all: it sets
// the default locale, proves the time zone and sets m_clock, which the period-line tests share.
// The present moment is handed in, as kNow, as a column or through that clock, instead of being
// read from the system.
class TstActorRowTexts : public QObject
{
    Q_OBJECT
    ManualClock m_clock;

    // Hands over whichever localizations are current and chooses no language itself. Expected
    // words such as "viewed" or "(Untitled)" hold only while those are the English ones.
    const AppLocalizations &en() { return ZelL10n::current(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Month and weekday names and digits are expected in American English, so the default
        // locale is set before a row is formatted, whatever the machine uses.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        // The daylight-saving rows below mean nothing in another zone.
        QCOMPARE(QDateTime(QDate(2026, 3, 28), QTime(12, 0)).offsetFromUtc(), 3600);
        // One hour ahead of UTC on the 28th and two on the 30th: only a zone that changes between
        // those days passes both checks. A failure here makes QtTest skip the remaining tests
        // instead of reporting misleading rows.
        QCOMPARE(QDateTime(QDate(2026, 3, 30), QTime(12, 0)).offsetFromUtc(), 7200);
        // dateLine takes the current year from this clock, so 2026 counts as this year in its
        // rows.
        m_clock.setWallTime(kNow);
    }

    // Days are calendar days: a 23-hour day is still one day.
    void timeColumn_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("expected");
        // Builds local times, so the offset of each one follows the zone checked in initTestCase.
        const auto at = [](int y, int mo, int d, int h, int mi) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi));
        };
        QTest::newRow("earlier today") << at(2026, 3, 10, 9, 5) << kNow << "09:05";
        QTest::newRow("later today") << at(2026, 3, 10, 20, 15) << kNow << "20:15";
        // The last minute of the day before already gets a weekday: the date decides, not the
        // hours that have passed.
        QTest::newRow("yesterday 23:59") << at(2026, 3, 9, 23, 59) << kNow << "Mon";
        QTest::newRow("six days ago") << at(2026, 3, 4, 8, 0) << kNow << "Wed";
        // Weekday names stop at six days back. Seven days back would be "Tue" again, the same name
        // as today's, so the date is written.
        QTest::newRow("seven days ago") << at(2026, 3, 3, 8, 0) << kNow << "Mar 3";
        // A weekday name stands for a past day only; a later day of the same year gets its date.
        QTest::newRow("after today") << at(2026, 6, 1, 8, 0) << kNow << "Jun 1";
        // Outside the year of now the year is written too, here in the all-number form.
        QTest::newRow("another year") << at(2025, 12, 31, 8, 0) << kNow << "12/31/2025";
        // Only 21 hours lie between the two times, yet the date differs by one, so the answer is
        // the weekday.
        QTest::newRow("over the spring change: one day")
            << at(2026, 3, 29, 12, 0) << at(2026, 3, 30, 9, 0) << "Sun";
        // The clocks went forward in between, so 6 days and 22 hours have passed. Counting whole
        // 24-hour days would give six and the text "Mon"; the calendar gives seven and so the
        // date.
        QTest::newRow("over the spring change: seven days")
            << at(2026, 3, 23, 10, 0) << at(2026, 3, 30, 9, 0) << "Mar 23";
        // Both times lie on the 29th but on either side of the change, with different offsets from
        // UTC. It is still today, so the time is shown.
        QTest::newRow("the night of the spring change")
            << at(2026, 3, 29, 0, 30) << at(2026, 3, 29, 23, 30) << "00:30";
        // Here 24 hours and 40 minutes have passed, because the 25th has 25 hours; by the calendar
        // it is one day.
        QTest::newRow("over the autumn change: one day")
            << at(2026, 10, 25, 0, 30) << at(2026, 10, 26, 0, 10) << "Sun";
        // Little more than five times 24 hours have passed, but the dates are six apart, which is
        // the last distance that still gets a weekday.
        QTest::newRow("over the autumn change: six days")
            << at(2026, 10, 20, 23, 30) << at(2026, 10, 26, 0, 10) << "Tue";
    }
    void timeColumn()
    {
        QFETCH(QDateTime, time);
        QFETCH(QDateTime, now);
        QFETCH(QString, expected);
        QCOMPARE(ActorRowTexts::timeText(time, now), expected);
    }

    // The counters and the times of a row write their digits the same way:
    // the language's own (Arabic-Indic in Arabic, Latin in English).
    void countersUseTheDigitsOfTheTimes_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << QStringLiteral("en_US");
        QTest::newRow("ar") << QStringLiteral("ar_EG");
        QTest::newRow("fa") << QStringLiteral("fa_IR");
    }
    void countersUseTheDigitsOfTheTimes()
    {
        QFETCH(QString, locale);
        // A default-constructed QLocale is the default of this moment, so it has to be taken
        // before the next line replaces it.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        // The comparison macros return from the function when they fail. The guard puts the old
        // locale back on that path too, so the later tests keep their English texts.
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        const QDateTime now(QDate(2026, 12, 16), QTime(15, 42), Qt::LocalTime);
        // 15:42 less 10 hours 37 minutes is 05:05 on the same day, so timeText gives a time and
        // not a weekday.
        const QString time = ActorRowTexts::timeText(now.addSecs(-3600 * 10 - 60 * 37), now);
        // 05:05: every digit in the time is a zero or a five.
        const QString five = ZelCounter::textFor(5);
        const QString zero = ZelCounter::textFor(0);
        // One UTF-16 unit: the counter adds no padding or direction mark to a single digit, which
        // lets it be searched for inside the time.
        QCOMPARE(five.size(), 1);
        QVERIFY2(time.contains(five) && time.contains(zero),
                 qPrintable(time + QLatin1String(" / ") + five + zero));
        // Counts above 99 are written as 99 and a plus sign, with the 99 in the language's own
        // digits.
        QCOMPARE(ZelCounter::textFor(120), ZelCounter::textFor(99) + QLatin1Char('+'));
        if (locale.startsWith(QLatin1String("en")))
            QCOMPARE(five, QStringLiteral("5"));
        else
            QVERIFY(five != QLatin1String("5"));
    }

    // The first date always carries weekday and month. The end repeats its date only when it falls
    // on another day, and the year appears when it is not the clock's.
    void dateLine_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("expected");
        const QDate day(2026, 3, 10);
        QTest::newRow("one day") << QDateTime(day, QTime(9, 0)) << QDateTime(day, QTime(10, 30))
                                 << "Tue, Mar 10 · 09:00 – 10:30";
        QTest::newRow("into the next day")
            << QDateTime(day, QTime(9, 0)) << QDateTime(day.addDays(1), QTime(10, 30))
            << "Tue, Mar 10 · 09:00 – Mar 11, 10:30";
        // An end that equals the start adds nothing, so neither the dash nor a second time is
        // written.
        QTest::newRow("end equal to the start")
            << QDateTime(day, QTime(9, 0)) << QDateTime(day, QTime(9, 0)) << "Tue, Mar 10 · 09:00";
        QTest::newRow("another year")
            << QDateTime(QDate(2025, 3, 11), QTime(9, 0))
            << QDateTime(QDate(2025, 3, 11), QTime(10, 0)) << "Tue, Mar 11, 2025 · 09:00 – 10:00";
    }
    void dateLine()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QString, expected);
        const auto actor = actorOf({{"startDate", secs(start)}, {"endDate", secs(end)}});
        QCOMPARE(EventInfoPanel::dateLine(*actor, m_clock), expected);
    }
    // Without a start and an end the line falls back to the creation time, in a form of its own
    // with the day first and no weekday. With no time at all it is empty.
    void dateLineWithoutDates()
    {
        QVERIFY(EventInfoPanel::dateLine(*actorOf({}), m_clock).isEmpty());
        const auto created =
            actorOf({{"createdAt", secs(QDateTime(QDate(2026, 2, 3), QTime(7, 45)))}});
        QCOMPARE(EventInfoPanel::dateLine(*created, m_clock), QStringLiteral("03 Feb, 07:45"));
    }

    // A subtitle comes in two parts, so that a row can show the author apart from the text. Events
    // use their description, chats their last reaction; the prefix is filled for group chats only.
    void subtitle_data()
    {
        QTest::addColumn<Json>("json");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("text");
        // Markup tags go, and line breaks and runs of spaces become a single space.
        QTest::newRow("event: its description as one line")
            << Json{{"description", "Agenda:\n[b]budget[/b]   review"}} << ""
            << "Agenda: budget review";
        QTest::newRow("event without a description") << Json{{"description", ""}} << ""
                                                     << "";
        QTest::newRow("group chat: the last author first")
            << Json{{"data", {{"chatType", "group"}}}, {"lastReaction", comment("Hi  there", 5)}}
            << "Ann"
            << "Hi there";
        // A view has no text of its own, so a word for the action takes its place.
        QTest::newRow("group chat: a view") << Json{{"data", {{"chatType", "group"}}},
                                                    {"lastReaction", comment("", 5, "Bo", "view")}}
                                            << "Bo"
                                            << "viewed";
        QTest::newRow("one-to-one chat: no author")
            << Json{{"data", {{"chatType", "p2p"}}}, {"lastReaction", comment("Hello", 5)}} << ""
            << "Hello";
        QTest::newRow("one-to-one chat: signed")
            << Json{{"data", {{"chatType", "p2p"}}}, {"lastReaction", comment("", 5, "A", "sign")}}
            << ""
            << "signed";
        QTest::newRow("chat without messages") << Json{{"data", {{"chatType", "p2p"}}}} << ""
                                               << "";
    }
    void subtitle()
    {
        QFETCH(Json, json);
        QFETCH(QString, prefix);
        QFETCH(QString, text);
        const auto s = ActorRowTexts::subtitle(*actorOf(json), en());
        QCOMPARE(s.prefix, prefix);
        QCOMPARE(s.text, text);
    }
    void longDescriptionsAreCut()
    {
        // 5000 characters go in and 203 come out: the first 200 and three dots.
        const auto actor = actorOf({{"description", QString(5000, 'x').toStdString()}});
        const QString text = ActorRowTexts::subtitle(*actor, en()).text;
        QCOMPARE(text, QString(200, 'x') + QStringLiteral("..."));
    }

    void semanticsLabel_data()
    {
        QTest::addColumn<Json>("json");
        QTest::addColumn<QString>("label");
        const qint64 morning = secs(QDateTime(QDate(2026, 3, 10), QTime(9, 5)));
        // Shows the order of the parts. Without a chatType the last reaction gives the time,
        // 09:05, while the text still comes from the description. A snooze of 0 in the settings
        // reads as muted here.
        QTest::newRow("everything")
            << Json{{"title", "Kickoff"},
                    {"starred", true},
                    {"unreadReactions", 3},
                    {"lastReaction", comment("See [i]you[/i]", morning)},
                    {"notificationSettings", {{"snooze", 0}, {"createdAt", 1}}},
                    {"data", {{"isActiveMeeting", true}}},
                    {"access", access(3)},
                    {"description", "Budget"}}
            << "Kickoff, starred, 3 unread, today 09:05, muted, meeting in progress, "
               "2 participants, Budget";
        QTest::newRow("untitled, nothing else") << Json::object() << "(Untitled)";
        // Participants are counted as the access entries less one, so a single entry gives none
        // and the part is left out. The same subtraction turns three entries into the "2
        // participants" above. The word "today" is not put before a weekday.
        QTest::newRow("one unread, yesterday, one participant, one access entry")
            << Json{{"title", "Plan"},
                    {"unreadReactions", 1},
                    {"createdAt", secs(QDateTime(QDate(2026, 3, 9), QTime(10, 0)))},
                    {"access", access(1)}}
            << "Plan, 1 unread, Mon";
        QTest::newRow("two entries: one participant")
            << Json{{"title", "Plan"}, {"access", access(2)}} << "Plan, 1 participant";
        // A last reaction takes precedence over createdAt even when its time is 0, and a time of 0
        // is not written. The label therefore has no time, rather than the one from createdAt. In
        // a group the author and the text are joined by a colon.
        QTest::newRow("a last reaction at 0 hides the creation time")
            << Json{{"title", "G"},
                    {"createdAt", 100},
                    {"data", {{"chatType", "group"}}},
                    {"lastReaction", comment("Hi", 0)}}
            << "G, Ann: Hi";
    }
    void semanticsLabel()
    {
        QFETCH(Json, json);
        QFETCH(QString, label);
        QCOMPARE(ActorRowTexts::semanticsLabel(*actorOf(json), en(), kNow), label);
    }
};

// The test class is declared in this source file and not in a header, so its moc output has to be
// included below it.
QTEST_MAIN(TstActorRowTexts)
#include "tst_actor_row_texts.moc"
