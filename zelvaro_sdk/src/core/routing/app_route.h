#pragma once

#include "core/routing/zel_router.h"

namespace zel {

// A route descriptor: every navigation of the client goes through one.
class AppRoute
{
public:
    explicit constexpr AppRoute(const char *path)
        : m_path(path)
    {}

    QString path() const { return QString::fromLatin1(m_path); }

    // Replaces the navigation stack with the route's location.
    void go(const NavSerializable *query = nullptr) const
    {
        ZelRouter::instance().go(ZelRouter::locationOf(path(), query));
    }
    void go(const NavSerializable &query) const { go(&query); }
    // Pushes the route's location with the object passed along.
    void push(const NavSerializable *query = nullptr, std::any extra = {}) const
    {
        ZelRouter::instance().push(ZelRouter::locationOf(path(), query), std::move(extra));
    }
    // Replaces the topmost page with the route's path (no query) and the object.
    void pushReplacement(std::any extra = {}) const
    {
        ZelRouter::instance().pushReplacement(path(), std::move(extra));
    }
    // The route's query record, parsed from the current location.
    template <class Q> static Q asParams()
    {
        return Q::fromMap(ZelRouter::instance().currentQuery());
    }

private:
    const char *m_path;
};

// The 25 routes of the client, in registration order.
namespace Routes {
inline constexpr AppRoute init{"/"};
inline constexpr AppRoute auth{"/auth"};
inline constexpr AppRoute authServer{"/auth_server"};
inline constexpr AppRoute workspaces{"/workspaces"};
inline constexpr AppRoute home{"/home"};
inline constexpr AppRoute pages{"/pages"};
inline constexpr AppRoute event{"/event"};
inline constexpr AppRoute chat{"/chat"};
inline constexpr AppRoute eventCreate{"/event/create"};
inline constexpr AppRoute attachments{"/attachments"};
inline constexpr AppRoute eventInfo{"/event/info"};
inline constexpr AppRoute user{"/user"};
inline constexpr AppRoute meeting{"/meeting"};
inline constexpr AppRoute settings{"/settings"};
inline constexpr AppRoute settingsLanguage{"/settings/language"};
inline constexpr AppRoute settingsAccount{"/settings/account"};
inline constexpr AppRoute settingsAccountDeleteConfirm{"/settings/account/delete_confirm"};
inline constexpr AppRoute settingsAccountDeleteResult{"/settings/account/delete_result"};
inline constexpr AppRoute notifications{"/notifications"};
inline constexpr AppRoute settingsNotifications{"/settings/notifications"};
inline constexpr AppRoute search{"/search"};
inline constexpr AppRoute searchChat{"/search/chat"};
inline constexpr AppRoute searchEvent{"/search/event"};
inline constexpr AppRoute eventAccessDenied{"/event/access_denied"};
inline constexpr AppRoute eventNotFound{"/event/not_found"};
} // namespace Routes

} // namespace zel
