/*
 * Places the event screen's panels side by side in two states, and the access-denied screen beside
 * the not-found one. Both states come from sampleEvent(), which builds one ZelActor from JSON with
 * the same five people and varies the reactions and the execution state. The panels of a column
 * share that actor, and their callbacks do nothing.
 */
#include "gallery_event.h"

#include "event_info_panel.h"
#include "models/zel_actor.h"
#include "screens/event/event_access_denied_screen.h"
#include "screens/event/event_not_found_screen.h"
#include "screens/event/event_participants_card.h"
#include "screens/event/event_reaction_bar.h"
#include "screens/event/speech_bar.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zel::gallery {

namespace {
// Everyone may view, and the flags add signing or executing. The second id is derived from the
// first, so user 3 gets saId 503.
Json entry(qint64 userId, const char *name, bool sign, bool execute)
{
    return Json{{"userId", userId},
                {"saId", 500 + userId},
                {"name", name},
                {"privs", {{"view", true}, {"sign", sign}, {"execute", execute}}}};
}

// Alice may sign after Bruno; Chiara carries it out; Dana rejected.
std::shared_ptr<ZelActor> sampleEvent(bool waiting)
{
    // Reactions are keyed by user id. While waiting, only user 4 has reacted, with a rejection;
    // otherwise user 1 has signed and user 3 has finished as well. Users 2 and 5 have no reaction
    // in either state. The two dates are 5400 seconds apart, a meeting of 90 minutes.
    Json json{
        {"id", "g-event"},
        {"accId", "w"},
        {"title", waiting ? "Supplier contract" : "Budget approval"},
        {"data", {{"startDate", 1767261600}, {"endDate", 1767267000}}},
        {"access",
         Json::array({entry(1, "Alice Martin", true, false), entry(2, "Bruno Keller", true, false),
                      entry(3, "Chiara Rossi", false, true), entry(4, "Dana Ito", true, false),
                      entry(5, "Elena Park", false, false)})},
        {"reactionsStats",
         waiting ? Json{{"4", {{"reject", 1}}}}
                 : Json{{"1", {{"sign", 1}}}, {"3", {{"done", 1}}}, {"4", {{"reject", 1}}}}},
        {"privs", {{"view", true}, {"sign", true}}}};
    // Puts the event in its signing stage and lets only user 2, Bruno, act now. Alice is user 1,
    // so she has the right to sign but not yet the turn.
    if (waiting)
        json["executionState"] = {{"enabled", true}, {"activeStage", "sign"}, {"canActNow", {"2"}}};
    return ZelActor::fromJson(json);
}
} // namespace

QWidget *eventPanelsPage()
{
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(24);
    for (bool waiting : {true, false}) {
        auto *column = new QVBoxLayout;
        column->setSpacing(12);
        auto actor = sampleEvent(waiting);
        column->addWidget(new EventInfoPanel(actor, 1, [] {}));
        column->addWidget(new EventParticipantsCard(actor, [] {}));
        // The left column passes no reaction in progress, so its bar is idle; the right one passes
        // sign and shows the bar while signing.
        column->addWidget(new EventReactionBar(true, !waiting, true,
                                               waiting ? std::optional<ReactionType>()
                                                       : std::optional(ReactionType::sign),
                                               [](ReactionType) {}));
        // Without a speaker the bar hides itself; shown here for its look.
        auto *bar = new SpeechBar(nullptr, page);
        column->addWidget(bar);
        bar->setVisible(true);
        column->addStretch(1);
        row->addLayout(column, 1);
    }
    page->resize(900, 560);
    return page;
}

QWidget *accessDeniedPage()
{
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    auto *denied = new EventAccessDeniedScreen(QStringLiteral("w"), QStringLiteral("acme-42"));
    denied->editCard()->setFocus();
    // Equal stretch factors divide the width evenly, about 500 px for each screen at the size set
    // below.
    row->addWidget(denied, 1);
    row->addWidget(new EventNotFoundScreen(QStringLiteral("acme-43")), 1);
    page->resize(1000, 640);
    return page;
}

} // namespace zel::gallery
