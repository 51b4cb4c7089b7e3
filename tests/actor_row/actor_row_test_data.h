#pragma once

// Actors for the list row's tests, as the server sends them, and the moment
// the tests take as now.

#include "models/zel_actor.h"

#include <QDateTime>

#include <memory>

namespace zeltest::rows {

inline const QDateTime kNow(QDate(2026, 3, 10), QTime(18, 0));

inline std::shared_ptr<zel::ZelActor> actorOf(zel::Json json)
{
    if (!json.contains("id"))
        json["id"] = "a1";
    return zel::ZelActor::fromJson(json, zel::Json("ws-acme"));
}

inline zel::Json access(int n)
{
    zel::Json list = zel::Json::array();
    for (int i = 0; i < n; ++i)
        list.push_back({{"userId", i + 1}, {"name", "U"}, {"privs", {{"view", true}}}});
    return list;
}

// The first entry may also sign.
inline zel::Json signers(zel::Json list)
{
    list[0]["privs"]["sign"] = true;
    return list;
}

inline zel::Json comment(const char *text, qint64 at, const char *nick = "Ann",
                         const char *type = "comment")
{
    return {{"id", "m1"},
            {"description", text},
            {"createdAt", at},
            {"user", {{"id", 5}, {"nick", nick}}},
            {"data", {{"type", type}}}};
}

inline qint64 secs(const QDateTime &t)
{
    return t.toSecsSinceEpoch();
}

} // namespace zeltest::rows
