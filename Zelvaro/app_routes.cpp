/*
 * Maps each path of the client to a redirect and a page builder, and installs the table on the
 * process's router. A builder receives a RoutePage: query holds the parameters as text, which the
 * Nav records parse, and extra holds an object passed along in memory, such as an actor, a user or
 * call options. Redirects read the session when they are called, so the table can be built before
 * anyone signs in.
 */
#include "Zelvaro/app_routes.h"

#include "Zelvaro/placeholder_page.h"
#include "Zelvaro/route_not_found_screen.h"
#include "core/callkit/engine/call_kit.h"
#include "core/routing/app_route.h"
#include "core/routing/nav_user_info_e.h"
#include "providers/zel.h"
#include "screens/attachments/attachments_screen.h"
#include "screens/auth/auth_server_screen.h"
#include "screens/chat/chat_screen.h"
#include "screens/event/event_access_denied_screen.h"
#include "screens/event/event_not_found_screen.h"
#include "screens/event/event_screen.h"
#include "screens/event_edit/event_create_edit_screen.h"
#include "screens/home/home_screen.h"
#include "screens/info/event_info_screen.h"
#include "screens/info/user_info_screen.h"
#include "screens/init/init_screen.h"
#include "screens/meeting/meeting_call.h"
#include "screens/notifications/notification_center_screen.h"
#include "screens/notifications/notification_settings_screen.h"
#include "screens/pages/pages_screen.h"
#include "screens/search/unified_search_screen.h"
#include "screens/settings/settings_account_screen.h"
#include "screens/settings/settings_language_screen.h"
#include "screens/settings/settings_screen.h"
#include "screens/workspaces/workspaces_screen.h"
#include "utils/access_request.h"

namespace zel {

std::optional<QString> signedInRedirect()
{
    // The state is read on each call, so the answer follows sign-in and sign-out without
    // rebuilding the table. An empty optional means the navigation may go on.
    if (!zelNotifier().state().user)
        return QStringLiteral("/");
    return std::nullopt;
}

namespace {
using Redirect = std::function<std::optional<QString>()>;

QString describe(const QueryMap &query)
{
    // A query with tab set to chat and id set to 7 reads "id=7, tab=chat" if the map yields id
    // first. An empty query gives an empty string, and the placeholder page then hides its second
    // line.
    QStringList parts;
    for (auto it = query.cbegin(); it != query.cend(); ++it)
        parts << it.key() + QLatin1Char('=') + it.value();
    return parts.join(QStringLiteral(", "));
}

// A route whose screen comes with a later part of the client.
RouteDef placeholder(const AppRoute &route, const char *screen, Redirect redirect = {})
{
    // Copied into a QString that the builder captures by value, so the builder does not depend on
    // the caller's pointer when it runs later.
    const QString name = QString::fromLatin1(screen);
    return RouteDef{route.path(), std::move(redirect), [name](const RoutePage &page) -> QWidget * {
                        return new PlaceholderPage(name, describe(page.query));
                    }};
}

// Builds the query record so a malformed location fails while the page is built.
template <class Q> RouteDef withQuery(const AppRoute &route, const char *screen, Redirect redirect)
{
    RouteDef def = placeholder(route, screen, std::move(redirect));
    auto build = def.build;
    def.build = [build](const RoutePage &page) -> QWidget * {
        (void)Q::fromMap(page.query);
        return build(page);
    };
    return def;
}
RouteDef eventRoute(Redirect redirect)
{
    return RouteDef{Routes::event.path(), std::move(redirect), [](const RoutePage &page) {
                        const NavEventQ query = NavEventQ::fromMap(page.query);
                        // The pointer form of any_cast gives null, and does not throw, when extra
                        // is empty or holds another type. The screen then gets a null actor and
                        // has just the tab from the query to go by. The type must match exactly: a
                        // raw ZelActor pointer in extra would count as no actor.
                        const auto *actor = std::any_cast<std::shared_ptr<ZelActor>>(&page.extra);
                        return new EventScreen(actor ? *actor : nullptr, query.tab);
                    }};
}
// The workspace of an access request: the route's, else the selected one's.
QString accessAccId(const NavAccActorId &query)
{
    // A reference into the session state, used up before this function returns; the id is copied
    // into the optional. With no workspace selected, an empty optional goes in as the fallback.
    const auto &workspace = zelNotifier().state().workspace;
    return AccessRequest::resolveAccId(
        query.accId, workspace ? std::optional<QString>(workspace->id) : std::nullopt);
}
// The user comes along as NavUserInfoE or as the record itself.
std::optional<ZelUser> passedUser(const std::any &extra)
{
    // The two casts match exact types, so their order does not change the result. Extra that is
    // empty or holds something else gives no user, and the info screen is then left with the
    // query.
    if (const auto *e = std::any_cast<NavUserInfoE>(&extra))
        return e->user;
    if (const auto *u = std::any_cast<ZelUser>(&extra))
        return *u;
    return std::nullopt;
}
} // namespace

QList<RouteDef> appRoutes()
{
    // Converted once to the Redirect type and copied into the entries that need a signed-in user.
    const Redirect signedIn = signedInRedirect;
    // Answers with the server screen's path whatever the session state, so opening the auth path
    // leads to the choice of server.
    const Redirect toAuthServer = [] { return std::optional<QString>(Routes::authServer.path()); };
    // Each entry is path, redirect, page builder. An empty redirect lets the page open without a
    // user, as for the start, server, settings and search pages; the two notification pages do ask
    // for one. A new screen that needs session data should take signedIn.
    return {
        {Routes::init.path(), {}, [](const RoutePage &) { return new InitScreen; }},
        placeholder(Routes::auth, "AuthWebViewScreen", toAuthServer),
        {Routes::authServer.path(), {}, [](const RoutePage &) { return new AuthServerScreen; }},
        {Routes::workspaces.path(), signedIn,
         [](const RoutePage &) { return new WorkspacesScreen; }},
        {Routes::home.path(), signedIn,
         [](const RoutePage &p) {
             // A location without a tab passes an empty string, so the home screen has to accept
             // that as "no tab asked for".
             return new HomeScreen(NavHomeQ::fromMap(p.query).tab.value_or(QString()));
         }},
        {Routes::pages.path(), signedIn,
         [](const RoutePage &p) -> QWidget * {
             const NavAppPxu q = NavAppPxu::fromMap(p.query);
             return new PagesScreen(q.scriptActorId, q.accId, q.actorId);
         }},
        eventRoute(signedIn),
        {Routes::chat.path(), signedIn,
         [](const RoutePage &p) -> QWidget * {
             // Same rule as for the event route: an actor travels in extra as a shared pointer,
             // and the screen gets null when none came, for example when the location was opened
             // from text alone.
             const auto *actor = std::any_cast<std::shared_ptr<ZelActor>>(&p.extra);
             return new ChatScreen(actor ? *actor : nullptr);
         }},
        {Routes::eventCreate.path(), signedIn,
         [](const RoutePage &p) -> QWidget * {
             const auto *actor = std::any_cast<std::shared_ptr<ZelActor>>(&p.extra);
             return new EventCreateEditScreen(actor ? *actor : nullptr);
         }},
        {Routes::attachments.path(), signedIn,
         [](const RoutePage &p) -> QWidget * {
             const auto *actor = std::any_cast<std::shared_ptr<ZelActor>>(&p.extra);
             return new AttachmentsScreen(actor ? *actor : nullptr);
         }},
        {Routes::eventInfo.path(), signedIn,
         [](const RoutePage &p) -> QWidget * {
             const auto *actor = std::any_cast<std::shared_ptr<ZelActor>>(&p.extra);
             return new EventInfoScreen(actor ? *actor : nullptr, NavEventInfoQ::fromMap(p.query));
         }},
        {Routes::user.path(), signedIn,
         [](const RoutePage &p) -> QWidget * {
             return new UserInfoScreen(passedUser(p.extra), NavUserInfoQ::fromMap(p.query));
         }},
        {Routes::meeting.path(), signedIn,
         [](const RoutePage &p) -> QWidget * {
             const NavMeetingQ query = NavMeetingQ::fromMap(p.query);
             // Options are copied out of extra. Without them the call screen starts from
             // default-constructed options, while the title still comes from the query.
             const auto *options = std::any_cast<CallOptions>(&p.extra);
             return new MeetingCall(options ? *options : CallOptions(), query.title,
                                    CallKit::instance(), ZelRouter::instance());
         }},
        {Routes::settings.path(), {}, [](const RoutePage &) { return new SettingsScreen; }},
        {Routes::settingsLanguage.path(),
         {},
         [](const RoutePage &) { return new SettingsLanguageScreen; }},
        {Routes::settingsAccount.path(),
         {},
         [](const RoutePage &) { return new SettingsAccountScreen; }},
        {Routes::settingsAccountDeleteConfirm.path(),
         {},
         [](const RoutePage &p) {
             // The confirm token comes from the query, so this page can be opened from a plain
             // location with nothing in extra.
             return new SettingsAccountDeleteConfirmScreen(
                 NavSettingsAccDeleteConfQ::fromMap(p.query).confirmToken);
         }},
        {Routes::settingsAccountDeleteResult.path(),
         {},
         [](const RoutePage &) { return new SettingsAccountDeleteResultScreen; }},
        {Routes::notifications.path(), signedIn,
         [](const RoutePage &) -> QWidget * { return new NotificationCenterScreen; }},
        {Routes::settingsNotifications.path(), signedIn,
         [](const RoutePage &) -> QWidget * { return new NotificationSettingsScreen; }},
        {Routes::search.path(),
         {},
         [](const RoutePage &p) -> QWidget * {
             // Here the scope comes from the query; the two routes below open the same screen with
             // the scope fixed by their path.
             return new UnifiedSearchScreen(
                 SearchScopes::fromId(NavSearchQ::fromMap(p.query).scope));
         }},
        {Routes::searchChat.path(),
         {},
         [](const RoutePage &) -> QWidget * {
             return new UnifiedSearchScreen(SearchScope::chats);
         }},
        {Routes::searchEvent.path(),
         {},
         [](const RoutePage &) -> QWidget * {
             return new UnifiedSearchScreen(SearchScope::events);
         }},
        {Routes::eventAccessDenied.path(), signedIn,
         [](const RoutePage &p) -> QWidget * {
             // Parsed once because both the workspace fallback and the actor id come from it.
             const NavAccActorId q = NavAccActorId::fromMap(p.query);
             return new EventAccessDeniedScreen(accessAccId(q), q.actorId);
         }},
        {Routes::eventNotFound.path(), signedIn,
         [](const RoutePage &p) -> QWidget * {
             return new EventNotFoundScreen(NavAccActorId::fromMap(p.query).actorId);
         }},
    };
}

void installAppRoutes()
{
    ZelRouter &router = ZelRouter::instance();
    // The root view runs this before it gives the router a host and a first location, so the first
    // page already comes from this table.
    router.setRoutes(appRoutes());
    router.setNotFound([](const RoutePage &) { return new RouteNotFoundScreen; });
}

} // namespace zel
