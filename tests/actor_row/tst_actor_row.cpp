// The actor list row: its parts and menu, the actions it offers, and the
// quick actions with a fake server (its texts: tst_actor_row_texts).
// Runs with TZ=Europe/Berlin (summer time from 29 March and until 25 October 2026).

#include "actor_card_event.h"
#include "actor_listener.h"
#include "actor_meeting_icon.h"
#include "actor_quick_actions.h"
#include "actor_row_card.h"
#include "actor_row_label.h"
#include "actor_row_pill.h"
#include "actor_row_test_data.h"
#include "actor_row_texts.h"
#include "actor_unread_messages.h"
#include "api/config.h"
#include "app_localizations.h"
#include "context_menu.h"
#include "core/analytics/zel_analytics.h"
#include "event_info_panel.h"
#include "fake_analytics_client.h"
#include "fake_quick_actions_api.h"
#include "models/zel_actor.h"
#include "quick_action_anchor.h"
#include "quick_action_menu.h"
#include "row_menu_popup.h"
#include "utils/app_toast.h"
#include "utils/clock.h"
#include "utils/logger.h"
#include "view_fixture.h"
#include "zel_avatar_actor.h"
#include "zel_counter.h"
#include "zel_date_skeletons.h"
#include "zel_icon.h"
#include "zel_icon_assets.h"
#include "zel_l10n.h"
#include "zel_reaction_button.h"
#include "zel_swipe_actions.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

using namespace zel;
using namespace zeltest;

using namespace zeltest::rows;

// The slots share one fixed clock, two logs and a handle to the fake server. init() renews the
// server and empties the logs, but the in-flight set belongs to ActorQuickActions and is not reset
// there. A slot that starts a server call therefore answers the gate and waits for the run to end
// before it returns.
class TstActorRow : public QObject
{
    Q_OBJECT
    ManualClock m_clock;
    // The fake analytics client writes through a pointer to this list, so it is emptied in place
    // between slots.
    QStringList m_analytics;
    QStringList m_toasts;
    // ActorQuickActions gets the same object; the test keeps this handle to read the calls and to
    // answer the gate.
    std::shared_ptr<FakeQuickActionsApi> m_api;

    const AppLocalizations &en() { return ZelL10n::current(); }

private Q_SLOTS:
    void initTestCase()
    {
        // The expected texts are English, so the locale is pinned instead of taken from the
        // machine.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        // Rows and quick actions read the same clock, fixed at kNow.
        // readSendsTheCountAndTheLastTime() counts on that when it expects secs(kNow) for an actor
        // without a last reaction.
        m_clock.setWallTime(kNow);
        ActorCardEvent::setClock(&m_clock);
        ActorQuickActions::setClock(&m_clock);
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_analytics));
        // Slots compare whole capture lines, so analytics is brought up before the first of them
        // runs.
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
        AppToast::setPresenter([this](QWidget *, const QString &text) { m_toasts << text; });
    }
    void init()
    {
        // Qt Test calls init() before each data row as well, so every row starts with an empty
        // call list and a gate on which nothing waits.
        m_api = std::make_shared<FakeQuickActionsApi>();
        ActorQuickActions::setApi(m_api);
        m_analytics.clear();
        m_toasts.clear();
    }
    void cleanupTestCase()
    {
        ActorQuickActions::setApi(nullptr);
        // The presenter captures this, so it is taken out before the test object goes.
        AppToast::setPresenter({});
    }

    // Unread state decides the leading list, while star and mute swap their ids in place and
    // "more" stays last. A snooze of 0 counts as muted even without createdAt; a snooze of 5 that
    // began at 1 ended long before now.
    void actionsFor_data()
    {
        QTest::addColumn<Json>("json");
        QTest::addColumn<QStringList>("leading");
        QTest::addColumn<QStringList>("trailing");
        QTest::newRow("unread, not starred, not muted")
            << Json{{"unreadReactions", 3}} << QStringList{"read"}
            << QStringList{"star", "mute", "more"};
        QTest::newRow("read, starred, muted")
            << Json{{"starred", true}, {"notificationSettings", {{"snooze", 0}}}} << QStringList{}
            << QStringList{"unstar", "unmute", "more"};
        QTest::newRow("a mute that ran out counts as not muted")
            << Json{{"notificationSettings", {{"snooze", 5}, {"createdAt", 1}}}} << QStringList{}
            << QStringList{"star", "mute", "more"};
    }
    void actionsFor()
    {
        QFETCH(Json, json);
        QFETCH(QStringList, leading);
        QFETCH(QStringList, trailing);
        ThemedWindow window;
        // The lists are compared as sequences, so a change of order fails as well as a missing
        // action.
        const auto [l, t] = ActorQuickActions::actionsFor(window.root.get(), *actorOf(json));
        QStringList lead, trail;
        for (const auto &a : l)
            lead << a.id;
        for (const auto &a : t)
            trail << a.id;
        QCOMPARE(lead, leading);
        QCOMPARE(trail, trailing);
        const ZelColors &c = ZelColors::light();
        for (const auto &a : l + t)
            QVERIFY2(!ZelIconAssets::resourceFor(a.icon).isEmpty(), qPrintable(a.icon));
        for (const auto &a : t) {
            // The substring test covers both directions: "star" is also found in "unstar", and
            // "mute" in "unmute", so a toggled action has to keep its palette.
            if (a.id.contains(QLatin1String("star")))
                QCOMPARE(a.palette, c.warning);
            if (a.id.contains(QLatin1String("mute")))
                QCOMPARE(a.palette, c.secondary);
            if (a.id == QLatin1String("more")) {
                QCOMPARE(a.palette, c.neutral);
                QCOMPARE(a.label, QStringLiteral("More"));
            }
        }
        // Read actors have no leading action, so the label is checked just for the unread row.
        if (!l.isEmpty())
            QCOMPARE(l.first().label, QStringLiteral("Mark as read"));
    }

    // As in the leading swipe list, a read actor gets no "Mark as read", and "Copy link" sits
    // between the star and mute entries. The hosted flag picks where the same menu opens: in a
    // QuickActionMenu around the page or, without one, in a RowMenuPopup.
    void rowMenu_data()
    {
        QTest::addColumn<Json>("json");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<bool>("hosted");
        const QStringList unread{"Mark as read", "Star", "Copy link", "Mute notifications"};
        const QStringList starred{"Unstar", "Copy link", "Unmute notifications"};
        const Json starredMuted{{"starred", true}, {"notificationSettings", {{"snooze", 0}}}};
        QTest::newRow("unread, unstarred, unmuted: over the page")
            << Json{{"unreadReactions", 2}} << unread << true;
        QTest::newRow("read, starred, muted: over the page") << starredMuted << starred << true;
        QTest::newRow("unread, unstarred, unmuted: outside any page")
            << Json{{"unreadReactions", 2}} << unread << false;
    }
    void rowMenu()
    {
        QFETCH(Json, json);
        QFETCH(QStringList, titles);
        QFETCH(bool, hosted);
        ThemedWindow window;
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        auto *row = new ActorCardEvent(actorOf(json), QStringLiteral("events"));
        column->addWidget(row);
        column->addStretch();
        // With a host, the page is handed to the QuickActionMenu and that goes into the window;
        // otherwise the page is added itself. The row and its column are the same in both cases.
        qam::QuickActionMenu *host = hosted ? window.add(new qam::QuickActionMenu(page)) : nullptr;
        if (!hosted)
            window.add(page);
        window.show();
        QStringList shown;
        for (const auto &e : row->menuEntries()) {
            shown << e.title;
            QVERIFY2(!ZelIconAssets::resourceFor(e.svgIcon).isEmpty(), qPrintable(e.svgIcon));
        }
        QCOMPARE(shown, titles);
        // The JSON has no id, so actorOf() fills in "a1", and both the object name and the tag
        // come from it.
        ContextMenu *menu = row->contextMenu();
        QCOMPARE(menu->objectName(), QStringLiteral("actor-list-a1"));
        QCOMPARE(menu->tag(), QStringLiteral("a1"));
        QStringList entries;
        for (const Menu &m : menu->entries())
            entries << m.title;
        QCOMPARE(entries, titles);
        // The anchor may find its host only after some events have been handled. The click has to
        // wait for that, since the hosted branch below expects the menu in the host.
        if (hosted)
            QVERIFY(QTest::qWaitFor([&] { return menu->anchor()->host() != nullptr; }));

        // A secondary click on the card opens the menu.
        QTest::mouseClick(window.root->windowHandle(), Qt::RightButton, {},
                          row->card()->mapTo(window.root.get(), QPoint(60, 20)));
        if (hosted) {
            QTRY_VERIFY(menu->isOpen());
            QCOMPARE(host->state()->currentTag(), QStringLiteral("a1"));
            // Hiding is a coroutine; waiting for it means isOpen() is read after the menu has
            // finished closing.
            QCoro::waitFor(host->state()->hideMenu());
            QVERIFY(!menu->isOpen());
        } else {
            QTRY_VERIFY(RowMenuPopup::current());
            QCOMPARE(RowMenuPopup::current()->titles(), titles);
            // The current popup is static state, so it is closed here and does not linger into the
            // next data row.
            RowMenuPopup::current()->close();
        }
    }

    // A label draws its text in the text's own direction, starting at the
    // row's leading edge: a Latin preview in a mirrored row reads as in an
    // unmirrored one ("Ann: Agenda: goals." keeps its colon and full stop),
    // only moved to the start (right) edge; Arabic text reads right to left
    // in either row.
    void labelsTakeTheDirectionOfTheirText_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rtlText");
        QTest::newRow("latin") << QString() << QStringLiteral("Agenda: goals, risks.") << false;
        QTest::newRow("latin with a name")
            << QStringLiteral("Alice Martin") << QStringLiteral("First message.") << false;
        QTest::newRow("arabic") << QString() << QStringLiteral("مرحبا بكم.") << true;
    }
    void labelsTakeTheDirectionOfTheirText()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, text);
        QFETCH(bool, rtlText);
        // Opaque black on the white image below, so that the strokes fall under the grey threshold
        // in inkColumns.
        const ZelTextStyle style =
            ZelTheme::light().textTheme.bodyMedium.withColor(ZelColor(0xFF000000));
        QList<Qt::LayoutDirection> directions;
        // Renders one label in a row of the given direction, at a fixed 360 by 24, and notes the
        // direction the label chose. The entries in directions follow the order of the calls:
        // first the left-to-right row, then the mirrored one.
        const auto draw = [&](Qt::LayoutDirection row) {
            QWidget host;
            host.setLayoutDirection(row);
            auto *label = new ActorRowLabel(1, &host);
            label->setStyles(style, style);
            label->setContent(prefix, text);
            label->setGeometry(0, 0, 360, 24);
            directions << label->textDirection();
            QImage image(360, 24, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            label->render(&image);
            return image;
        };
        // Finds the first and last column holding a pixel darker than mid grey. A blank image
        // gives 360 and -1, so the check that last is greater than first also proves that
        // something was drawn.
        const auto inkColumns = [](const QImage &image) {
            int first = image.width(), last = -1;
            for (int x = 0; x < image.width(); ++x)
                for (int y = 0; y < image.height(); ++y)
                    if (qGray(image.pixel(x, y)) < 128) {
                        first = std::min(first, x);
                        last = std::max(last, x);
                    }
            return std::pair{first, last};
        };
        const QImage ltrRow = draw(Qt::LeftToRight);
        const QImage rtlRow = draw(Qt::RightToLeft);
        const Qt::LayoutDirection own = rtlText ? Qt::RightToLeft : Qt::LeftToRight;
        // The label's direction has to follow the text alone, so both rows report the same value
        // even though their layouts are opposite.
        QCOMPARE(directions, (QList<Qt::LayoutDirection>{own, own}));
        const auto [ltrFirst, ltrLast] = inkColumns(ltrRow);
        const auto [rtlFirst, rtlLast] = inkColumns(rtlRow);
        QVERIFY(ltrLast > ltrFirst);
        QVERIFY2(ltrFirst < 4, qPrintable(QString::number(ltrFirst)));     // at the left
        // Ink has to reach one of the columns 356 to 359. The small slack on either side leaves
        // room for the blank space around a glyph.
        QVERIFY2(rtlLast > 360 - 5, qPrintable(QString::number(rtlLast))); // at the right
        // The same picture of the text in both rows, only moved.
        QCOMPARE(rtlRow.copy(rtlFirst, 0, rtlLast - rtlFirst + 1, 24),
                 ltrRow.copy(ltrFirst, 0, ltrLast - ltrFirst + 1, 24));
    }

    void rowParts()
    {
        ThemedWindow window(ZelBrightness::light, QSize(420, 300));
        // The expected texts below follow from these values: created 3600 s before 18:00 gives
        // "17:00", and a start one day later with an end 3600 s after it gives "Wed, Mar 11 ·
        // 18:00 – 19:00". The title, the star and the count of 150 open the semantics label.
        const auto event = actorOf({{"id", "ev"},
                                    {"title", "Kickoff"},
                                    {"starred", true},
                                    {"notificationSettings", {{"snooze", 0}}},
                                    {"unreadReactions", 150},
                                    {"access", signers(access(3))},
                                    {"startDate", secs(kNow.addDays(1))},
                                    {"endDate", secs(kNow.addDays(1).addSecs(3600))},
                                    {"createdAt", secs(kNow.addSecs(-3600))}});
        // This chat has the same three access entries as the event, so the missing users indicator
        // comes from the p2p type and not from an empty list. It carries no dates, unread count or
        // star.
        const auto chat = actorOf({{"id", "ch"},
                                   {"title", "Chat"},
                                   {"data", {{"chatType", "p2p"}}},
                                   {"access", access(3)}});
        auto *eventRow = window.add(new ActorCardEvent(event, QStringLiteral("events")));
        auto *chatRow = window.add(new ActorCardEvent(chat, QStringLiteral("chats")));
        window.show();

        ActorRowCard *card = eventRow->card();
        QCOMPARE(eventRow->swipeActions()->objectName(), QStringLiteral("actor-swipe-ev"));
        QCOMPARE(eventRow->contextMenu()->objectName(), QStringLiteral("actor-list-ev"));
        QVERIFY(qobject_cast<ZelAvatarActor *>(card->avatar()));
        // One of three may sign and nobody has: the sign pill alone.
        QCOMPARE(card->reactionPills().size(), 1);
        QCOMPARE(card->reactionPills().first()->look().count, QStringLiteral("0/1"));
        QVERIFY(card->usersIndicator()->isVisible());
        // Three access entries are shown as 2.
        QCOMPARE(card->usersCount()->text(), QStringLiteral("2"));
        QVERIFY(card->showsStar());
        QVERIFY(card->showsMuted());
        QVERIFY(card->starIcon()->x() < card->mutedIcon()->x());
        QCOMPARE(card->timeLabel()->text(), QStringLiteral("17:00"));
        QVERIFY(card->periodPill()->isVisible());
        QCOMPARE(card->periodPill()->text(), QStringLiteral("Wed, Mar 11 · 18:00 – 19:00"));
        QVERIFY(card->badgeColumn()->isVisible());
        // The badge is capped, so 150 reads "99+" here, while the semantics label checked below
        // keeps the exact number.
        QCOMPARE(card->unread()->counter()->text(), QStringLiteral("99+"));
        QVERIFY(!card->meetingIcon()->isActive());
        QVERIFY(eventRow->height() >= ActorRowCard::kMinHeight + 4);
        QCOMPARE(eventRow->swipeActions()->accessibleName(), eventRow->semanticsLabel());
        QVERIFY(
            eventRow->semanticsLabel().startsWith(QStringLiteral("Kickoff, starred, 150 unread")));

        // Parts without data have to be hidden, not just left empty, so visibility is checked
        // rather than text.
        ActorRowCard *chatCard = chatRow->card();
        QVERIFY(!chatCard->usersIndicator()->isVisible());
        QVERIFY(!chatCard->bottomPanel()->isVisible());
        QVERIFY(!chatCard->badgeColumn()->isVisible());
        QVERIFY(!chatCard->showsStar());
        QVERIFY(!chatCard->timeLabel()->isVisible()); // no time at all
    }

    // The tint is stronger in the dark theme, so each brightness has its own expected alpha.
    void colouredCards_data()
    {
        QTest::addColumn<ZelBrightness>("brightness");
        QTest::addColumn<double>("alpha");
        QTest::newRow("light") << ZelBrightness::light << 0.08;
        QTest::newRow("dark") << ZelBrightness::dark << 0.14;
    }
    void colouredCards()
    {
        QFETCH(ZelBrightness, brightness);
        QFETCH(double, alpha);
        ThemedWindow window(brightness);
        auto *plain = window.add(new ActorCardEvent(actorOf({{"id", "p"}}), "events"));
        auto *coloured =
            window.add(new ActorCardEvent(actorOf({{"id", "c"}, {"color", "#3366ff"}}), "events"));
        window.show();
        QVERIFY(!plain->card()->hasColorBar());
        QCOMPARE(plain->card()->contentStartPadding(), 12);
        QVERIFY(coloured->card()->hasColorBar());
        // A card with a bar starts its content 3 px earlier than the plain one, 9 instead of 12.
        QCOMPARE(coloured->card()->contentStartPadding(), 9);
        // QColor keeps alpha as an integer, so the fraction need not come back exactly: in eight
        // bits 0.08 would be 20/255, about 0.078. The tolerance covers that and still separates
        // 0.08 from 0.14.
        QVERIFY(qAbs(coloured->card()->tint().alphaF() - alpha) < 0.01);
        // The bar is drawn on the start side, inside the card's margin.
        const QImage shot = coloured->grab().toImage();
        const qreal dpr = shot.devicePixelRatio();
        // The image is in device pixels while the point is in logical ones, hence the factor: at a
        // ratio of 2, x = 9 becomes 18. Without it the sample would miss the bar on a scaled
        // screen.
        QCOMPARE(shot.pixelColor(QPoint(9, coloured->height() / 2) * dpr).name(),
                 QStringLiteral("#3366ff"));
    }

    void meetingIcon()
    {
        ThemedWindow window;
        auto *icon = window.add(new ActorMeetingIcon(true));
        window.show();
        QVERIFY(icon->isPulsing());
        // The counter tells a pulse that kept running from one that was restarted, which
        // isPulsing() alone cannot show.
        QCOMPARE(icon->pulseStarts(), 1);
        QCOMPARE(icon->sizeHint(), QSize(20, 20));
        QCOMPARE(icon->accessibleName(), QStringLiteral("Live meeting"));
        icon->setActive(true); // the same value leaves the pulse alone
        QCOMPARE(icon->pulseStarts(), 1);
        icon->setActive(false);
        QVERIFY(!icon->isPulsing());
        // An inactive icon asks for no space, so it leaves no gap of its own in a layout.
        QCOMPARE(icon->sizeHint(), QSize(0, 0));
        // Turning it off must not be final: a second meeting has to pulse again.
        icon->setActive(true);
        QVERIFY(icon->isPulsing());
    }

    // The test touches nothing but the actor; the row has to learn of both changes from it. The
    // checks follow update() directly, without waiting, so the row must react before update()
    // returns.
    void meetingStartAndEndShowOnTheRow()
    {
        ThemedWindow window;
        const auto actor = actorOf({{"title", "Standup"}});
        auto *row = window.add(new ActorCardEvent(actor, "events"));
        window.show();
        QVERIFY(!row->card()->badgeColumn()->isVisible());
        ZelActor::Changes start;
        start.data = Json{{"isActiveMeeting", true}};
        actor->update(start);
        QVERIFY(row->card()->meetingIcon()->isPulsing());
        QVERIFY(row->card()->badgeColumn()->isVisible());
        ZelActor::Changes end;
        // An empty object ends the meeting although it names no flag, so an update replaces the
        // actor's data as a whole instead of merging into it.
        end.data = Json::object();
        actor->update(end);
        QVERIFY(!row->card()->meetingIcon()->isPulsing());
        QVERIFY(!row->card()->badgeColumn()->isVisible());
    }

    // The builder runs once in the listener's constructor and once more inside update(), which is
    // why the counts 1 and 2 can be compared without an event loop.
    void actorListenerRebuildsOnEveryChange()
    {
        const auto actor = actorOf({{"title", "Old"}});
        int built = 0;
        ActorListener listener(actor, [&](QWidget *) {
            ++built;
            return new QLabel(actor->title());
        });
        QCOMPARE(built, 1);
        ZelActor::Changes change;
        change.title = QStringLiteral("New");
        actor->update(change);
        QCOMPARE(built, 2);
        // A rebuild makes a new label, so the content is fetched after the update and not held
        // across it.
        QCOMPARE(static_cast<QLabel *>(listener.content())->text(), QStringLiteral("New"));
    }

    // Quick actions with the fake server ---------------------------------------------

    void starFlipsAtOnceAndOneRunPerKind()
    {
        // A star run goes as far as the server call before it hands back its task. The flipped
        // star, the callback and the in-flight key can thus be checked while the gate is still
        // closed.
        const auto actor = actorOf({{"id", "q1"}});
        int changes = 0;
        auto first = ActorQuickActions::run(
            nullptr, QStringLiteral("star"), actor, "events", [&] { ++changes; },
            ZelSwipeTrigger::fullSwipe);
        QVERIFY(actor->starred);
        QCOMPARE(changes, 1);
        // The key joins the actor's id and the kind of action. Star and unstar share the kind
        // "star", so the opposite action is refused too while this one waits; mute has a kind of
        // its own.
        QVERIFY(ActorQuickActions::isInFlight(QStringLiteral("q1:star")));
        // The same kind again is refused at once and changes nothing.
        QCOMPARE(QCoro::waitFor(ActorQuickActions::run(nullptr, QStringLiteral("unstar"), actor,
                                                       "events", {}, ZelSwipeTrigger::fullSwipe)),
                 false);
        QVERIFY(actor->starred);
        // Another kind runs side by side.
        auto mute = ActorQuickActions::run(nullptr, QStringLiteral("mute"), actor, "events", {},
                                           ZelSwipeTrigger::swipe);
        QVERIFY(actor->isMuted());
        // The star flag prints as 1. There are two entries and not three, so the refused run never
        // reached the server.
        QCOMPARE(m_api->calls, (QStringList{"starred q1 1", "mute q1"}));
        // Both runs wait on the same gate, so this one answer ends them together.
        m_api->gate.answer(true);
        QCOMPARE(QCoro::waitFor(std::move(first)), true);
        QCOMPARE(QCoro::waitFor(std::move(mute)), true);
        QCOMPARE(ActorQuickActions::inFlightCount(), 0);
        // Capture lines may arrive after the runs have ended, so the count is polled. It is 2,
        // which means that the refused run is not reported.
        QTRY_COMPARE(m_analytics.filter("list_swipe_action").size(), 2);
        QVERIFY(m_analytics.contains(
            "capture list_swipe_action list=events,action=star,trigger=fullSwipe,result=ok"));
        // Once the call is over a new run is accepted.
        auto again = ActorQuickActions::run(nullptr, QStringLiteral("unstar"), actor, "events", {},
                                            ZelSwipeTrigger::menu);
        QVERIFY(!actor->starred);
        m_api->gate.answer(true);
        // This run needs its own answer: the earlier signal released just the calls that were
        // waiting then.
        QCOMPARE(QCoro::waitFor(std::move(again)), true);
    }

    // Each row starts from a state that its action really changes. The two mute rows carry a
    // createdAt, so a rollback that merely cleared the settings, or wrote new ones with the same
    // effect, would not equal the old value.
    void aFailedCallPutsBackWhatItChanged_data()
    {
        QTest::addColumn<Json>("json");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("toast");
        QTest::newRow("read") << Json{{"unreadReactions", 3}} << "read"
                              << "Couldn't mark as read. Try again.";
        QTest::newRow("star") << Json::object() << "star"
                              << "Couldn't star. Try again.";
        QTest::newRow("unstar") << Json{{"starred", true}} << "unstar"
                                << "Couldn't unstar. Try again.";
        QTest::newRow("mute over a mute that ran out")
            << Json{{"notificationSettings", {{"snooze", 5}, {"createdAt", 1}}}} << "mute"
            << "Couldn't mute. Try again.";
        QTest::newRow("unmute") << Json{{"notificationSettings", {{"snooze", 0}, {"createdAt", 7}}}}
                                << "unmute"
                                << "Couldn't unmute. Try again.";
    }
    void aFailedCallPutsBackWhatItChanged()
    {
        QFETCH(Json, json);
        QFETCH(QString, action);
        QFETCH(QString, toast);
        const auto actor = actorOf(json);
        // All three fields that quick actions change are kept together, so a rollback that misses
        // one of them, or touches another, is noticed.
        const auto before =
            std::tuple(actor->unreadReactions, actor->starred, actor->notificationSettings);
        ThemedWindow window;
        window.show();
        int changes = 0;
        auto run = ActorQuickActions::run(
            window.root.get(), action, actor, "chats", [&] { ++changes; }, ZelSwipeTrigger::swipe);
        // Without this check the test would also pass for an action that changed nothing in the
        // first place.
        QVERIFY(std::tuple(actor->unreadReactions, actor->starred, actor->notificationSettings) !=
                before);
        // The fake throws in the waiting call; run() has to turn that into a result of false
        // instead of letting the exception out.
        m_api->gate.answer(false);
        QCOMPARE(QCoro::waitFor(std::move(run)), false);
        QVERIFY(std::tuple(actor->unreadReactions, actor->starred, actor->notificationSettings) ==
                before);
        // One callback is for the change made at once and one for putting it back, so a listening
        // row is told both times.
        QCOMPARE(changes, 2);
        QCOMPARE(m_toasts, QStringList{toast});
        QTRY_VERIFY(m_analytics.contains("capture list_swipe_action list=chats,action=" + action +
                                         ",trigger=swipe,result=failed"));
        QCOMPARE(ActorQuickActions::inFlightCount(), 0);
    }

    // The time sent is the last reaction's createdAt, 1234 for r1, and the clock's now for r2,
    // which has no last reaction.
    void readSendsTheCountAndTheLastTime()
    {
        const auto withLast =
            actorOf({{"id", "r1"}, {"unreadReactions", 4}, {"lastReaction", comment("x", 1234)}});
        auto a = ActorQuickActions::run(nullptr, "read", withLast, "chats", {},
                                        ZelSwipeTrigger::fullSwipe);
        // The local count is already 0 while the call waits, yet the log below has 4 for r1. The
        // count must therefore be taken before it is cleared.
        QCOMPARE(withLast->unreadReactions, 0);
        const auto without = actorOf({{"id", "r2"}, {"unreadReactions", 2}});
        auto b = ActorQuickActions::run(nullptr, "read", without, "chats", {},
                                        ZelSwipeTrigger::fullSwipe);
        m_api->gate.answer(true);
        QVERIFY(QCoro::waitFor(std::move(a)));
        QVERIFY(QCoro::waitFor(std::move(b)));
        QCOMPARE(m_api->calls,
                 (QStringList{"read r1 4 1234", QStringLiteral("read r2 2 %1").arg(secs(kNow))}));
    }

    void moreOpensTheRowMenuAtOnce()
    {
        ThemedWindow window;
        auto *row = window.add(new ActorCardEvent(actorOf({{"id", "m"}}), "events"));
        window.show();
        // The gate is not answered here, so this wait would not end if "more" went to the server.
        // The row is passed as the widget, since the menu to open is its own.
        QVERIFY(QCoro::waitFor(ActorQuickActions::run(row, "more", row->actor(), "events", {},
                                                      ZelSwipeTrigger::swipe)));
        QVERIFY(RowMenuPopup::current());
        QCOMPARE(ActorQuickActions::inFlightCount(), 0);
        QVERIFY(m_api->calls.isEmpty());
        QTRY_VERIFY(m_analytics.contains(
            "capture list_swipe_action list=events,action=more,trigger=swipe,result=ok"));
        RowMenuPopup::current()->close();
        // An id that is no known action gives false and must not leave a key behind, or the
        // in-flight count would stay above 0.
        QVERIFY(!QCoro::waitFor(ActorQuickActions::run(row, "archive", row->actor(), "events", {},
                                                       ZelSwipeTrigger::swipe)));
        QCOMPARE(ActorQuickActions::inFlightCount(), 0);
    }

    // Assistive technology gets the trailing actions under their labels, not their ids, so "Star"
    // is what doAction() takes. The names have to follow the state, because after the run the same
    // place offers "Unstar".
    void screenReadersRunTheActionsOfTheRow()
    {
        ThemedWindow window;
        const auto actor = actorOf({{"id", "ax"}, {"title", "Plan"}});
        auto *row = window.add(new ActorCardEvent(actor, "events"));
        window.show();
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(row->swipeActions());
        QVERIFY(iface && iface->actionInterface());
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Plan"));
        QCOMPARE(iface->actionInterface()->actionNames(), (QStringList{"Star", "Mute", "More"}));
        iface->actionInterface()->doAction(QStringLiteral("Star"));
        QVERIFY(actor->starred);
        // The action runs without sliding the row, so no open swipe is left behind.
        QCOMPARE(row->swipeActions()->offset(), 0.0);
        // The new state is what the row now reads out.
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Plan, starred"));
        QCOMPARE(iface->actionInterface()->actionNames(), (QStringList{"Unstar", "Mute", "More"}));
        // The star was set before any answer; the gate is opened here so that the run ends and its
        // capture line, with the trigger a11y, can be checked.
        m_api->gate.answer(true);
        QTRY_COMPARE(ActorQuickActions::inFlightCount(), 0);
        QTRY_VERIFY(m_analytics.contains(
            "capture list_swipe_action list=events,action=star,trigger=a11y,result=ok"));
    }

    void theKeyboardReachesTheRowMenu()
    {
        ThemedWindow window;
        const auto actor = actorOf({{"id", "kb"}, {"title", "Plan"}, {"unreadReactions", 1}});
        auto *row = window.add(new ActorCardEvent(actor, "chats"));
        int opened = 0;
        row->setOnTap([&] { ++opened; });
        window.show();
        // The row passes its focus on to the swipe widget, so that is where the key events are
        // sent.
        QCOMPARE(row->focusProxy(), row->swipeActions());
        QTest::keyClick(row->swipeActions(), Qt::Key_Return);
        QCOMPARE(opened, 1);
        // Shift+F10 is the usual key for a context menu. There is no QuickActionMenu around this
        // row, so the popup form opens.
        QTest::keyClick(row->swipeActions(), Qt::Key_F10, Qt::ShiftModifier);
        RowMenuPopup *menu = RowMenuPopup::current();
        QVERIFY(menu);
        QCOMPARE(menu->titles(),
                 (QStringList{"Mark as read", "Star", "Copy link", "Mute notifications"}));
        QTest::keyClick(menu, Qt::Key_Return); // the first entry
        // The chosen entry may run after the key event has returned, so its effect is polled. The
        // gate is answered after that, when the call is known to be waiting.
        QTRY_COMPARE(actor->unreadReactions, 0);
        m_api->gate.answer(true);
        QTRY_COMPARE(ActorQuickActions::inFlightCount(), 0);
        QTRY_VERIFY(m_analytics.contains(
            "capture list_swipe_action list=chats,action=read,trigger=menu,result=ok"));
    }

    // The menu's copy action: the actor's web address goes to the clipboard;
    // an identifier that cannot be a path segment gives no address, which is
    // logged once and leaves the clipboard and the client as they were.
    void copyLinkFromTheRowMenu()
    {
        // The expected link starts with this address. It is a global setting, so the slot's last
        // line clears it again.
        Config::setCurrentSite(QStringLiteral("https://zel.test"));
        QList<LogRecord> records;
        // The listener writes into the local list above, which is why it is removed before the
        // slot ends.
        const int listener = Logger::addListener([&](const LogRecord &r) { records << r; });
        ThemedWindow window;
        auto *bad = window.add(new ActorCardEvent(actorOf({{"id", ".."}}), "events"));
        auto *good = window.add(new ActorCardEvent(actorOf({{"id", "a 1"}}), "events"));
        window.show();
        // A known text makes any write by the refused copy visible; an empty clipboard could not
        // show one that stored nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("held before"));
        // Both actors are read, unstarred and unmuted, so the menu opens on "Star" and one step
        // down reaches "Copy link". The titles are checked first, because the key presses depend
        // on that order.
        auto copyThroughTheMenu = [](ActorCardEvent *row) {
            QTest::keyClick(row->swipeActions(), Qt::Key_F10, Qt::ShiftModifier);
            RowMenuPopup *menu = RowMenuPopup::current();
            QVERIFY(menu);
            QCOMPARE(menu->titles(), (QStringList{"Star", "Copy link", "Mute notifications"}));
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        };

        copyThroughTheMenu(bad);
        // Counts warnings with exactly this message, so other log records do not disturb the
        // result.
        auto refusals = [&records] {
            int n = 0;
            for (const LogRecord &r : records)
                n += r.level == LogLevel::Warning &&
                     r.message == QLatin1String("[actor_row] The actor has no link to copy");
            return n;
        };
        // The copy may finish after the key press, so the warning is awaited first. Checked
        // earlier, the clipboard and toasts would look untouched simply because nothing had run
        // yet.
        QTRY_COMPARE(refusals(), 1);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("held before"));
        QVERIFY(m_toasts.isEmpty());

        // The client goes on: the next row's link is copied as usual.
        copyThroughTheMenu(good);
        // The workspace comes from actorOf(), and the space in the id "a 1" is percent-encoded as
        // %20.
        QTRY_COMPARE(QGuiApplication::clipboard()->text(),
                     QStringLiteral("https://zel.test/actors_graph/ws-acme/view/a%201"));
        QCOMPARE(m_toasts, QStringList{QStringLiteral("copied")});
        // Still 1: the good link adds no warning, and the bad one is not logged a second time.
        QCOMPARE(refusals(), 1);
        for (const LogRecord &r : records)
            QVERIFY2(!r.message.startsWith(QLatin1String("uncaught")), qPrintable(r.message));
        Logger::removeListener(listener);
        Config::setCurrentSite(std::nullopt);
    }

    void aSwipeOnTheRowRunsTheQuickAction()
    {
        // Swipe animations get a clock of their own, so the settling can be moved forward by hand
        // while kNow stays put for the rest.
        ManualClock swipeClock;
        ZelSwipeActions::setClock(&swipeClock);
        const auto actor = actorOf({{"id", "sw"}, {"title", "Row"}});
        {
            // The inner block destroys the window and its row before the swipe clock is taken
            // away, so the row does not outlive the clock it uses.
            ThemedWindow window(ZelBrightness::light, QSize(400, 200));
            // Without margins the row can fill the 400 px of the window, which the drag distance
            // below relies on.
            window.layout->setContentsMargins(0, 0, 0, 0);
            auto *row = window.add(new ActorCardEvent(actor, "events"));
            window.show();
            ZelSwipeActions *swipe = row->swipeActions();
            const int before = row->rebuilds();
            swipe->dragStart();
            // Dragging 320 of 400 px is 80 % of the width. The release has a velocity of 0, so the
            // distance alone makes this a full swipe, which starts the first trailing action.
            swipe->dragUpdate(-320);
            swipe->dragEnd(0);
            QVERIFY(actor->starred); // a full swipe stars at once
            QVERIFY(row->rebuilds() > before);
            // The row rebuilt itself with the new state while the call still waits, so the same
            // place now offers the way back.
            QCOMPARE(swipe->trailing().first().id, QStringLiteral("unstar"));
            QVERIFY(row->card()->showsStar());
            m_api->gate.answer(true);
            QTRY_COMPARE(ActorQuickActions::inFlightCount(), 0);
            QVERIFY(actor->starred);
            // Moves just past the settle time, after which the row must have dropped its animation
            // controller.
            swipeClock.advance(ZelSwipeActions::kSettleMs + 50);
            QVERIFY(!swipe->hasController());
        }
        ZelSwipeActions::setClock(nullptr);
    }
};

int main(int argc, char **argv)
{
    // Widgets and the clipboard need the application object, so it is created before the tests
    // run. The exit status is what qExec() returns, which is 0 when no test failed.
    QApplication app(argc, argv);
    TstActorRow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_actor_row.moc"
