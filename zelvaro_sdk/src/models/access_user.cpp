/*
 * Translates access rights and access list entries between JSON and structs. Rights are five
 * flags, nested under "privs" inside an entry or a share. When an entry yields no such object, its
 * rights keep their all-false defaults, so missing data grants nothing. Entries are only read here
 * and shares only written.
 */
#include "models/access_user.h"

namespace zel {

AccessUserPrivs AccessUserPrivs::fromJson(const Json &json)
{
    AccessUserPrivs p;
    p.view = jr::trueFlag(json, "view");
    p.modify = jr::trueFlag(json, "modify");
    p.remove = jr::trueFlag(json, "remove");
    p.sign = jr::trueFlag(json, "sign");
    p.execute = jr::trueFlag(json, "execute");
    return p;
}

Json AccessUserPrivs::toJson() const
{
    return Json{{"view", view},
                {"modify", modify},
                {"remove", remove},
                {"sign", sign},
                {"execute", execute}};
}

AccessUserPrivs AccessUserPrivs::copyWith(const Changes &changes) const
{
    AccessUserPrivs p = *this;
    // An unset optional differs from false: changes holding only modify = false clear modify and
    // keep the other four flags.
    p.execute = changes.execute.value_or(execute);
    p.modify = changes.modify.value_or(modify);
    p.remove = changes.remove.value_or(remove);
    p.sign = changes.sign.value_or(sign);
    p.view = changes.view.value_or(view);
    return p;
}

AccessUser AccessUser::fromJson(const Json &json)
{
    static constexpr const char *model = "AccessUser";
    AccessUser a;
    a.userId = jr::strictInt(json, "userId", -1, model);
    a.saId = jr::strictInt(json, "saId", -1, model);
    a.name = jr::strictText(json, "name", QStringLiteral("User"), model);
    a.userType = jr::strictText(json, "userType", {}, model);
    if (const Json *privs = jr::strictObject(json, "privs", model))
        a.privs = AccessUserPrivs::fromJson(*privs);
    return a;
}

// Copies the identity fields only; the rights are not carried over.
ZelUser AccessUser::toUser() const
{
    ZelUser u;
    u.id = userId;
    u.saId = saId;
    u.nick = name;
    u.type = userType;
    return u;
}

Json AccessShare::toJson() const
{
    // The action is written as it stands, without a check. All five flags go out, false ones
    // included: VMR() sends sign and execute as false.
    return Json{{"action", action.toStdString()}, {"userId", userId}, {"privs", privs.toJson()}};
}

} // namespace zel
