// The avatar views offscreen: the user avatar follows the session, the actor
// avatar picks picture, initials or user and follows the actor's changes, the
// API tag; the reaction pill's look; the user card.
#include "image_test_support.h"
#include "view_fixture.h"

#include "api/config.h"
#include "api/rpc/api_config.h"
#include "context_menu.h"
#include "context_menu_box.h"
#include "core/routing/zel_router.h"
#include "kit_check_box.h"
#include "kit_pill.h"
#include "menu_animation_controller.h"
#include "models/session_user.h"
#include "models/zel_actor.h"
#include "overlay_menu_widget.h"
#include "providers/zel.h"
#include "quick_action_anchor.h"
#include "quick_action_menu.h"
#include "user_card.h"
#include "zel_avatar.h"
#include "zel_avatar_actor.h"
#include "zel_avatar_picture.h"
#include "zel_avatar_text.h"
#include "zel_image.h"
#include "zel_image_cache.h"
#include "zel_reaction_button.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace zel;
using zeldev_json = nlohmann::ordered_json;

// Checks the avatar views, the reaction pill and the user card against sessions, users and actors
// built in memory, comparing what the views expose and, in places, the pixels they paint. Each
// test takes its workspace from the global session notifier, fills a themed window with the view,
// then changes the session, the actor or the selection and looks at the view again. Pictures come
// either from inline addresses, which load, or from a loopback download address, which fails, so
// both outcomes are covered. The JSON type is registered as a metatype because data rows carry it
// through QFETCH.
Q_DECLARE_METATYPE(zeldev_json)

namespace {

// Everything not passed keeps its default. In particular there are no logins, so a card made from
// this user has no e-mail line until a test adds one.
ZelUser userOf(qint64 id, qint64 saId, QString nick, QString type = {})
{
    ZelUser u;
    u.id = id;
    u.saId = saId;
    u.nick = std::move(nick);
    u.type = std::move(type);
    return u;
}

// A workspace whose avatars are inline pictures, so the views load without a network.
void selectWorkspace(const QString &avatarPath)
{
    auto config = std::make_shared<ApiConfig>();
    // The path may hold placeholders for the workspace and the user. An inline picture has none,
    // so the same picture serves whatever user id an avatar is given.
    config->avatarPath = avatarPath;
    ZelSelectedWorkspace workspace;
    workspace.id = QStringLiteral("acme");
    workspace.config = config;
    // The session user is id 1 with saId 101. Rows below depend on it: the one-to-one chat must
    // skip participant 1, and reactions stored under key "1" count as one's own.
    zelNotifier().setStateForTest(ZelState{userOf(1, 101, QStringLiteral("Me")), workspace});
}

std::shared_ptr<ZelActor> actorOf(const zeldev_json &json)
{
    // The same workspace id that selectWorkspace() puts into the session.
    return ZelActor::fromJson(json, "acme");
}

// Waits up to five seconds for the first image below the view and hands the view back, so it can
// wrap an expression. It returns at once when there is no image, and it does not report a timeout:
// callers compare the image's state themselves.
template <class T> T *waitLoaded(T *view)
{
    auto *image = view->template findChild<ZelImage *>();
    // The spy sees only signals emitted after it is made, so an image that has already ended would
    // cost the full five seconds without this check.
    if (image && image->state() != ZelImage::State::loaded &&
        image->state() != ZelImage::State::failed)
        QSignalSpy(image, &ZelImage::settled).wait(5000);
    return view;
}

} // namespace

// The tests share process-wide state: the session, the image cache, the router and the card's info
// opener. init() sets up the first two; tests that use the other two clear them again.
class TstAvatarViews : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once, and init() leaves the site alone. The download address expected in
    // actorAvatarChoice() is built on it.
    void initTestCase()
    {
        // Downloads go to a loopback port where nothing listens: they fail at once.
        Config::setCurrentSite(QStringLiteral("https://127.0.0.1:9"));
    }
    // Qt Test calls this before every data row as well as before every plain test, so no row sees
    // the session left by the one before.
    void init()
    {
        ZelImageCache::instance().resetForTest();
        selectWorkspace(zeltest::pngAddress(80, 80, QColor(200, 30, 30)));
    }

    // The checks follow each session change directly, with no turn of the event loop between, so
    // the avatar has to add or drop its image while the notifier is still notifying.
    void userAvatarFollowsTheSession()
    {
        zeltest::ThemedWindow window;
        // Takes away the workspace that init() has just selected, so the avatar is built without
        // one.
        zelNotifier().setStateForTest(ZelState{});
        // Not shown: the addresses below name a host that is not there.
        auto *avatar = window.add(new ZelAvatar(7, 40));
        // No workspace: an empty box.
        QVERIFY(!avatar->image());
        QCOMPARE(avatar->size(), QSize(0, 0));

        // With workspace "acme" and user 7 the placeholders become "acme/7", and the trailing
        // 52x52 is expected to come out as 350x350, not as written.
        selectWorkspace(QStringLiteral("https://cdn.example.com/{workspaceId}/{userId}/52x52"));
        QVERIFY(avatar->image());
        QCOMPARE(avatar->size(), QSize(40, 40));
        const QString address = avatar->image()->address();
        QCOMPARE(address, zelNotifier().state().workspace->config->avatar(7));
        // The session notifier's selected workspace names the address.
        QCOMPARE(address, QStringLiteral("https://cdn.example.com/acme/7/350x350"));
        // The session user is 1 while the avatar shows 7, so the address above must have used the
        // avatar's own id.
        QCOMPARE(SessionUser::currentId(), std::optional<qint64>(1));
        QCOMPARE(avatar->image()->fit(), ZelBoxFit::contain);

        zelNotifier().setStateForTest(ZelState{});
        QVERIFY(!avatar->image());
        QCOMPARE(avatar->size(), QSize(0, 0));
        QVERIFY(!SessionUser::current());
    }

    void userAvatarDrawsTheLoadedPictureInACircle()
    {
        zeltest::ThemedWindow window;
        auto *avatar = waitLoaded(window.add(new ZelAvatar(7, 40)));
        window.show();
        // Returns at once if the first wait already saw the load end.
        waitLoaded(avatar);
        // The source picture is 80 wide, so at a device pixel ratio of 1 the width of 40 expected
        // next means it was scaled down and not kept at full size.
        QCOMPARE(avatar->image()->state(), ZelImage::State::loaded);
        // Decoded at the drawn width.
        QCOMPARE(avatar->image()->image().width(), 40 * int(avatar->devicePixelRatioF()));
        // The picture is one flat colour, so scaling cannot alter the centre pixel and an exact
        // comparison holds.
        const QImage shot = avatar->grab().toImage();
        QCOMPARE(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(200, 30, 30));
        // The corner lies outside the circle.
        QVERIFY(shot.pixelColor(1, 1) != QColor(200, 30, 30));
    }

    void actorAvatarChoice_data()
    {
        QTest::addColumn<zeldev_json>("json");
        // The kind travels as an int, which needs no metatype of its own.
        QTest::addColumn<int>("kind");
        // Holds the picture's name for a picture row and the title for the others.
        QTest::addColumn<QString>("text");
        // The choice carries -1 when it does not pick a user.
        QTest::addColumn<qint64>("saId");
        // Picture, group title and user are all present, so this row fixes the order: the picture
        // comes before both others.
        QTest::newRow("picture wins")
            << zeldev_json{{"id", "a1"},
                           {"picture", "pic-1.png"},
                           {"title", "Design"},
                           {"data", {{"chatType", "group"}}},
                           {"user", {{"id", 5}, {"saId", 505}}}}
            << int(ZelAvatarActor::Kind::picture) << "pic-1.png" << qint64(-1);
        // The same shape without a picture: in a group chat the title is preferred to user 505.
        QTest::newRow("group chat: initials of the title")
            << zeldev_json{{"id", "a2"},
                           {"title", "design team"},
                           {"data", {{"chatType", "group"}}},
                           {"user", {{"id", 5}, {"saId", 505}}}}
            << int(ZelAvatarActor::Kind::initials) << "design team" << qint64(-1);
        // The actor's own user is the session user, so 303 can only come from the access list,
        // from the entry that is not user 1.
        QTest::newRow("one-to-one chat: the other participant")
            << zeldev_json{{"id", "a3"},
                           {"ref", "p2pConversation_1_3"},
                           {"data", {{"chatType", "p2p"}}},
                           {"user", {{"id", 1}, {"saId", 101}}},
                           {"access",
                            {{{"userId", 1}, {"saId", 101}, {"name", "Me"}},
                             {{"userId", 3}, {"saId", 303}, {"name", "Chiara"}}}}}
            << int(ZelAvatarActor::Kind::user) << "" << qint64(303);
        // Without a chat type the title does not lead to initials. The user is picked, and the
        // expected text is empty although the actor is titled "Kickoff".
        QTest::newRow("event: the actor's user")
            << zeldev_json{{"id", "a4"}, {"title", "Kickoff"}, {"user", {{"id", 5}, {"saId", 505}}}}
            << int(ZelAvatarActor::Kind::user) << "" << qint64(505);
    }
    void actorAvatarChoice()
    {
        QFETCH(zeldev_json, json);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(qint64, saId);
        const auto actor = actorOf(json);
        // The choice is checked first as a plain function of the actor; the view built below must
        // then hold the matching kind of avatar.
        const ZelAvatarActor::Choice c = ZelAvatarActor::choiceFor(*actor);
        QCOMPARE(int(c.kind), kind);
        QCOMPARE(c.kind == ZelAvatarActor::Kind::picture ? c.picture : c.title, text);
        QCOMPARE(c.saId, saId);

        zeltest::ThemedWindow window;
        auto *view = window.add(new ZelAvatarActor(actor, 44));
        window.show();
        switch (ZelAvatarActor::Kind(kind)) {
        case ZelAvatarActor::Kind::picture: {
            auto *picture = qobject_cast<ZelAvatarPicture *>(view->avatar());
            QVERIFY(picture);
            // A bare picture name is resolved against the site set in initTestCase(), under its
            // download path.
            QCOMPARE(picture->image()->address(),
                     QStringLiteral("https://127.0.0.1:9/api/1.0/download/pic-1.png"));
            // Nothing answers on that port, so the load ends as failed and the view must reach
            // that state instead of staying in loading.
            waitLoaded(picture);
            QCOMPARE(picture->image()->state(), ZelImage::State::failed);
            break;
        }
        case ZelAvatarActor::Kind::initials: {
            auto *initials = qobject_cast<ZelAvatarText *>(view->avatar());
            QVERIFY(initials);
            // The view holds the title (its accessible name) and paints the
            // initials of that name, so check them on what the view holds.
            QCOMPARE(initials->accessibleName(), text);
            // "design team" gives the first letters of its two words in capitals: DT.
            QCOMPARE(ZelAvatarText::initials(initials->accessibleName()), QStringLiteral("DT"));
            break;
        }
        case ZelAvatarActor::Kind::user:
            QCOMPARE(qobject_cast<ZelAvatar *>(view->avatar())->saId(), saId);
            break;
        }
    }

    void actorAvatarFollowsTheActor()
    {
        const auto actor = actorOf(zeldev_json{{"id", "g1"},
                                               {"title", "ada lovelace"},
                                               {"data", {{"chatType", "group"}}},
                                               {"user", {{"id", 5}, {"saId", 505}}}});
        zeltest::ThemedWindow window;
        auto *view = window.add(new ZelAvatarActor(actor, 44));
        window.show();
        // The guarded pointer turns null when the inner avatar is deleted, which tells a replaced
        // view from one that was kept.
        QPointer<QWidget> first = view->avatar();
        QVERIFY(qobject_cast<ZelAvatarText *>(first.data()));
        QCOMPARE(first->accessibleName(), QStringLiteral("ada lovelace"));

        // An unrelated change keeps the same view (no blink).
        actor->update(ZelActor::Changes{.starred = true});
        QCOMPARE(view->avatar(), first.data());

        // A new title replaces the inner avatar, and the old one must be gone as soon as update()
        // returns. A deferred deletion would leave the guarded pointer set here.
        actor->update(ZelActor::Changes{.title = QStringLiteral("Grace Hopper")});
        QVERIFY(!first);
        QCOMPARE(view->avatar()->accessibleName(), QStringLiteral("Grace Hopper"));
        QCOMPARE(view->choice().title, QStringLiteral("Grace Hopper"));

        // Assigning the field tells nobody, so the listeners are notified by hand.
        actor->picture = QStringLiteral("new.png");
        actor->notifyListeners();
        QVERIFY(qobject_cast<ZelAvatarPicture *>(view->avatar()));
        waitLoaded(view->avatar());
        // After three changes there is still one listener, so swapping the inner avatar adds no
        // registration. Deleting the view must bring the count to zero, since the actor outlives
        // it here.
        QCOMPARE(actor->listenerCount(), 1);
        delete view;
        QCOMPARE(actor->listenerCount(), 0);
    }

    // The tag needs both conditions, a user of type "api" and the flag; two of the rows take away
    // one each.
    void apiTag_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<bool>("tag");
        QTest::newRow("API user with the flag") << "api" << true << true;
        QTest::newRow("API user without the flag") << "api" << false << false;
        QTest::newRow("person with the flag") << "" << true << false;
    }
    void apiTag()
    {
        QFETCH(QString, type);
        QFETCH(bool, flag);
        QFETCH(bool, tag);
        const auto actor = actorOf(
            zeldev_json{{"id", "e1"},
                        {"title", "Bot"},
                        {"user", {{"id", 9}, {"saId", 909}, {"type", type.toStdString()}}}});
        zeltest::ThemedWindow window;
        // The holder has no layout, so the positions given with move() stay as they are.
        auto *holder = window.add(new QWidget);
        holder->setFixedSize(120, 80);
        auto *view = new ZelAvatarActor(actor, 44, flag, holder);
        view->move(30, 20);
        window.show();
        // The choice reports an API user whatever the flag says; only the badge depends on both.
        QCOMPARE(view->choice().apiUser, type == QLatin1String("api"));
        QCOMPARE(bool(view->badge()), tag);
        if (!tag)
            return;
        // Beside the avatar, not inside its box: 2 before the start, 5 above the top.
        QCOMPARE(view->badge()->parentWidget(), holder);
        // The avatar is at (30, 20), so the badge belongs at 30 - 2 = 28 and 20 - 5 = 15.
        QCOMPARE(view->badge()->pos(), QPoint(28, 15));
        QVERIFY(view->badge()->isVisible());
        QCOMPARE(view->badge()->accessibleName(), QStringLiteral("API"));
        QVERIFY(view->badge()->width() > 12 && view->badge()->height() >= 10);
        // The badge is a sibling and does not move along by itself; the view has to carry it. From
        // (40, 30) it lands on (38, 25).
        view->move(40, 30);
        QCOMPARE(view->badge()->pos(), QPoint(38, 25));
        // The holder is the badge's parent and is still alive, so Qt's ownership would keep the
        // badge. Its removal has to come from the avatar view.
        QPointer<QWidget> badge = view->badge();
        delete view;
        QVERIFY(!badge);
    }

    void reactionLook_data()
    {
        QTest::addColumn<int>("type");
        // The rights on the actor itself; the next column holds the reactions already given by
        // user 1.
        QTest::addColumn<zeldev_json>("privs");
        QTest::addColumn<zeldev_json>("mine");
        QTest::addColumn<int>("tone");
        QTest::addColumn<bool>("solid");
        const zeldev_json none = zeldev_json::object();
        const int sign = int(ReactionType::sign);
        const int done = int(ReactionType::done);
        const int reject = int(ReactionType::reject);
        // For signing and doing, a solid pill means the user may act and has not yet. Once the
        // reaction is given the tone stays but the fill goes, and without either the pill is
        // neutral.
        QTest::newRow("may sign, has not")
            << sign << zeldev_json{{"sign", true}} << none << int(KitTone::primary) << true;
        QTest::newRow("has signed") << sign << zeldev_json{{"sign", true}}
                                    << zeldev_json{{"sign", 1}} << int(KitTone::primary) << false;
        QTest::newRow("may not sign") << sign << none << none << int(KitTone::neutral) << false;
        // The right is called "execute" while the reaction is stored as "done", so the two keys
        // differ for this type.
        QTest::newRow("may execute")
            << done << zeldev_json{{"execute", true}} << none << int(KitTone::success) << true;
        // No rights are given here, yet the tone is success: a reaction already given counts even
        // without the right.
        QTest::newRow("has done") << done << none << zeldev_json{{"done", 1}}
                                  << int(KitTone::success) << false;
        QTest::newRow("may not execute") << done << none << none << int(KitTone::neutral) << false;
        // Rejecting works the other way round: solid means the reaction was given, and the tone is
        // error in both rows.
        QTest::newRow("has rejected")
            << reject << none << zeldev_json{{"reject", 1}} << int(KitTone::error) << true;
        QTest::newRow("has not rejected") << reject << none << none << int(KitTone::error) << false;
        // The signing right and a signature are both present and must not colour a pill of another
        // type.
        QTest::newRow("other type") << int(ReactionType::view) << zeldev_json{{"sign", true}}
                                    << zeldev_json{{"sign", 1}} << int(KitTone::neutral) << false;
    }
    void reactionLook()
    {
        QFETCH(int, type);
        QFETCH(zeldev_json, privs);
        QFETCH(zeldev_json, mine);
        QFETCH(int, tone);
        QFETCH(bool, solid);
        zeldev_json json{{"id", "ev1"},
                         {"title", "Contract"},
                         {"privs", privs},
                         {"access",
                          {{{"userId", 1}, {"privs", {{"sign", true}, {"execute", true}}}},
                           {{"userId", 2}, {"privs", {{"sign", true}, {"execute", true}}}}}}};
        // Statistics are keyed by user id. User 2 has signed in every row, so a look that counted
        // anybody's signature as one's own would fail "may sign, has not".
        json["reactionsStats"] = zeldev_json{{"1", mine}, {"2", {{"sign", 1}}}};
        const auto actor = actorOf(json);
        const ZelReactionButton::Look look = ZelReactionButton::lookFor(*actor, ReactionType(type));
        QCOMPARE(int(look.tone), tone);
        QCOMPARE(look.solid, solid);
        // The signing pill's count must be the actor's own text, while a view reaction shows none.
        if (ReactionType(type) == ReactionType::sign)
            QCOMPARE(look.count, actor->countSignString());
        if (ReactionType(type) == ReactionType::view)
            QVERIFY(look.count.isEmpty());
    }

    void reactionPillIsAnnouncedAndFollowsTheActor()
    {
        // Two people hold the signing right and nobody has signed, which gives the 0/2 expected
        // below.
        const auto actor = actorOf(zeldev_json{{"id", "ev2"},
                                               {"privs", {{"sign", true}}},
                                               {"access",
                                                {{{"userId", 1}, {"privs", {{"sign", true}}}},
                                                 {{"userId", 2}, {"privs", {{"sign", true}}}}}}});
        zeltest::ThemedWindow window;
        auto *pill = window.add(new ZelReactionButton(actor, ReactionType::sign));
        window.show();
        QCOMPARE(pill->accessibleName(), QStringLiteral("Signatures 0/2"));
        QVERIFY(pill->look().solid);
        QCOMPARE(pill->pill()->label()->text(), QStringLiteral("0/2"));
        QCOMPARE(pill->layout()->contentsMargins().right(), 4);
        // Not a button: no focus, no tap.
        QCOMPARE(pill->focusPolicy(), Qt::NoFocus);

        // User 1 is the session user, so this one call changes both the count, to 1/2, and the
        // fill, which goes because one's own signature is now there.
        actor->addReaction(1, ReactionType::sign);
        QCOMPARE(pill->accessibleName(), QStringLiteral("Signatures 1/2"));
        QVERIFY(!pill->look().solid);
        QCOMPARE(pill->look().tone, KitTone::primary);
        QCOMPARE(pill->pill()->label()->text(), QStringLiteral("1/2"));
    }

    void userCardTexts_data()
    {
        QTest::addColumn<QString>("nick");
        QTest::addColumn<QString>("shown");
        // The limit is 100 characters: a nick of 101 keeps its first 100 and gains three dots, so
        // it ends up longer than the original.
        const QString hundred(100, u'n');
        QTest::newRow("exactly 100") << hundred << hundred;
        QTest::newRow("101") << hundred + u'x' << hundred + QStringLiteral("...");
        QTest::newRow("short") << "Ada"
                               << "Ada";
    }
    void userCardTexts()
    {
        QFETCH(QString, nick);
        QFETCH(QString, shown);
        ZelUser user = userOf(3, 303, nick);
        QCOMPARE(UserCard::nickText(user), shown);
        // At 4000 pixels the 103 characters have ample room, so the window's width plays no part
        // in the result.
        zeltest::ThemedWindow window(ZelBrightness::light, QSize(4000, 200));
        auto *card = window.add(new UserCard(user, false, {}));
        window.show();
        QCOMPARE(card->nickLabel()->text(), shown);
        // A nick that looks like markup is shown as typed and not rendered.
        QCOMPARE(card->nickLabel()->textFormat(), Qt::PlainText);
        // No e-mail: a single line, no box.
        QVERIFY(!card->emailLabel());
        QVERIFY(!card->checkBox());
        QCOMPARE(card->menuTag(), QStringLiteral("3"));
    }

    // The selected card's box is the kit's: filled with the accent and ticked
    // in its foreground, in either brightness; it comes and goes in place.
    void userCardBoxIsTheKitsBox_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void userCardBoxIsTheKitsBox()
    {
        QFETCH(bool, dark);
        zeltest::ThemedWindow window(dark ? ZelBrightness::dark : ZelBrightness::light,
                                     QSize(420, 120));
        auto *card =
            window.add(new UserCard(userOf(3, 303, QStringLiteral("Chiara Rossi")), false, {}));
        window.show();
        QVERIFY(!card->isSelected());
        // Kept from before the box exists, to compare with the place of the text at the end.
        const QRect nick = card->nickLabel()->geometry();
        card->setSelected(true);
        QTRY_VERIFY(card->checkBox() && card->checkBox()->isVisible());
        // The cast fails for a plain check box, which is how the kit's own box is told apart.
        auto *box = qobject_cast<KitCheckBox *>(card->checkBox());
        QVERIFY2(box, "the row's box is not the kit's");
        const ZelColors &c = ZelThemeContext::zel(card);
        const QImage shot = card->grab().toImage();
        // The box reports its square in its own coordinates; it is moved into the card's, because
        // the picture is of the whole card.
        const QRect inner = box->boxRect().translated(box->mapTo(card, QPoint()));
        // A corner inside the rounding, the middle of the tick's long stroke.
        const qreal dpr = shot.devicePixelRatio();
        // Points are in logical units and the picture in device pixels: at a ratio of 2 the point
        // (20, 10) reads pixel (40, 20).
        auto at = [&](QPoint p) { return shot.pixelColor(p * dpr); };
        // Taking rgb() leaves transparency out of the comparison.
        QCOMPARE(at(inner.topLeft() + QPoint(5, 14)).rgb(), c.primary.fill.q().rgb());
        const QColor tick = at(inner.topLeft() + QPoint(10, 9));
        const QColor onFill = c.primary.onFill.q();
        // The stroke is smoothed against the fill, so each channel may be up to 39 away from the
        // pure foreground.
        QVERIFY2(std::abs(tick.red() - onFill.red()) < 40 &&
                     std::abs(tick.green() - onFill.green()) < 40 &&
                     std::abs(tick.blue() - onFill.blue()) < 40,
                 qPrintable(tick.name()));
        // The row's tag is in the name, so the light and dark pictures do not overwrite each
        // other.
        QVERIFY(shot.save(QDir::temp().filePath(
            QStringLiteral("user_card_selected_%1.png").arg(QTest::currentDataTag()))));
        // Unselected again: the box hides; picking never moves the texts' start.
        card->setSelected(false);
        QVERIFY(!card->isSelected());
        // Once made, the box is hidden and not deleted, whereas a card that was never selected has
        // none at all.
        QVERIFY(card->checkBox()->isHidden());
        QTRY_COMPARE(card->nickLabel()->geometry().topLeft(), nick.topLeft());
    }

    void userCardTapSelectionAndInfo()
    {
        ZelUser user = userOf(3, 303, QStringLiteral("Chiara Rossi"));
        ZelUserLogin login;
        login.login = QStringLiteral("chiara@example.com");
        // A login of this type supplies the e-mail line, which the cards without logins lack.
        login.type = ZelUserLoginType::email;
        user.logins = {login};
        int taps = 0;
        zeltest::ThemedWindow window;
        // Built as selected, so the box is there from the start and can be clicked below.
        auto *card = window.add(new UserCard(user, true, [&] { ++taps; }));
        window.show();
        QVERIFY(card->emailLabel());
        QCOMPARE(card->emailLabel()->text(), QStringLiteral("chiara@example.com"));
        QVERIFY(card->checkBox()->isChecked());
        // The box shows the selection only: a click on it is the card's tap.
        QTest::mouseClick(card->checkBox(), Qt::LeftButton);
        QVERIFY(card->checkBox()->isChecked());
        QCOMPARE(taps, 1);
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(200, 10));
        QCOMPARE(taps, 2);

        // "Info" opens the user's information with the id and the record.
        QCOMPARE(card->infoAction()->text(), QStringLiteral("Info"));
        qint64 openedId = 0;
        ZelUser opened;
        // The opener is shared by all cards and captures local variables by reference, so it must
        // not outlive this function.
        UserCard::setInfoOpener([&](qint64 id, const ZelUser &u) {
            openedId = id;
            opened = u;
        });
        card->infoAction()->trigger();
        // Cleared before the comparisons, because a failing QCOMPARE leaves the function at once.
        UserCard::setInfoOpener({});
        QCOMPARE(openedId, 3);
        QCOMPARE(opened, user);
        // Opening the information does not count as a tap on the card.
        QCOMPARE(taps, 2);
    }

    // The card wears the app's context menu: a secondary click through the
    // window lifts the row (tag: the user id) with "Info" below it; a primary
    // click through the window is still the card's tap.
    void userCardMenuLiftsTheRow()
    {
        // Without animations the menu's states do not depend on animation timing.
        qam::MenuAnimationController::setAnimationsEnabled(false);
        const ZelUser user = userOf(3, 303, QStringLiteral("Chiara Rossi"));
        int taps = 0;
        zeltest::ThemedWindow window(ZelBrightness::light, QSize(400, 600));
        window.layout->setContentsMargins(0, 0, 0, 0);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->addSpacing(100);
        auto *card = new UserCard(user, false, [&] { ++taps; });
        column->addWidget(card);
        column->addStretch();
        // The menu host wraps the page, and the card's anchor has to find it from inside. The test
        // waits for that link before clicking.
        auto *host = window.add(new qam::QuickActionMenu(page));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(window.root.get()));
        QTRY_VERIFY(card->contextMenu()->anchor()->host());
        QCOMPARE(card->contextMenu()->tag(), QStringLiteral("3"));
        QCOMPARE(card->menuTag(), QStringLiteral("3"));
        // Clicks go to the window, so Qt picks the widget under the point as it does for real
        // input, unlike a click sent straight to the card.
        QWindow *handle = window.root->windowHandle();
        // The point lies on the nick's label, so both buttons also have to work through the card's
        // child.
        const QPoint at = card->nickLabel()->mapTo(window.root.get(), QPoint(4, 4));

        QTest::mouseClick(handle, Qt::LeftButton, {}, at);
        QTRY_COMPARE(taps, 1);
        QVERIFY(!host->state()->isMenuDisplayed());

        QTest::mouseClick(handle, Qt::RightButton, {}, at);
        QTRY_VERIFY(host->state()->isMenuDisplayed());
        QCOMPARE(host->state()->currentTag(), QStringLiteral("3"));
        QTRY_VERIFY(card->contextMenu()->isOpen()); // the row is lifted
        qam::OverlayMenuWidget *overlay = host->state()->currentOverlay();
        QVERIFY(overlay);
        // The overlay keeps the menu box as its bottom view; "Info" must be its single item.
        auto *box = qobject_cast<ContextMenuBox *>(overlay->config().bottomView.data());
        QVERIFY(box);
        QCOMPARE(box->items().size(), 1);
        QCOMPARE(box->items().first()->text(), QStringLiteral("Info"));
        QVERIFY(!box->findChildren<QMenu *>().size());
        window.root->grab().save(QDir::temp().filePath("user_card_menu.png"));

        qint64 openedId = 0;
        UserCard::setInfoOpener([&](qint64 id, const ZelUser &) { openedId = id; });
        QTest::mouseClick(box->items().first(), Qt::LeftButton);
        // Waits, as the opener need not have been called by the time the click returns.
        QTRY_COMPARE(openedId, 3);
        UserCard::setInfoOpener({});
        QTRY_VERIFY(!host->state()->isMenuDisplayed());
        // Still the one tap from the primary click: neither the secondary click nor the choice in
        // the menu added another.
        QCOMPARE(taps, 1);
    }

    void userCardInfoPushesTheUserRoute()
    {
        ZelRouter &router = ZelRouter::instance();
        // The router is one object for the whole process, so it is reset both before its routes
        // are set and after the checks.
        router.resetForTest();
        router.setRoutes(
            {RouteDef{QStringLiteral("/home"), {}, {}}, RouteDef{QStringLiteral("/user"), {}, {}}});
        router.go(QStringLiteral("/home"));
        const ZelUser user = userOf(3, 303, QStringLiteral("Chiara"));
        UserCard::openUserInfo(3, user);
        QCOMPARE(router.screenPath(), QStringLiteral("/user"));
        // The id travels in the query as text, so 3 is read back as "3".
        QCOMPARE(router.currentQuery().value(QStringLiteral("userId")), QStringLiteral("3"));
        router.resetForTest();
    }
};

// Widgets need a QApplication, so it is made before the test object and, as locals are destroyed
// in reverse order, outlives it. The result of qExec becomes the exit code, zero when every test
// passed.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstAvatarViews test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_avatar_views.moc"
