// The composer's mentions offscreen with real keys and clicks: the stored
// form both ways (a name cannot break out of its tag), typed mentions in text
// order, editing around and inside a mention, the suggestion card by mouse
// and keyboard and its size.

#include "composer_test_fixture.h"
#include "fake_analytics_client.h"

#include "core/analytics/zel_analytics.h"
#include "mention_suggestion_card.h"
#include "send_field.h"
#include "tag_field.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>

using namespace zel;
using namespace zeltest::composer;

// Drives a real composer with keys and clicks and compares three views of the same text: what the
// editor shows, the mentions its controller holds with their start and length, and the tagged form
// that serializedText gives and a send emits. Stored text becomes mentions through
// MentionText::load, while typed ones come from picking a user in the card that opens for a query
// after "@". The slots ending in _data supply the rows for the slot of the same name. Each run
// builds its own Composer, so the tests share only the analytics client set up at the start.
class TstComposerMentions : public QObject
{
    Q_OBJECT
    QStringList m_log;

private Q_SLOTS:
    // The composer reports its controls to an analytics client of the test's own.
    void initTestCase()
    {
        // The fake client goes in before initPosthog runs, so the set-up finds it in place;
        // waitFor holds the first test back until that has finished.
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_log));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
    }

    // Stored text -> the composer's text and mentions -> sent again.
    void storedForm_data()
    {
        // "stored" is the input and "shown" the editor's plain text; "ids" and "names" run in
        // parallel, one entry per mention, and "resent" is what an untouched send must give.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("resent");
        // Id 9 comes before 7 because the order follows the position in the text, not the id.
        QTest::newRow("two mentions in text order")
            << "Hi [user=9]Bruno[/user] and [user=7]Ann[/user]!"
            << "Hi @Bruno and @Ann!" << QList<qint64>{9, 7} << QStringList{"Bruno", "Ann"}
            << "Hi [user=9]Bruno[/user] and [user=7]Ann[/user]!";
        // Only the id and the name survive a load, so the sent tag is rebuilt from these two and
        // the role is gone.
        QTest::newRow("an extra attribute is dropped")
            << "[user=7 role=\"x\"]Ann[/user] ok"
            << "@Ann ok" << QList<qint64>{7} << QStringList{"Ann"} << "[user=7]Ann[/user] ok";
        // The name shown is the tag's own text, so a mention of somebody who is no longer listed
        // still reads and sends properly.
        QTest::newRow("a user not in the access list")
            << "[user=42]Zoe Quinn[/user]"
            << "@Zoe Quinn" << QList<qint64>{42} << QStringList{"Zoe Quinn"}
            << "[user=42]Zoe Quinn[/user]";
        // The number has more than the 19 digits a qint64 can hold. The mention is kept with -1 as
        // its id rather than turned into plain text, and goes out again with that -1.
        QTest::newRow("an id too long to read")
            << "[user=99999999999999999999999]Max[/user]"
            << "@Max" << QList<qint64>{-1} << QStringList{"Max"} << "[user=-1]Max[/user]";
        // The brackets disappear only on the way out: the editor shows "@Ann]x[" and the user's
        // name keeps them, while the stored form has "Annx".
        QTest::newRow("brackets in a name are dropped")
            << "[user=42]Ann]x[[/user]"
            << "@Ann]x[" << QList<qint64>{42} << QStringList{"Ann]x["} << "[user=42]Annx[/user]";
        // The mention spans both lines of the shown text but its name is only the first line.
        // Sending replaces the whole span by the tag, so "Lee" is not left behind as loose text.
        QTest::newRow("a mention over lines")
            << "[user=7]Ann\nLee[/user]"
            << "@Ann\nLee" << QList<qint64>{7} << QStringList{"Ann"} << "[user=7]Ann[/user]";
        // The character stands ahead of a real mention here, so mixing up the two would put the
        // tag in the wrong place.
        QTest::newRow("a typed double dagger stays")
            << QStringLiteral("a ‡ b [user=9]Bruno[/user]") << QStringLiteral("a ‡ b @Bruno")
            << QList<qint64>{9} << QStringList{"Bruno"}
            << QStringLiteral("a ‡ b [user=9]Bruno[/user]");
        // Other tags are no concern of the loader: they stay in the text as typed, and both lists
        // are empty.
        QTest::newRow("no mention")
            << "plain [b]text[/b]"
            << "plain [b]text[/b]" << QList<qint64>{} << QStringList{} << "plain [b]text[/b]";
    }
    void storedForm()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QList<qint64>, ids);
        QFETCH(QStringList, names);
        QFETCH(QString, resent);
        const MentionText loaded = MentionText::load(stored, kAccess);
        QCOMPARE(loaded.text, shown);
        QList<qint64> gotIds;
        QStringList gotNames;
        for (const Mention &m : loaded.mentions) {
            gotIds << m.user.userId;
            gotNames << m.user.name;
            // Start and length count characters of the shown text, with the "@" included: in "Hi
            // @Bruno" the mention has start 3 and length 6.
            QCOMPARE(loaded.text.mid(m.start, m.length), m.label);
        }
        QCOMPARE(gotIds, ids);
        QCOMPARE(gotNames, names);

        // Through the composer: an edit loads it, an unchanged send stores it.
        Composer c;
        QVERIFY(c.show());
        QSignalSpy sent(c.field, &SendField::sendRequested);
        c.field->setInitialText(stored);
        QCOMPARE(c.text()->toPlainText(), shown);
        QCOMPARE(c.text()->controller()->mentions().size(), ids.size());
        // Return without a modifier sends; with Shift it breaks the line, which the row with "\n"
        // in editsAroundMentions relies on.
        QTest::keyClick(c.text(), Qt::Key_Return);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0][0].value<SendFieldMessage>().text, resent);
        QVERIFY(c.text()->toPlainText().isEmpty());
    }

    void nameWithBracketsCannotBreakOut()
    {
        AccessUser nasty = member(5, QStringLiteral("Ann[/user][url=https://x.test]y[/url]"));
        // Dropping every "[" and "]" from the name is enough to disarm it: "[/user]" becomes
        // "/user", which closes nothing, and the url tag becomes plain letters. The only brackets
        // left are those of the mention's own tag.
        QCOMPARE(MentionText::storageForm(nasty),
                 QStringLiteral("[user=5]Ann/userurl=https://x.testy/url[/user]"));
        // The stored form reads back as one mention and nothing else.
        const MentionText back = MentionText::load(MentionText::storageForm(nasty), {});
        QCOMPARE(back.mentions.size(), 1);
        QCOMPARE(back.text, QStringLiteral("@Ann/userurl=https://x.testy/url"));
    }

    void typedMentionsSerialiseInTextOrder()
    {
        Composer c;
        QVERIFY(c.show());
        QSignalSpy sent(c.field, &SendField::sendRequested);
        // The query is "br", the part after "@"; choosing replaces "@br" as a whole and adds a
        // blank so that typing can go on.
        c.type(QStringLiteral("Hi @br"));
        QVERIFY(c.choose(QStringLiteral("Bruno")));
        QCOMPARE(c.text()->toPlainText(), QStringLiteral("Hi @Bruno "));
        // Three characters of "Hi ", six of "@Bruno" and the added blank put the caret at 10.
        QCOMPARE(c.text()->textCursor().position(), 10);
        QVERIFY(!c.text()->suggestionCard());
        c.type(QStringLiteral("and @"));
        QVERIFY(c.choose(QStringLiteral("Ann")));
        c.type(QStringLiteral("‡ see"));
        // A "@" typed right before a mention leaves it whole.
        QTextCursor at = c.text()->textCursor();
        // Position 3 is the edge between the blank and "@Bruno". A letter there is outside the
        // mention, so both mentions survive and move by one: 3 to 4 and 14 to 15.
        at.setPosition(3);
        c.text()->setTextCursor(at);
        c.type(QStringLiteral("x"));
        QCOMPARE(c.text()->controller()->mentions().size(), 2);
        // Reading the serialized text sends nothing and leaves the composer as it is, so the click
        // below must emit the very same string.
        QCOMPARE(c.field->serializedText(),
                 QStringLiteral("Hi x[user=9]Bruno[/user] and [user=7]Ann[/user] ‡ see"));
        QTest::mouseClick(c.field->sendButton(), Qt::LeftButton);
        QCOMPARE(sent.size(), 1);
        const auto message = sent[0][0].value<SendFieldMessage>();
        QCOMPARE(message.text,
                 QStringLiteral("Hi x[user=9]Bruno[/user] and [user=7]Ann[/user] ‡ see"));
        QCOMPARE(namesOf(message.mentions), (QStringList{"Bruno", "Ann"}));
        // Mentions left over after a send would point into text that no longer exists.
        QVERIFY(c.text()->controller()->mentions().isEmpty());
    }

    void editingAMention()
    {
        Composer c;
        QVERIFY(c.show());
        // "an" also matches DANA, so the user is picked by name and not by being the only match.
        c.type(QStringLiteral("@an"));
        QVERIFY(c.choose(QStringLiteral("Ann")));
        c.type(QStringLiteral("hello"));
        QCOMPARE(c.text()->toPlainText(), QStringLiteral("@Ann hello"));
        // A letter typed inside the mention makes it plain text.
        QTextCursor inside = c.text()->textCursor();
        // Position 2 lies between "A" and the first "n", which is why the result is "@Aznn".
        inside.setPosition(2);
        c.text()->setTextCursor(inside);
        c.type(QStringLiteral("z"));
        QVERIFY(c.text()->controller()->mentions().isEmpty());
        // With the mention gone, nothing ties the text to user 7 any more and it is stored without
        // a tag.
        QCOMPARE(c.field->serializedText(), QStringLiteral("@Aznn hello"));

        // Backspace at a mention's end removes all of it.
        c.field->clear();
        c.type(QStringLiteral("@bru"));
        QVERIFY(c.choose(QStringLiteral("Bruno")));
        // The blank added by the choice lies outside the mention, so the first Backspace takes one
        // character and the second takes all six of "@Bruno".
        QTest::keyClick(c.text(), Qt::Key_Backspace); // the blank
        QCOMPARE(c.text()->controller()->mentions().size(), 1);
        QTest::keyClick(c.text(), Qt::Key_Backspace);
        QCOMPARE(c.text()->toPlainText(), QString());
        QVERIFY(c.text()->controller()->mentions().isEmpty());
    }

    // Edits around mentions: what stays a mention and where it moves.
    void editsAroundMentions_data()
    {
        // "from" and "to" are the selection, with equal values for a bare caret; an empty "insert"
        // stands for the Delete key, and "starts" lists the mentions that must remain.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("starts");
        // The composer holds "@Bruno and @Ann" with mentions at 0 and 11.
        QTest::newRow("@ typed before the first") << 0 << 0 << "@"
                                                  << "@@Bruno and @Ann" << QList<int>{1, 12};
        // Position 6 is the end of the first mention. Text typed there must not be taken into it,
        // so its length stays 6 and only the second one moves.
        QTest::newRow("typed right after the first") << 6 << 6 << "!"
                                                     << "@Bruno! and @Ann" << QList<int>{0, 12};
        // Characters 2 to 3 are the "r". One changed letter ends the first mention, and the second
        // slides from 11 to 10.
        QTest::newRow("a letter removed inside the first") << 2 << 3 << ""
                                                           << "@Buno and @Ann" << QList<int>{10};
        // The selection begins inside one mention and ends inside the other, so "@Br" and "nn"
        // remain as plain text.
        QTest::newRow("text pasted over both") << 3 << 13 << "xyz"
                                               << "@Brxyznn" << QList<int>{};
        // The selection touches both mentions without entering either, so both stay. Five
        // characters give way to four, hence 11 becomes 10.
        QTest::newRow("the words between replaced") << 6 << 11 << " or "
                                                    << "@Bruno or @Ann" << QList<int>{0, 10};
        QTest::newRow("a line break before the second") << 11 << 11 << "\n"
                                                        << "@Bruno and \n@Ann" << QList<int>{0, 12};
    }
    void editsAroundMentions()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, insert);
        QFETCH(QString, text);
        QFETCH(QList<int>, starts);
        Composer c;
        QVERIFY(c.show());
        c.field->setInitialText(QStringLiteral("[user=9]Bruno[/user] and [user=7]Ann[/user]"));
        QCOMPARE(c.text()->toPlainText(), QStringLiteral("@Bruno and @Ann"));
        QTextCursor cursor = c.text()->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        c.text()->setTextCursor(cursor);
        // A plain Return would send the message instead of breaking the line, and an empty string
        // types nothing, so both cases need a key of their own.
        if (insert == QLatin1String("\n"))
            QTest::keyClick(c.text(), Qt::Key_Return, Qt::ShiftModifier);
        else if (insert.isEmpty())
            QTest::keyClick(c.text(), Qt::Key_Delete);
        else
            c.type(insert);
        QCOMPARE(c.text()->toPlainText(), text);
        QList<int> got;
        for (const Mention &m : c.text()->controller()->mentions()) {
            got << m.start;
            // Checks the length as well as the start: a mention that had swallowed the "!" typed
            // after it would fail here.
            QCOMPARE(text.mid(m.start, m.length), m.label);
        }
        QCOMPARE(got, starts);
    }

    void suggestions_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("@ alone shows every member") << "@" << QStringList{"Ann", "Bruno", "DANA"};
        // The query may match anywhere in a name, which is how "an" finds DANA.
        QTest::newRow("any letter case") << "@AN" << QStringList{"Ann", "DANA"};
        QTest::newRow("lower case") << "@an" << QStringList{"Ann", "DANA"};
        QTest::newRow("no match hides the card") << "@zz" << QStringList{};
        // An "@" opens a query at the start of the text or after a blank, so mail addresses do not
        // bring up the card.
        QTest::newRow("an @ inside a word is no query") << "mail@an" << QStringList{};
        QTest::newRow("a blank ends the query") << "@an " << QStringList{};
        QTest::newRow("after a blank") << "hi @b" << QStringList{"Bruno"};
    }
    void suggestions()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        Composer c;
        QVERIFY(c.show());
        c.type(typed);
        QCOMPARE(namesOf(c.text()->matches()), shown);
        auto *card = c.text()->suggestionCard();
        // The card must exist exactly when there is something to show; an empty one is not
        // allowed.
        QCOMPARE(card != nullptr, !shown.isEmpty());
        if (!card)
            return;
        QCOMPARE(namesOf(card->users()), shown);
        QCOMPARE(card->rows().size(), shown.size());
        // Above the field, as wide as it.
        const QPoint fieldTop = c.text()->mapTo(c.window.root.get(), QPoint(0, 0));
        // QRect::bottom() is the last row inside the rectangle, so one more is the row where the
        // field has to begin.
        QCOMPARE(card->geometry().bottom() + 1, fieldTop.y());
        QCOMPARE(card->geometry().left(), fieldTop.x());
        QCOMPARE(card->width(), c.text()->width());
        // The scroll range settles only once the layout has run, so this is polled instead of read
        // at once.
        QTRY_COMPARE(card->scrollArea()->verticalScrollBar()->maximum(), 0); // room for all
        // The caret leaving the query hides it.
        QTest::keyClick(c.text(), Qt::Key_Home);
        QVERIFY(!c.text()->suggestionCard());
    }

    void cardByKeyboard()
    {
        Composer c;
        QVERIFY(c.show());
        c.type(QStringLiteral("@"));
        auto *card = c.text()->suggestionCard();
        QVERIFY(card);
        // Three members match, so the rows are 0 to 2 and the first is marked from the start.
        QCOMPARE(card->highlighted(), 0);
        QTest::keyClick(c.text(), Qt::Key_Down);
        QTest::keyClick(c.text(), Qt::Key_Down);
        QCOMPARE(card->highlighted(), 2);
        QTest::keyClick(c.text(), Qt::Key_Down); // wraps around
        QCOMPARE(card->highlighted(), 0);
        QTest::keyClick(c.text(), Qt::Key_Up);
        QCOMPARE(card->highlighted(), 2);
        QTest::keyClick(c.text(), Qt::Key_Up);
        // The highlight has moved from 2 to 1, which is Bruno. While the card is open Tab picks
        // that row and the focus stays; the card pointer is not used after this, since a choice
        // closes the card.
        QTest::keyClick(c.text(), Qt::Key_Tab);
        QVERIFY(c.text()->hasFocus());
        QCOMPARE(c.text()->toPlainText(), QStringLiteral("@Bruno "));
        QCOMPARE(c.field->serializedText(), QStringLiteral("[user=9]Bruno[/user] "));
        // Escape closes the card and keeps the text.
        c.type(QStringLiteral("@d"));
        QVERIFY(c.text()->suggestionCard());
        QTest::keyClick(c.text(), Qt::Key_Escape);
        QVERIFY(!c.text()->suggestionCard());
        QCOMPARE(c.text()->toPlainText(), QStringLiteral("@Bruno @d"));
        // Without the card, Tab moves the focus on.
        QTest::keyClick(c.text(), Qt::Key_Tab);
        QVERIFY(!c.text()->hasFocus());
    }

    void cardIsAtMostFortyPercentOfTheWindow()
    {
        Composer c;
        QList<AccessUser> many;
        // Thirty rows are more than the card has room for, and the names end in 0 to 29, so the
        // query "29" below fits just one.
        for (int i = 0; i < 30; ++i)
            many << member(100 + i, QStringLiteral("Member %1").arg(i));
        c.field->setAccess(many);
        QVERIFY(c.show());
        c.type(QStringLiteral("@"));
        auto *card = c.text()->suggestionCard();
        QVERIFY(card);
        // The conversion to int cuts off the fraction, so the expected height is rounded down.
        QCOMPARE(card->height(), int(c.window.root->height() * 0.4));
        QTRY_VERIFY(card->scrollArea()->verticalScrollBar()->maximum() > 0);
        // Keys still go to the field while the card shows.
        c.type(QStringLiteral("29"));
        QCOMPARE(namesOf(c.text()->matches()), QStringList{"Member 29"});
    }
};

QTEST_MAIN(TstComposerMentions)
#include "tst_composer_mentions.moc"
