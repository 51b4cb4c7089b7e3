#pragma once

#include "models/zel_actor.h"
#include "models/zel_user.h"

#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <variant>

namespace zel {

class AppLocalizations;

// The scope of unified search, in chip order.
enum class SearchScope { all, chats, events, people };

namespace SearchScopes {
inline constexpr std::array<SearchScope, 4> kAll{SearchScope::all, SearchScope::chats,
                                                 SearchScope::events, SearchScope::people};
// "all", "chats", "events" or "people".
QString id(SearchScope scope);
// The first scope whose id equals the text exactly; any other text gives all.
SearchScope fromId(const QString &id);
QString localized(SearchScope scope, const AppLocalizations &l10n);
} // namespace SearchScopes

enum class SearchStatus { idle, loading, ready, error };

// What one run found, by kind.
struct SearchResults
{
    QList<std::shared_ptr<ZelActor>> chats;
    QList<std::shared_ptr<ZelActor>> events;
    QList<ZelUser> people;

    qsizetype total() const { return chats.size() + events.size() + people.size(); }
    bool isEmpty() const { return total() == 0; }
    // The same records (actors by identity) in the same order.
    bool operator==(const SearchResults &) const = default;
};

// A result the user opens.
struct PersonHit
{
    ZelUser user;
};
struct EventHit
{
    std::shared_ptr<ZelActor> actor;
};
struct ChatHit
{
    std::shared_ptr<ZelActor> actor;
};
using SearchHit = std::variant<PersonHit, EventHit, ChatHit>;

// "person", "event" or "chat".
QString searchHitType(const SearchHit &hit);

// The texts a person is ranked by, in order of preference: nick, login, e-mail.
QStringList searchPersonTexts(const ZelUser &user);

} // namespace zel
