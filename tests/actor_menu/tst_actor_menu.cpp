// The actor menu's entries per kind of actor, the copy link forms, and the
// share and edit entries.

#include "actor_menu.h"
#include "api/config.h"
#include "bottom_action_sheet.h"
#include "core/routing/zel_router.h"
#include "utils/app_toast.h"
#include "view_fixture.h"
#include "widgets/users/actor_users.h"
#include "zel_media_query.h"
#include "zel_modal_sheet.h"
#include "zel_widget.h"

#include "widgets/ui/popup_service.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace zel;
using namespace zeltest;

namespace {
// Takes the JSON by value so that a default id can be added; a case that brings its own id keeps
// it. Every actor gets the workspace "ws-acme", which copyLink uses again for its expected link.
std::shared_ptr<ZelActor> actorOf(Json json)
{
    if (!json.contains("id"))
        json["id"] = "a1";
    return ZelActor::fromJson(json, Json("ws-acme"));
}

qint64 nowSecs()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Keeps the menu's order, so comparing the result checks the order as well as the titles.
QStringList titles(const QList<MenuItem> &items)
{
    QStringList out;
    for (const MenuItem &item : items)
        out << item.title;
    return out;
}
} // namespace

// Each test builds its own window and actor and reads the menu made for them. The platform
// settings, current site, toast presenter, clipboard and router are shared by the whole process,
// so a test that depends on one sets it up first or looks only at its latest change. Qt Test runs
// a slot once for each row of its "_data" slot.
class TstActorMenu : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test and data row. With animations off, a test can count the open sheets
    // right after a click.
    void init() { ZelPlatformSettings::instance().setDisableAnimations(true); }

    void entries_data()
    {
        QTest::addColumn<Json>("json");
        QTest::addColumn<QStringList>("expected");
        const Json modify = {{"modify", true}, {"view", true}};
        const Json view = {{"view", true}};
        const QStringList share = {"Share actor", "Edit"};
        QTest::newRow("modify, not muted")
            << Json{{"privs", modify}}
            << QStringList{"Lead", "Copy link", "Share actor", "Edit", "Mute"};
        QTest::newRow("view only, not muted")
            << Json{{"privs", view}} << QStringList{"Lead", "Copy link", "Mute"};
        // A snooze of 0 has no end: createdAt lies decades back, yet the actor still counts as
        // muted.
        QTest::newRow("muted for ever")
            << Json{{"privs", view}, {"notificationSettings", {{"snooze", 0}, {"createdAt", 1}}}}
            << QStringList{"Lead", "Copy link", "Unmute"};
        // The snooze is in minutes and createdAt in seconds: 60 minutes begun 600 seconds ago
        // still have 3000 seconds to run.
        QTest::newRow("timed mute running")
            << Json{{"privs", modify},
                    {"notificationSettings", {{"snooze", 60}, {"createdAt", nowSecs() - 600}}}}
            << QStringList{"Lead", "Copy link", "Share actor", "Edit", "Unmute"};
        // Begun 7200 seconds ago, the mute lasted 3600, so the menu offers Mute again.
        QTest::newRow("timed mute expired")
            << Json{{"privs", view},
                    {"notificationSettings", {{"snooze", 60}, {"createdAt", nowSecs() - 7200}}}}
            << QStringList{"Lead", "Copy link", "Mute"};
    }
    void entries()
    {
        QFETCH(Json, json);
        QFETCH(QStringList, expected);
        ThemedWindow window;
        // Stands for an entry supplied by the caller, which the menu has to put before its own.
        MenuItem lead;
        lead.title = QStringLiteral("Lead");
        const auto items = actorMenuItems(window.root.get(), actorOf(json), {lead});
        QCOMPARE(titles(items), expected);
        for (const MenuItem &item : items) {
            if (item.title == QLatin1String("Mute")) {
                // Mute only opens the list of durations; the other entries must have no submenu.
                QVERIFY(item.hasSubmenu());
                QCOMPARE(titles(*item.submenu),
                         (QStringList{"Mute forever", "1 hour", "8 hours", "1 day", "7 days"}));
            } else {
                QVERIFY(!item.hasSubmenu());
                // The lead was made above without an action, so it is exempt.
                QVERIFY(item.title == QLatin1String("Lead") || item.action);
            }
        }
    }

    // Copy link puts the chat form for chats and the event form for events on
    // the clipboard, and shows "copied".
    void copyLink_data()
    {
        QTest::addColumn<QString>("chatType");
        QTest::addColumn<bool>("chatForm");
        QTest::newRow("event") << "" << false;
        QTest::newRow("group chat") << "group" << true;
        QTest::newRow("one-to-one chat") << "p2p" << true;
    }
    void copyLink()
    {
        QFETCH(QString, chatType);
        QFETCH(bool, chatForm);
        // The link is built on the signed-in site.
        Config::setCurrentSite(QStringLiteral("https://zel.example"));
        QStringList toasts;
        AppToast::setPresenter([&toasts](QWidget *, const QString &text) { toasts << text; });
        ThemedWindow window;
        // For the event row no "data" is written at all, so the actor has no chat type.
        Json json = {{"id", "e-7"}};
        if (!chatType.isEmpty())
            json["data"] = {{"chatType", chatType.toStdString()}};
        const auto items = actorMenuItems(window.root.get(), actorOf(json));
        QCOMPARE(items.first().title, QStringLiteral("Copy link"));
        // Cleared so that a link left by an earlier row cannot satisfy the comparison.
        QGuiApplication::clipboard()->clear();
        items.first().action();
        const QString expected =
            Config::actorUrl(QStringLiteral("ws-acme"), QStringLiteral("e-7"), chatForm);
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
        // The expected link comes from Config itself, so this and the next check test its site and
        // its form separately.
        QVERIFY(expected.startsWith(QLatin1String("https://zel.example/")));
        QCOMPARE(expected.contains(QLatin1String("/chats/")), chatForm);
        QCOMPARE(toasts, QStringList{"copied"});
        // The presenter refers to the local list of toasts and must not stay set once that list is
        // gone.
        AppToast::setPresenter({});
        Config::resetForTest();
    }

    // The menu opens in the sheet without title; share opens the titled
    // popup with the people of the actor.
    void shareOpensThePeoplePopup()
    {
        ThemedWindow window(ZelBrightness::light, QSize(500, 700));
        auto *page = window.add(zelMakeLabel(QStringLiteral("Home")));
        window.show();
        // Modify rights bring in the share entry; the two access entries are the people the popup
        // should list, in this order.
        const auto actor = actorOf({{"privs", {{"modify", true}}},
                                    {"access", Json::array({{{"userId", 1}, {"name", "Ada"}},
                                                            {{"userId", 2}, {"name", "Grace"}}})}});
        showActorMenu(actor, page);
        auto sheets = ZelModalSheet::openSheets(window.root.get());
        QCOMPARE(sheets.size(), 1);
        auto *sheet = qobject_cast<BottomActionSheet *>(sheets.first()->content());
        QVERIFY(sheet);
        QVERIFY(!sheet->currentPanel()->hasHeader());
        MenuItemView *shareEntry = nullptr;
        for (MenuItemView *v : sheet->currentPanel()->entries())
            if (v->item().title == QLatin1String("Share actor"))
                shareEntry = v;
        QVERIFY(shareEntry);
        // The click goes to the window at the entry's centre, so it takes the route of a real
        // click instead of calling the action directly.
        QTest::mouseClick(window.root->windowHandle(), Qt::LeftButton, {},
                          shareEntry->mapTo(window.root.get(), shareEntry->rect().center()));
        sheets = ZelModalSheet::openSheets(window.root.get());
        // Still one sheet: the menu has closed and the popup is open in its place. The list is
        // fetched again because the earlier one describes the menu.
        QCOMPARE(sheets.size(), 1);
        auto *header = sheets.first()->findChild<ModalPopupHeader *>();
        QVERIFY(header);
        QCOMPARE(header->text(), QStringLiteral("Shared with users"));
        auto *users = sheets.first()->findChild<ActorUsers *>();
        QVERIFY(users);
        QCOMPARE(users->names(), (QStringList{"Ada", "Grace"}));
        // Becomes null when the sheet is deleted, which is what the final wait looks for.
        QPointer<ZelModalSheet> popup = sheets.first();
        popup->dismiss();
        // The menu's own wait ends on the event loop, like the popup's removal.
        QTRY_VERIFY(!popup);
    }

    // Edit pushes the editor's route with the actor.
    void editPushesTheEditor()
    {
        ThemedWindow window;
        const auto actor = actorOf({{"privs", {{"modify", true}}}});
        const auto items = actorMenuItems(window.root.get(), actor);
        // No lead is passed here, so the order is Copy link, Share actor, Edit.
        QCOMPARE(items.at(2).title, QStringLiteral("Edit"));
        // Set up before the action, since a signal sent earlier would not be counted.
        QSignalSpy changed(&ZelRouter::instance(), &ZelRouter::changed);
        items.at(2).action();
        QVERIFY(changed.count() >= 1);
        const auto stack = ZelRouter::instance().stack();
        QVERIFY(!stack.isEmpty());
        QCOMPARE(stack.last().path, QStringLiteral("/event/create"));
        // This form of any_cast gives null for another type instead of throwing, and the type must
        // match exactly. Comparing the shared pointers shows that the editor gets the same actor
        // object, not a copy.
        const auto *passed = std::any_cast<std::shared_ptr<ZelActor>>(&stack.last().extra);
        QVERIFY(passed && *passed == actor);
    }
};

// The application object must exist before a test creates widgets. The exit code comes from qExec
// and is 0 only when no test failed.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TstActorMenu test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_actor_menu.moc"
