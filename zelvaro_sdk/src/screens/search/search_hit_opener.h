#pragma once

#include "screens/search/search_types.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace zel {

// Opens a hit on top of the search screen: a chat at "/chat" and an event at
// "/event" with the actor passed along, a person through the session's user
// information command with the user it already holds.
using SearchHitOpener = std::function<QCoro::Task<>(SearchHit hit)>;

// The application's opener; kept for the life of the process.
SearchHitOpener &searchHitOpener();

} // namespace zel
