#pragma once

#include "models/json_read.h"
#include "models/zel_user.h"

#include <QString>

#include <optional>

namespace zel {

// The rights of one user on an actor.
struct AccessUserPrivs
{
    bool view = false;
    bool modify = false;
    bool remove = false;
    bool sign = false;
    bool execute = false;

    // The flags a copy replaces; the others stay.
    struct Changes
    {
        std::optional<bool> execute;
        std::optional<bool> modify;
        std::optional<bool> remove;
        std::optional<bool> sign;
        std::optional<bool> view;
    };

    static AccessUserPrivs fromJson(const Json &json);
    Json toJson() const;
    AccessUserPrivs copyWith(const Changes &changes) const;

    // View, modify and remove.
    static AccessUserPrivs VMR() { return {true, true, true, false, false}; }
    // View only.
    static AccessUserPrivs V() { return {true, false, false, false, false}; }
    bool operator==(const AccessUserPrivs &) const = default;
};

// One entry of an actor's access list.
struct AccessUser
{
    qint64 userId = -1;
    qint64 saId = -1;
    QString name = QStringLiteral("User");
    QString userType;
    AccessUserPrivs privs;

    static AccessUser fromJson(const Json &json);
    ZelUser toUser() const;
    bool operator==(const AccessUser &) const = default;
};

// A person chosen on a sharing screen with the rights to grant; no JSON form.
struct AccessUserWithPrivs
{
    ZelUser user;
    AccessUserPrivs privs;
};

// One change of an access list, as "access_rule/actor/share" takes it.
struct AccessShare
{
    QString action; // "create" or "delete"
    qint64 userId = -1;
    AccessUserPrivs privs;

    Json toJson() const;
};

// The role asked for in an access request; the request sends true for modify.
enum class AccessRole { view, modify };

} // namespace zel
