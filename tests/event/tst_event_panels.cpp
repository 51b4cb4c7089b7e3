// The event screen's panels as tables: the status pills and the wait notice,
// the participants summary, the reaction bar's buttons and in-flight state,
// and the read-aloud bar's figures.

#include "actor_meeting_icon.h"
#include "app_localizations.h"
#include "core/speech/description_speaker.h"
#include "event_info_panel.h"
#include "event_status_pills.h"
#include "fake_tts.h"
#include "kit_segmented_tabs.h"
#include "models/zel_actor.h"
#include "screens/event/event_participants_card.h"
#include "screens/event/event_reaction_bar.h"
#include "screens/event/event_tabs.h"
#include "screens/event/speech_bar.h"
#include "widgets/actor_row/actor_meeting_icon.h"
#include "widgets/actor_row/actor_unread_messages.h"
#include "zel_avatar.h"
#include "zel_localization_scope.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

using namespace zel;

namespace {
// Looked up with no widget as context. The expected texts in the tables below are English, so the
// tests rely on this lookup giving the English strings.
const AppLocalizations &en()
{
    return ZelL10nContext::l10n(nullptr);
}

// One access-list row. The saId is kept apart from the userId by adding 100: entry(2, true) is
// user 2 with saId 102, named "User 2", who may view and sign but not execute.
Json entry(qint64 userId, bool sign, bool execute = false)
{
    return Json{{"userId", userId},
                {"saId", userId + 100},
                {"name", "User " + std::to_string(userId)},
                {"privs", {{"view", true}, {"sign", sign}, {"execute", execute}}}};
}

// An actor seen by user 1 with the given access list, acts and own rights.
std::shared_ptr<ZelActor> actorOf(Json access, Json stats, Json privs, Json execution = Json())
{
    // The ids and title are fixed because the tests vary only the people, their acts and the
    // viewer's rights. The stats are keyed by user id as a string, then by act: {"2": {"sign": 1}}
    // means user 2 signed once.
    Json json{{"id", "e1"},       {"accId", "w1"},           {"title", "Kick-off"},
              {"access", access}, {"reactionsStats", stats}, {"privs", privs}};
    // The key is left out altogether when no execution is given, so those rows parse an actor
    // without any turn order instead of one with a null state.
    if (!execution.is_null())
        json["executionState"] = execution;
    return ZelActor::fromJson(json);
}

// The viewer's own rights, separate from the rights that the same person has in the access list. A
// row has to set both to describe one user consistently.
const Json kSigner{{"view", true}, {"sign", true}};
} // namespace

Q_DECLARE_METATYPE(QList<EventPill>)

class TstEventPanels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pills_data()
    {
        QTest::addColumn<std::shared_ptr<ZelActor>>("actor");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("states");
        QTest::addColumn<bool>("waiting");
        // Both signing rights sit in the access list, which gives the total of 2 in "Signed n/2"
        // for the first three rows.
        const Json two = Json::array({entry(1, true), entry(2, true)});
        // User 2 has signed and user 1 has not, so the count is 1 of 2 and the pill asks the
        // viewer to act.
        QTest::newRow("two signers, the other signed")
            << actorOf(two, {{"2", {{"sign", 1}}}}, kSigner) << QStringList{"Signed 1/2"}
            << QList<int>{int(KitEsignState::action)} << false;
        // The text is the same as in the row above, since one of two has signed either way. Only
        // the state differs, because this time the signature belongs to the viewer.
        QTest::newRow("I signed") << actorOf(two, {{"1", {{"sign", 1}}}}, kSigner)
                                  << QStringList{"Signed 1/2"}
                                  << QList<int>{int(KitEsignState::signed_)} << false;
        // The sign stage is active but canActNow lists only user 2. User 1 holds the right to sign
        // and still has to wait, which is the one row that expects the notice.
        QTest::newRow("not yet my turn")
            << actorOf(two, Json::object(), kSigner,
                       {{"enabled", true}, {"activeStage", "sign"}, {"canActNow", {"2"}}})
            << QStringList{"Signed 0/2"} << QList<int>{int(KitEsignState::waiting)} << true;
        // Two executors, one done and one rejecting. Done is counted against both of them, 1/2,
        // while the rejection shows a bare count, and the Done pill comes first.
        QTest::newRow("done and rejected")
            << actorOf(Json::array({entry(1, false, true), entry(2, false, true)}),
                       {{"1", {{"done", 1}}}, {"2", {{"reject", 1}}}},
                       Json{{"view", true}, {"execute", true}})
            << QStringList{"Done 1/2", "Rejected 1"}
            << QList<int>{int(KitEsignState::done), int(KitEsignState::rejected)} << false;
        QTest::newRow("no signers, no pills")
            << actorOf(Json::array({entry(1, false)}), Json::object(), Json{{"view", true}})
            << QStringList{} << QList<int>{} << false;
    }
    void pills()
    {
        // The same row is checked twice: first against the static functions, then against the
        // panel built from the same actor, so that the widget cannot drift from the logic.
        QFETCH(std::shared_ptr<ZelActor>, actor);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, states);
        QFETCH(bool, waiting);
        const QList<EventPill> got = EventStatusPills::pills(*actor, 1, en());
        QStringList gotTexts;
        QList<int> gotStates;
        // Text and state are split into two plain lists so that each can be compared with its own
        // column. States travel as int in the table.
        for (const EventPill &p : got) {
            gotTexts << p.text;
            gotStates << int(p.state);
        }
        QCOMPARE(gotTexts, texts);
        QCOMPARE(gotStates, states);
        QCOMPARE(EventStatusPills::waitingForOthers(*actor, 1), waiting);

        // The info panel shows the same chips and the notice only while waiting.
        EventInfoPanel panel(actor, 1, [] {});
        QCOMPARE(panel.pills()->chips().size(), texts.size());
        // This has to come before the text check: a failed comparison leaves the test, so the
        // notice is not dereferenced when it is null.
        QCOMPARE(panel.pills()->waitNotice() != nullptr, waiting);
        if (waiting)
            QCOMPARE(panel.pills()->waitNotice()->text(),
                     QStringLiteral("Wait for prior users to e-sign."));
    }

    // One actor goes through three steps with its execution state unchanged. The middle step shows
    // that this turn order does make user 1 wait, so the two negative results come from the
    // rejection and the freeze alone.
    void waitingNeverWhenFrozenOrRejected()
    {
        auto actor =
            actorOf(Json::array({entry(1, true), entry(2, true)}), {{"1", {{"reject", 1}}}},
                    kSigner, {{"enabled", true}, {"activeStage", "sign"}, {"canActNow", {"2"}}});
        QVERIFY(!EventStatusPills::waitingForOthers(*actor, 1));
        actor->reactionsStats.clear();
        QVERIFY(EventStatusPills::waitingForOthers(*actor, 1));
        actor->freeze = true;
        QVERIFY(!EventStatusPills::waitingForOthers(*actor, 1));
    }

    void summary_data()
    {
        QTest::addColumn<std::shared_ptr<ZelActor>>("actor");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("avatars");
        // User 2 has signed, which leaves user 1 as the one person counted as waiting.
        QTest::newRow("two, one waiting to sign")
            << actorOf(Json::array({entry(1, true), entry(2, true)}), {{"2", {{"sign", 1}}}},
                       kSigner)
            << QStringLiteral("2 people · 1 waiting to sign") << 2;
        QTest::newRow("one person")
            << actorOf(Json::array({entry(1, false)}), Json::object(), Json{{"view", true}})
            << QStringLiteral("1 person") << 1;
        // Nobody here has the sign right and no act is recorded, so the text has no waiting part.
        // Six people still give only four avatars.
        QTest::newRow("six, all signed, four avatars")
            << actorOf(Json::array({entry(1, false), entry(2, false), entry(3, false),
                                    entry(4, false), entry(5, false), entry(6, false)}),
                       Json::object(), Json{{"view", true}})
            << QStringLiteral("6 people") << 4;
    }
    void summary()
    {
        QFETCH(std::shared_ptr<ZelActor>, actor);
        QFETCH(QString, expected);
        QFETCH(int, avatars);
        QCOMPARE(EventParticipantsCard::summary(*actor, en()), expected);
        EventParticipantsCard card(actor, [] {});
        QCOMPARE(card.summaryLabel()->text(), expected);
        QCOMPARE(card.avatarCount(), avatars);
        // Each avatar sits in its ring, the next one 22 px further.
        const auto rings = card.findChildren<QWidget *>(QStringLiteral("eventParticipantAvatar"));
        QCOMPARE(rings.size(), avatars);
        for (int i = 0; i < rings.size(); ++i) {
            // Rings are 32 px wide but 22 px apart, so neighbours overlap by 10 px; the fourth
            // starts at x = 66.
            QCOMPARE(rings.at(i)->geometry(), QRect(22 * i, 0, 32, 32));
            // (Without a workspace the avatar has no picture and no size.)
            QCOMPARE(rings.at(i)->findChild<ZelAvatar *>()->pos(), QPoint(2, 2));
        }
    }

    // With nobody to list, the card makes no summary label at all, so callers of summaryLabel()
    // must be ready for null.
    void emptyAccessHasNoCard()
    {
        auto actor = actorOf(Json::array(), Json::object(), Json{{"view", true}});
        EventParticipantsCard card(actor, [] {});
        QVERIFY(!card.summaryLabel());
        QVERIFY(card.isHidden());
    }

    void reactionBar_data()
    {
        QTest::addColumn<bool>("sign");
        QTest::addColumn<bool>("done");
        QTest::addColumn<bool>("reject");
        QTest::addColumn<QStringList>("labels");
        // The labels come out as Reject, Sign, Done, whatever the order of the flags, which are
        // passed as sign, done, reject.
        QTest::newRow("all three") << true << true << true << QStringList{"Reject", "Sign", "Done"};
        QTest::newRow("reject and sign") << true << false << true << QStringList{"Reject", "Sign"};
        QTest::newRow("none") << false << false << false << QStringList{};
    }
    void reactionBar()
    {
        QFETCH(bool, sign);
        QFETCH(bool, done);
        QFETCH(bool, reject);
        QFETCH(QStringList, labels);
        QList<ReactionType> tapped;
        // No reaction is in flight here, so every button offered should answer a click. The
        // callback writes to tapped by reference, which is why the list is declared before the
        // bar.
        EventReactionBar bar(sign, done, reject, std::nullopt,
                             [&](ReactionType t) { tapped << t; });
        QStringList got;
        for (auto *b : bar.buttons())
            got << b->label();
        QCOMPARE(got, labels);
        // A bar without buttons must report itself as not shown, which the "none" row covers.
        QCOMPARE(bar.isShown(), !labels.isEmpty());
        // The bar gets a size and is shown first, so that the simulated clicks land on buttons
        // that are laid out and visible.
        bar.resize(360, 56);
        bar.show();
        for (auto *b : bar.buttons())
            QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(tapped.size(), labels.size());
    }

    // While one reaction is being sent, all the buttons are disabled, not just the one pressed,
    // and only that one looks busy. The clicks confirm that no second reaction can start
    // meanwhile.
    void reactionBarInFlight()
    {
        int taps = 0;
        EventReactionBar bar(true, true, true, ReactionType::sign, [&](ReactionType) { ++taps; });
        bar.resize(360, 56);
        bar.show();
        for (auto *b : bar.buttons()) {
            QVERIFY(!b->isEnabled());
            QCOMPARE(b->isBusy(), b->type() == ReactionType::sign);
            QTest::mouseClick(b, Qt::LeftButton);
        }
        QCOMPARE(taps, 0);
        // The sum is 84 px, not the 56 px asked for in the resize above.
        QCOMPARE(EventReactionBar::reservedHeight(&bar), 12 + 44 + 12 + 16);
    }

    // Seconds are padded to two digits and minutes are not: 65000 ms is 1 minute and 5 seconds,
    // "1:05", while 9000 ms gives "0:09".
    void fmt_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("65 s") << qint64(65000) << QStringLiteral("1:05");
        QTest::newRow("9 s") << qint64(9000) << QStringLiteral("0:09");
        QTest::newRow("600 s") << qint64(600000) << QStringLiteral("10:00");
        QTest::newRow("0") << qint64(0) << QStringLiteral("0:00");
    }
    void fmt()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(SpeechBar::fmt(ms), text);
    }

    // Whole speeds keep one decimal, so 1 reads "1.0x", and two decimals are kept where they are
    // needed, as in "0.75x".
    void speedText_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1.0 << QStringLiteral("1.0x");
        QTest::newRow("0.75") << 0.75 << QStringLiteral("0.75x");
        QTest::newRow("2") << 2.0 << QStringLiteral("2.0x");
        QTest::newRow("1.25") << 1.25 << QStringLiteral("1.25x");
    }
    void speedText()
    {
        QFETCH(double, speed);
        QFETCH(QString, text);
        QCOMPARE(SpeechBar::speedText(speed), text);
    }

    // The bar follows the speaker: Next on the last sentence hides it; a new
    // speed while paused changes the figures and does not play.
    void speechBarFollowsTheSpeaker()
    {
        // The speaker is not handed this object, yet its speech is read from here. Declared first,
        // it exists before the speaker starts and is destroyed after it.
        zeltest::FakeTts tts;
        DescriptionSpeaker speaker;
        SpeechBar bar(&speaker);
        QCoro::waitFor(speaker.start(QStringLiteral("Fourteen chars. Fourteen more.")));
        // Speech may begin only after start() has finished, so the test polls for the first
        // sentence instead of checking at once.
        QVERIFY(QTest::qWaitFor([&] { return tts.spoken.size() == 1; }, 5000));
        QVERIFY(!bar.isHidden());
        QCOMPARE(bar.totalLabel()->text(), QStringLiteral("0:02"));
        QTest::mouseClick(bar.button(QStringLiteral("speech-toggle")), Qt::LeftButton);
        QVERIFY(!speaker.isPlaying());
        // The test takes the last menu entry and checks its text before triggering it, so a
        // reordered menu fails here and not in the figures below.
        QAction *twice = bar.speedMenu()->actions().last();
        QCOMPARE(twice->text(), QStringLiteral("2.0x"));
        twice->trigger();
        QVERIFY(QTest::qWaitFor([&] { return bar.speedButton()->text() == "2.0x"; }, 5000));
        // Twice the speed halves the total, from 0:02 to 0:01.
        QCOMPARE(bar.totalLabel()->text(), QStringLiteral("0:01"));
        QVERIFY(!speaker.isPlaying());
        // Still one spoken sentence: the speed change did not start the current one again.
        QCOMPARE(tts.spoken.size(), 1);
        // Sentence indexes start at 0, so this first Next lands on 1, the last of the two, and the
        // bar has to stay.
        QTest::mouseClick(bar.button(QStringLiteral("speech-next")), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return speaker.sentenceIndex() == 1; }, 5000));
        QVERIFY(!bar.isHidden());
        QTest::mouseClick(bar.button(QStringLiteral("speech-next")), Qt::LeftButton);
        // Checked without waiting: the speaker must stop and the bar must hide within the click
        // itself.
        QVERIFY(!speaker.isActive());
        QVERIFY(bar.isHidden());
    }

    void tabLabelsFollowTheLanguage()
    {
        QWidget root;
        // The scope and the tabs are both children of root, which deletes them at the end of the
        // test. The scope is in place before the tabs are built.
        auto *scope = new ZelLocalizationScope(&root);
        auto actor = actorOf(Json::array({entry(1, false)}), Json::object(), Json{{"view", true}});
        auto *tabs = new EventTabs(actor, 2, &root);
        root.resize(480, 80);
        tabs->resize(480, 60);
        QCOMPARE(tabs->strip()->tabs(), (QStringList{"Details", "Chat", "Meeting", "People"}));
        // The labels are compared straight after this call, so the tabs must relabel themselves at
        // once, without being rebuilt.
        scope->setLocale(ZelLocale::fromName(QStringLiteral("es")));
        QCOMPARE(tabs->strip()->tabs(), (QStringList{"Detalles", "Chat", "Reunión", "Personas"}));
        // The chosen tab and the badges' places survive the new labels.
        QCOMPARE(tabs->currentIndex(), 2);
        QVERIFY(tabs->strip()->tabRect(2).contains(tabs->meetingBadge()->geometry().center()));
    }

    void badgesSitFourPixelsAfterTheirLabels()
    {
        // The unread counter after "Chat" and the live-meeting mark after
        // "Meeting", 4 px from the text, label and badge centred together.
        Json json{{"id", "e1"},
                  {"accId", "w1"},
                  {"title", "Kick-off"},
                  {"unreadReactions", 3},
                  {"data", {{"isActiveMeeting", true}}},
                  {"privs", {{"view", true}}}};
        auto actor = ZelActor::fromJson(json);
        QWidget root;
        auto *tabs = new EventTabs(actor, 0, &root);
        root.resize(480, 80);
        tabs->resize(480, 60);
        // The checks below ask for isVisible(), which is true only once the parent window is shown
        // too.
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        KitSegmentedTabs *strip = tabs->strip();
        // A failed check inside the lambda returns only from the lambda. The failure is still
        // recorded, but the rest of the test runs on.
        const auto check = [&](QWidget *badge, int tab) {
            QVERIFY(badge->isVisible());
            const QRect label = strip->labelRect(tab);
            const QRect placed = badge->geometry();
            // QRect::right() is the last pixel inside the rectangle, hence the extra 1. A label
            // ending at pixel 69 puts the badge at 74, leaving pixels 70 to 73 free.
            QCOMPARE(placed.left(), label.right() + 1 + 4);
            const QRect box = strip->tabRect(tab).adjusted(4, 0, -4, 0);
            // Compares the free space left of the label with that right of the badge, inside the
            // tab less 4 px on each side. Up to 2 px of difference is allowed for rounding.
            QVERIFY(qAbs((label.left() - box.left()) - (box.right() - placed.right())) <= 2);
            QVERIFY(qAbs(placed.center().y() - label.center().y()) <= 1);
        };
        check(tabs->unreadBadge(), 1);
        check(tabs->meetingBadge(), 2);
        // The chosen tab's label is bolder, hence wider: the badge follows it.
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(1).center());
        QCOMPARE(tabs->currentIndex(), 1);
        check(tabs->unreadBadge(), 1);
        // Leaves a picture in the temp folder for a look by eye. The test fails if it cannot be
        // written.
        QVERIFY(root.grab().save(QDir::temp().filePath(QStringLiteral("event_tabs.png"))));
    }

    // With no text started, the speed button already shows the default of 1.0x.
    void speechBarHiddenWhileIdle()
    {
        DescriptionSpeaker speaker;
        SpeechBar bar(&speaker);
        QVERIFY(bar.isHidden());
        QCOMPARE(bar.speedButton()->text(), QStringLiteral("1.0x"));
    }
};

// The test class with Q_OBJECT lives in this .cpp file, so its moc output has to be included after
// it, or the build will not link.
QTEST_MAIN(TstEventPanels)
#include "tst_event_panels.moc"
