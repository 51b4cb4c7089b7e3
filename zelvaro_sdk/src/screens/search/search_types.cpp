/*
 * Converts search scopes to text ids and localized labels, and gives a hit or a person the texts
 * used for them elsewhere.
 */
#include "screens/search/search_types.h"

#include "app_localizations.h"

namespace zel {

namespace SearchScopes {

QString id(SearchScope scope)
{
    switch (scope) {
    case SearchScope::all:
        return QStringLiteral("all");
    case SearchScope::chats:
        return QStringLiteral("chats");
    case SearchScope::events:
        return QStringLiteral("events");
    case SearchScope::people:
        return QStringLiteral("people");
    }
    // Reached only when scope holds none of the listed values, for example after a cast from an
    // integer.
    return QStringLiteral("all");
}

SearchScope fromId(const QString &text)
{
    // Going through id() keeps both directions in step. The comparison is case-sensitive, so
    // "Chats" gives all, not chats.
    for (SearchScope scope : kAll) {
        if (id(scope) == text)
            return scope;
    }
    return SearchScope::all;
}

QString localized(SearchScope scope, const AppLocalizations &l10n)
{
    switch (scope) {
    case SearchScope::all:
        return l10n.searchScopeAll();
    case SearchScope::chats:
        return l10n.searchScopeChats();
    case SearchScope::events:
        return l10n.searchScopeEvents();
    case SearchScope::people:
        return l10n.searchScopePeople();
    }
    return l10n.searchScopeAll();
}

} // namespace SearchScopes

QString searchHitType(const SearchHit &hit)
{
    if (std::holds_alternative<PersonHit>(hit))
        return QStringLiteral("person");
    if (std::holds_alternative<EventHit>(hit))
        return QStringLiteral("event");
    // ChatHit is the one alternative left; a further kind in the variant would be reported as
    // "chat" until it gets its own test.
    return QStringLiteral("chat");
}

QStringList searchPersonTexts(const ZelUser &user)
{
    return {user.nick, user.login, user.getEmail()};
}

} // namespace zel
