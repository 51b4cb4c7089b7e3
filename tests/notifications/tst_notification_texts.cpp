// The texts of a notification row: day headings, times, excerpts, action
// phrases and the avatar's letter and colour.
#include "app_localizations.h"
#include "screens/notifications/notification_texts.h"
#include "zel_l10n.h"
#include "zel_locale.h"

#include <QTest>

using namespace zel;

namespace {
// Checks the text functions of a notification row against tables of input and expected output:
// each "_data" slot fills the rows, and the slot of the same name runs once for each of them. The
// functions get the current time and the strings as arguments, so no clock or screen is needed.
// The only shared state is the default locale, set once before the tests, which fixes the form of
// dates and times.
const AppLocalizations &en()
{
    return ZelL10n::of(ZelLocale::fromName(QStringLiteral("en")));
}

// Builds a local time. The seconds come last and default to 0, so only the rows that test a limit
// to the second need to give them.
QDateTime at(int y, int m, int d, int h, int min, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}
} // namespace

class TstNotificationTexts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The expected clock times, such as "3:07 PM", depend on this locale.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void dayLabel_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("label");
        // One minute after midnight separates calendar days from elapsed time: 23:59 is two
        // minutes ago and still "Yesterday".
        const QDateTime now = at(2026, 3, 10, 0, 1);
        QTest::newRow("yesterday 23:59 seen at 00:01")
            << at(2026, 3, 9, 23, 59) << now << "Yesterday";
        QTest::newRow("earlier today") << at(2026, 3, 10, 0, 0) << now << "Today";
        // A date after now, for instance from a server clock that runs ahead, falls under "Today"
        // instead of getting a heading of its own.
        QTest::newRow("a future date") << at(2026, 3, 12, 9, 0) << now << "Today";
        // Little more than 24 hours ago, but two calendar days back, so it gets a date. The year
        // is left out while it is the current one.
        QTest::newRow("two days ago") << at(2026, 3, 8, 23, 59) << now << "March 8";
        QTest::newRow("another year") << at(2025, 12, 31, 12, 0) << now << "December 31, 2025";
    }

    void dayLabel()
    {
        QFETCH(QDateTime, time);
        QFETCH(QDateTime, now);
        QFETCH(QString, label);
        QCOMPARE(notificationDayLabel(time, now, en()), label);
    }

    void time_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        // All rows are measured against 16:07:00, set in time(). This one is 30 seconds old, below
        // the first full minute.
        QTest::newRow("seconds ago") << at(2026, 3, 10, 16, 6, 30) << "Just now";
        QTest::newRow("one minute") << at(2026, 3, 10, 16, 6, 0) << "1m ago";
        // 59 minutes and 59 seconds are rounded down to 59. One second more, in the next row,
        // changes to the clock time.
        QTest::newRow("59 min 59 s") << at(2026, 3, 10, 15, 7, 1) << "59m ago";
        QTest::newRow("60 min shows the clock, plain blank") << at(2026, 3, 10, 15, 7) << "3:07 PM";
        // A negative age must not come out as "Just now" or as a negative count of minutes.
        QTest::newRow("in the future shows the clock") << at(2026, 3, 10, 18, 30) << "6:30 PM";
    }

    void time()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, text);
        const QDateTime now = at(2026, 3, 10, 16, 7);
        const QString shown = notificationTime(time, now, en());
        QCOMPARE(shown, text);
        // U+202F is the narrow no-break space that some locale data puts before AM and PM. The
        // text must have a plain blank there instead.
        QVERIFY(!shown.contains(QChar(0x202F)));
    }

    void excerpt_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("excerpt");
        QTest::newRow("empty") << ""
                               << "";
        // A tag without its closing bracket is dropped together with the blank before it, so a
        // description cut off inside a tag shows no remains.
        QTest::newRow("unfinished tag at the end") << "Hello [b"
                                                   << "Hello";
        QTest::newRow("unfinished closing tag") << "Hello [/i"
                                                << "Hello";
        // "&amp;lt;3" becomes "&lt;3" and then "<3". In the opposite order the text would stop at
        // "&lt;3".
        QTest::newRow("amp decoded before lt") << "Tom &amp;lt;3"
                                               << "Tom <3";
        QTest::newRow("quotes") << "&quot;a&quot; &#39;b&#39;"
                                << "\"a\" 'b'";
        // Tags go, each run of blanks and line breaks becomes one blank, and both ends are
        // trimmed.
        QTest::newRow("markup and white space") << "  [b]Bold[/b]\n\n  text  "
                                                << "Bold text";
    }

    void excerpt()
    {
        QFETCH(QString, description);
        QFETCH(QString, excerpt);
        QCOMPARE(notificationExcerpt(description), excerpt);
    }

    // The phrase depends on the type and the chat type together: "newAccess" gives three different
    // phrases for "p2p", "group" and no chat type.
    void action_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("chatType");
        QTest::addColumn<QString>("phrase");
        QTest::newRow("1") << "comment"
                           << "p2p"
                           << "wrote to you";
        QTest::newRow("2") << "comment"
                           << "group"
                           << "wrote in";
        QTest::newRow("3 event") << "newEvent"
                                 << "p2p"
                                 << "started a chat with you";
        QTest::newRow("3 access") << "newAccess"
                                  << "p2p"
                                  << "started a chat with you";
        QTest::newRow("4") << "newAccess"
                           << "group"
                           << "added you to the chat";
        QTest::newRow("5") << "newEvent"
                           << ""
                           << "invited you to the event";
        QTest::newRow("6") << "newActor"
                           << ""
                           << "invited you to the actor";
        QTest::newRow("7") << "newAccess"
                           << ""
                           << "gave you access to";
        QTest::newRow("8") << "newMeeting"
                           << "group"
                           << "joined the meeting";
        QTest::newRow("9") << "accessChangedOnOwnedActor"
                           << ""
                           << "changed access to your actor";
        QTest::newRow("10") << "comment"
                            << ""
                            << "commented on";
        QTest::newRow("11") << "reject"
                            << ""
                            << "rejected";
        QTest::newRow("12") << "sign"
                            << ""
                            << "signed";
        QTest::newRow("13") << "ds"
                            << ""
                            << "e-signed";
        QTest::newRow("14") << "done"
                            << ""
                            << "executed";
        QTest::newRow("15") << "rating"
                            << ""
                            << "rated";
        QTest::newRow("16") << "freeze"
                            << ""
                            << "froze";
        // No other row has this type, and it gets the general phrase "updated". The chat type
        // "p2p" does not change that.
        QTest::newRow("17") << "mention"
                            << "p2p"
                            << "updated";
    }

    void action()
    {
        QFETCH(QString, type);
        QFETCH(QString, chatType);
        QFETCH(QString, phrase);
        // Only the two fields that choose the phrase are set; the rest of the entry keeps its
        // defaults.
        ZelNotificationEntry e;
        e.type = type;
        e.chatType = chatType;
        QCOMPARE(notificationAction(e, en()), phrase);
    }

    void showsTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("chatType");
        QTest::addColumn<bool>("shows");
        QTest::newRow("event") << "Budget"
                               << "" << true;
        QTest::newRow("group chat") << "Team"
                                    << "group" << true;
        // The title is there but stays hidden, as the chat type decides. The last row shows the
        // other reason for hiding: an empty title.
        QTest::newRow("one-to-one chat") << "Bruno"
                                         << "p2p" << false;
        QTest::newRow("no title") << ""
                                  << "" << false;
    }

    void showsTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, chatType);
        QFETCH(bool, shows);
        ZelNotificationEntry e;
        e.title = title;
        e.chatType = chatType;
        QCOMPARE(notificationShowsTitle(e), shows);
    }

    void avatar_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<uint>("color");
        // The sum of the UTF-16 units modulo 10 picks the colour.
        QTest::newRow("Someone (726)") << "Someone"
                                       << "S" << 0xFFF38744u;
        // The letter skips the leading blanks and is made upper case, but the colour sum counts
        // the blanks: 64 for the first two of 1184 in all, so the remainder is 4.
        QTest::newRow("lower case after blanks (1184)") << "  bruno costa"
                                                        << "B" << 0xFF66C61Cu;
        // Three blanks sum to 96, remainder 6, the same as "Someone" with 726, hence the same
        // colour. Without a word the letter is "?".
        QTest::newRow("no word (96)") << "   "
                                      << "?" << 0xFFF38744u;
        QTest::newRow("A (65)") << "A"
                                << "A" << 0xFFFAC515u;
        QTest::newRow("Zoe (302)") << "Zoe"
                                   << "Z" << 0xFF36BFFAu;
    }

    void avatar()
    {
        QFETCH(QString, name);
        QFETCH(QString, letter);
        QFETCH(uint, color);
        QCOMPARE(notificationAvatarLetter(name), letter);
        // rgba() includes the alpha byte, so the leading FF of the expected value also checks that
        // the colour is opaque.
        QCOMPARE(notificationAvatarColor(name).rgba(), color);
    }
};

QTEST_GUILESS_MAIN(TstNotificationTexts)
#include "tst_notification_texts.moc"
