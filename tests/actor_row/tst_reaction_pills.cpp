// The parts of a list row made only when they show: the reaction pills (in
// the order signatures, done, rejections, after the period pill) and the star
// and muted marks (after the title, the star first), all left to the row's one
// spoken label.

#include "actor_row_card.h"
#include "actor_row_label.h"
#include "actor_row_pill.h"
#include "actor_row_test_data.h"
#include "models/zel_actor.h"
#include "view_fixture.h"
#include "zel_icon.h"
#include "zel_reaction_button.h"

#include <QTest>

using namespace zel;
using namespace zeltest;
using namespace zeltest::rows;

namespace {

// Two people on an event; the first may sign, the second may mark it done.
Json twoPeople()
{
    Json list = Json::array();
    for (int i = 0; i < 2; ++i)
        list.push_back({{"userId", i + 1}, {"name", "U"}, {"privs", {{"view", true}}}});
    list[0]["privs"]["sign"] = true;
    list[1]["privs"]["execute"] = true;
    return list;
}

std::shared_ptr<ZelActor> eventOf(const char *id, Json access, Json stats)
{
    return ZelActor::fromJson({{"id", id},
                               {"title", "Review"},
                               {"access", std::move(access)},
                               {"reactionsStats", std::move(stats)},
                               {"startDate", kNow.addDays(1).toSecsSinceEpoch()},
                               {"createdAt", kNow.addSecs(-3600).toSecsSinceEpoch()}},
                              Json("ws-acme"));
}

} // namespace

class TstReactionPills : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pillsInOrderAndOnlyWhereShown()
    {
        ThemedWindow window(ZelBrightness::light, QSize(420, 300));
        auto *counted = window.add(
            new ActorRowCard(eventOf("ev1", twoPeople(), {{"2", {{"reject", 1}}}}), nullptr));
        Json viewers = twoPeople();
        viewers[0]["privs"]["sign"] = false;
        viewers[1]["privs"]["execute"] = false;
        auto *plain =
            window.add(new ActorRowCard(eventOf("ev2", viewers, Json::object()), nullptr));
        counted->refresh(kNow);
        plain->refresh(kNow);
        window.show();

        const QList<ZelReactionButton *> pills = counted->reactionPills();
        QCOMPARE(pills.size(), 3);
        QCOMPARE(pills[0]->look().count, QStringLiteral("0/1"));
        QCOMPARE(pills[1]->look().count, QStringLiteral("0/1"));
        QCOMPARE(pills[2]->look().count, QStringLiteral("1"));
        QVERIFY(counted->periodPill()->isVisible());
        QVERIFY(counted->periodPill()->x() < pills[0]->x());
        QVERIFY(pills[0]->x() < pills[1]->x());
        QVERIFY(pills[1]->x() < pills[2]->x());
        for (ZelReactionButton *pill : pills)
            QVERIFY(pill->accessibleName().isEmpty());

        QVERIFY(plain->reactionPills().isEmpty());
        QVERIFY(plain->findChildren<ZelReactionButton *>().isEmpty());
        QVERIFY(plain->periodPill()->isVisible());
    }

    // The muted mark made first, the star later: the star still goes first.
    void marksInOrderAndOnlyWhereShown()
    {
        ThemedWindow window(ZelBrightness::light, QSize(420, 200));
        auto actor = eventOf("ev3", twoPeople(), Json::object());
        auto *card = window.add(new ActorRowCard(actor, nullptr));
        card->refresh(kNow);
        window.show();
        QVERIFY(!card->starIcon() && !card->mutedIcon());

        const auto muted = ZelActor::fromJson(
            {{"id", "ev3"}, {"notificationSettings", {{"snooze", 0}, {"createdAt", 1}}}},
            Json("ws-acme"));
        actor->notificationSettings = muted->notificationSettings;
        card->refresh(kNow);
        QVERIFY(card->showsMuted());
        QVERIFY(!card->starIcon());

        actor->starred = true;
        card->refresh(kNow);
        QVERIFY(card->showsStar());
        QTRY_VERIFY(card->starIcon()->x() > card->titleLabel()->x());
        QVERIFY(card->starIcon()->x() < card->mutedIcon()->x());
        QVERIFY(card->starIcon()->accessibleName().isEmpty());
        QVERIFY(card->mutedIcon()->accessibleName().isEmpty());

        // Unstarred again: the mark hides and stays for the next time.
        actor->starred = false;
        card->refresh(kNow);
        QVERIFY(!card->showsStar());
        QVERIFY(card->starIcon());
    }
};

QTEST_MAIN(TstReactionPills)
#include "tst_reaction_pills.moc"
