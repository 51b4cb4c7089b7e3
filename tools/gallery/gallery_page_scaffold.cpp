/*
 * Builds a sample page with people, actor avatars, reaction pills and images, all inside a page
 * frame with a title, a search action and a floating button. The pictures are painted in memory
 * and passed around as data addresses, and they are loaded into the image cache before the page is
 * drawn, because the gallery grabs it only once. If no workspace is selected, a test session is
 * installed whose avatar address is such a picture. The actors come from JSON literals whose user
 * ids agree with the sample people and the test user.
 */
#include "gallery_page_scaffold.h"

#include "api/rpc/api_config.h"
#include "kit_section_label.h"
#include "models/zel_actor.h"
#include "providers/zel.h"
#include "user_card.h"
#include "zel_avatar_actor.h"
#include "zel_call_avatar.h"
#include "zel_floating_button.h"
#include "zel_icon_assets.h"
#include "zel_image.h"
#include "zel_image_cache.h"
#include "zel_page.h"
#include "zel_reaction_button.h"

#include <QBuffer>
#include <QCoroTask>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace zel::gallery {

namespace {

// Returns the picture as a data address, so it can stand wherever an image address is expected.
// The gradient runs from corner to corner and has to cover the whole image, since a new QImage
// holds undefined pixels. The disc is sized by the height alone, so it stays round: 240 by 120
// puts its centre at (120, 50.4) with a radius of 24.
QString inlinePicture(int width, int height, QColor from, QColor to)
{
    QImage image(width, height, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, width, height);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.fillRect(image.rect(), g);
    p.setBrush(QColor(255, 255, 255, 160));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(width * 0.5, height * 0.42), height * 0.2, height * 0.2);
    // The painter must finish with the image before it is saved.
    p.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(buffer.data().toBase64());
}

// The gallery draws in one pass: pictures are put into the cache beforehand,
// so each view finds its own at once.
ZelImage *preloaded(ZelImage *view)
{
    // The load takes a decode width as well as an address, so the width is worked out from the
    // view's own fit and size. A picture cached at some other width might not be the one the view
    // looks for.
    const std::optional<int> width = ZelImage::decodeWidth(view->fit(), view->width(), 1.0);
    // This blocks in a local event loop until the picture is loaded, so other events can be
    // handled meanwhile.
    QCoro::waitFor(ZelImageCache::instance().load(view->address(), width));
    return view;
}

std::shared_ptr<ZelActor> actor(const Json &json)
{
    return ZelActor::fromJson(json, "gallery");
}

// The stretch at the end packs the views to the left at their own widths.
QWidget *row(std::initializer_list<QWidget *> views, int spacing = 12)
{
    auto *w = new QWidget;
    auto *layout = new QHBoxLayout(w);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(spacing);
    for (QWidget *v : views)
        layout->addWidget(v, 0, Qt::AlignVCenter);
    layout->addStretch();
    return w;
}

// The saId follows from the id: person 2 gets 102, the same pair that the sample event's user
// carries below. Without an email the user has no logins at all.
ZelUser person(qint64 id, QString nick, QString email = {})
{
    ZelUser u;
    u.id = id;
    u.saId = 100 + id;
    u.nick = std::move(nick);
    if (!email.isEmpty())
        u.logins = {ZelUserLogin{email, ZelUserLoginType::email}};
    return u;
}

} // namespace

QWidget *pageScaffoldPage()
{
    // A signed-in look: user avatars come from a workspace whose avatar
    // address is an inline picture.
    if (!zelNotifier().state().workspace) {
        auto config = std::make_shared<ApiConfig>();
        // The avatar address is the picture itself, so showing an avatar needs no request.
        config->avatarPath =
            inlinePicture(96, 96, QColor(0x87, 0x5B, 0xF7), QColor(0x29, 0x70, 0xFF));
        ZelSelectedWorkspace workspace;
        workspace.id = QStringLiteral("gallery");
        workspace.config = config;
        zelNotifier().setStateForTest(ZelState{person(1, QStringLiteral("Ada")), workspace});
    }
    const QString userPicture = zelNotifier().state().workspace->config->avatar(0);
    // Each width is a separate load. 44 is the size given to the actor avatars below.
    for (int width : {40, 44})
        QCoro::waitFor(ZelImageCache::instance().load(userPicture, width));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 8, 0, 96);
    column->setSpacing(0);

    auto *peopleLabel = new KitSectionLabel(QStringLiteral("People"));
    peopleLabel->setContentsMargins(16, 8, 16, 0);
    column->addWidget(peopleLabel);
    column->addWidget(
        new UserCard(person(2, QStringLiteral("Grace Hopper"), QStringLiteral("grace@example.com")),
                     true, [] {}));
    column->addWidget(new UserCard(person(3, QStringLiteral("Alan Turing")), false, [] {}));
    // A name of 120 wide letters without a space has no place to wrap, which shows how the card
    // treats a title that cannot fit.
    column->addWidget(new UserCard(person(4, QString(120, u'w')), false, [] {}));

    auto *avatarsLabel = new KitSectionLabel(QStringLiteral("Actor avatars"));
    avatarsLabel->setContentsMargins(16, 16, 16, 0);
    column->addWidget(avatarsLabel);
    auto *avatars = new QWidget;
    auto *avatarRow = new QHBoxLayout(avatars);
    avatarRow->setContentsMargins(24, 12, 16, 8);
    avatarRow->setSpacing(20);
    // The four actors differ in what an avatar can draw on: group chats with a title only, one of
    // them starting with a small accented letter, an actor whose user is of type "api", and one
    // with an ordinary user.
    const Json group{{"id", "g1"}, {"title", "Design team"}, {"data", {{"chatType", "group"}}}};
    const Json single{{"id", "g2"}, {"title", "émile zola"}, {"data", {{"chatType", "group"}}}};
    const Json bot{{"id", "e1"},
                   {"title", "Build bot"},
                   {"user", {{"id", 9}, {"saId", 909}, {"type", "api"}}}};
    const Json event{{"id", "e2"}, {"title", "Kickoff"}, {"user", {{"id", 2}, {"saId", 102}}}};
    for (const Json &json : {group, single, bot, event}) {
        auto *slot = new QWidget;
        // The slot has no layout, so the avatar is placed by hand. 44 in a slot of 56 leaves 6 on
        // each side, 8 above and 4 below.
        slot->setFixedSize(56, 56);
        auto *view = new ZelAvatarActor(actor(json), 44, true, slot);
        view->move(6, 8);
        avatarRow->addWidget(slot);
    }
    const QString callPicture =
        inlinePicture(160, 90, QColor(0x17, 0xB2, 0x6A), QColor(0x36, 0xBF, 0xFA));
    // No width is given here, unlike the avatar loads above, so the picture is loaded without a
    // decode width.
    QCoro::waitFor(ZelImageCache::instance().load(callPicture, std::nullopt));
    avatarRow->addWidget(new ZelCallAvatar(callPicture, 44));
    avatarRow->addStretch();
    column->addWidget(avatars);

    auto *pillsLabel = new KitSectionLabel(QStringLiteral("Reaction pills"));
    pillsLabel->setContentsMargins(16, 16, 16, 0);
    column->addWidget(pillsLabel);
    // Three users have rights on the contract: users 1 and 2 may sign and execute, user 3 may only
    // sign. User 1 is the one signed in when this page installs its own session.
    Json contract{{"id", "e3"},
                  {"title", "Contract"},
                  {"privs", {{"sign", true}, {"execute", true}}},
                  {"access",
                   {{{"userId", 1}, {"privs", {{"sign", true}, {"execute", true}}}},
                    {{"userId", 2}, {"privs", {{"sign", true}, {"execute", true}}}},
                    {{"userId", 3}, {"privs", {{"sign", true}}}}}}};
    // The keys are user ids as strings. User 2 has signed and marked it done and user 3 has
    // rejected, so each reaction occurs once and none comes from user 1.
    contract["reactionsStats"] = Json{{"2", {{"sign", 1}, {"done", 1}}}, {"3", {{"reject", 1}}}};
    const auto contractActor = actor(contract);
    // A copy under its own id in which user 1 has reacted too: sign now comes from users 1 and 2,
    // reject from users 1 and 3. Changing the first JSON after its actor was made would mix up the
    // two cases.
    Json signedJson = contract;
    signedJson["id"] = "e4";
    signedJson["reactionsStats"]["1"] = Json{{"sign", 1}, {"reject", 1}};
    const auto signedActor = actor(signedJson);
    column->addWidget(row({new ZelReactionButton(contractActor, ReactionType::sign),
                           new ZelReactionButton(contractActor, ReactionType::done),
                           new ZelReactionButton(contractActor, ReactionType::reject),
                           new ZelReactionButton(signedActor, ReactionType::sign),
                           new ZelReactionButton(signedActor, ReactionType::reject)},
                          0));

    auto *imagesLabel = new KitSectionLabel(QStringLiteral("Images: contain, cover, unavailable"));
    imagesLabel->setContentsMargins(16, 16, 16, 0);
    column->addWidget(imagesLabel);
    const QString wide =
        inlinePicture(240, 120, QColor(0xF3, 0x87, 0x44), QColor(0xF6, 0x3D, 0x68));
    // The picture is 2:1 and the box 96 by 72, so the fits differ visibly: contain shrinks it to
    // 96 by 48 with bands above and below, cover enlarges it to 144 by 72 and cuts 24 from each
    // side. The third view is not preloaded.
    column->addWidget(
        row({preloaded(new ZelImage(wide, ZelBoxFit::contain, 96, 72)),
             preloaded(new ZelImage(wide, ZelBoxFit::cover, 96, 72)),
             new ZelImage(QStringLiteral("file:///etc/hostname"), ZelBoxFit::contain, 96, 72)}));
    column->addStretch();

    ZelPage::Options options;
    options.title = QStringLiteral("Team");
    options.trailing = {{zelIconPath("general__search.svg"), QStringLiteral("Search"), [] {}}};
    options.floatingButton = new ZelFloatingButton(
        [] {}, zelIconPath("custom_icons__profile_plus.svg"), QStringLiteral("Invite"));
    options.maxWidth = 640;
    auto *page = new ZelPage(body, options);
    // The minimum height feeds the size hint from which renderPage takes the height of the
    // picture.
    page->setMinimumHeight(900);
    return page;
}

} // namespace zel::gallery
