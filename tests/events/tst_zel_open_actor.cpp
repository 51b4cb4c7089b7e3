/*
 * Checks where navigateActorOpen() takes the router for the different ActorOpenNav values. init()
 * gives the shared router five empty pages and starts it at "/". Each table row then makes one
 * call and compares the top page of the router's stack with the expected location, and checks
 * whether the actor travels along in the page's extra.
 */
#include "core/routing/zel_router.h"
#include "providers/zel_open_actor.h"

#include <QStackedWidget>
#include <QTest>

using namespace zel;

Q_DECLARE_METATYPE(zel::ActorOpenNav)

class TestZelOpenActor : public QObject
{
    Q_OBJECT
    QStackedWidget m_host;

private Q_SLOTS:
    void init()
    {
        auto &router = ZelRouter::instance();
        router.resetForTest();
        QList<RouteDef> routes;
        for (const char *path :
             {"/", "/chat", "/event", "/event/access_denied", "/event/not_found"})
            routes.append(RouteDef{path, {}, [](const RoutePage &) { return new QWidget; }});
        router.setRoutes(routes);
        router.setHost(&m_host);
        router.go("/");
    }
    void cleanup() { ZelRouter::instance().resetForTest(); }

    void table_data()
    {
        QTest::addColumn<ActorOpenNav>("nav");
        QTest::addColumn<QString>("accId");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("passesActor");
        QTest::newRow("chat") << ActorOpenNav::chat << ""
                              << "w1"
                              << "/chat" << true;
        // The test passes tab=files in every row. This target must replace it with tab=chat, the
        // plain event keeps it, and "/chat" above drops it.
        QTest::newRow("event chat tab") << ActorOpenNav::eventChatTab << ""
                                        << "w1"
                                        << "/event?tab=chat" << true;
        QTest::newRow("event with query") << ActorOpenNav::event << ""
                                          << "w1"
                                          << "/event?tab=files" << true;
        QTest::newRow("access denied, given workspace")
            << ActorOpenNav::accessDenied << "w2"
            << "w1"
            << "/event/access_denied?accId=w2&actorId=a1" << false;
        // With an empty accId the selected workspace "w1" is used; the row above shows that a
        // given "w2" wins over it.
        QTest::newRow("access denied, selected workspace")
            << ActorOpenNav::accessDenied << ""
            << "w1"
            << "/event/access_denied?accId=w1&actorId=a1" << false;
        // The location keeps an empty accId although both "w2" and "w1" are at hand.
        QTest::newRow("not found") << ActorOpenNav::notFound << "w2"
                                   << "w1"
                                   << "/event/not_found?accId=&actorId=a1" << false;
    }
    void table()
    {
        QFETCH(ActorOpenNav, nav);
        QFETCH(QString, accId);
        QFETCH(QString, selected);
        QFETCH(QString, location);
        QFETCH(bool, passesActor);
        ActorOpenNavigation to;
        to.nav = nav;
        to.accId = accId;
        to.actorId = "a1";
        to.actor = ZelActor::fromJson(Json{{"id", "a1"}}, Json("w1"));
        to.query = {{"tab", "files"}};
        navigateActorOpen(to, selected);
        const auto &stack = ZelRouter::instance().stack();
        // The start page "/" from init() plus the one pushed on top of it.
        QCOMPARE(stack.size(), 2);
        const RoutePage &page = stack.last();
        QVERIFY(page.pushed);
        const RoutePage expected = ZelRouter::parseLocation(location);
        QCOMPARE(page.path, expected.path);
        QCOMPARE(page.query, expected.query);
        // The pointer form of any_cast gives null on another type or an empty extra instead of
        // throwing. Shared pointers compare by address, so the page has to carry the same object
        // and not an equal copy.
        const auto *actor = std::any_cast<std::shared_ptr<ZelActor>>(&page.extra);
        QCOMPARE(actor != nullptr, passesActor);
        if (actor)
            QCOMPARE(*actor, to.actor);
    }
};

QTEST_MAIN(TestZelOpenActor)
#include "tst_zel_open_actor.moc"
