/*
 * Maps an access invitation to and from a flat JSON object. Identifiers, texts and times go
 * through the strict readers, the permission flags through trueFlag. Both methods spell out the
 * same keys, so a key renamed in one must be renamed in the other, or a written invitation no
 * longer reads back.
 */
#include "models/zel_invite.h"

namespace zel {

ZelInvite ZelInvite::fromJson(const Json &json)
{
    static constexpr const char *model = "ZelInvite";
    ZelInvite i;
    // Identifiers fall back to -1, as in the member defaults, which keeps 0 distinct from a
    // missing key.
    i.id = jr::strictInt(json, "id", -1, model);
    i.userId = jr::strictInt(json, "userId", -1, model);
    i.saId = jr::strictInt(json, "saId", -1, model);
    i.type = jr::strictText(json, "type", {}, model);
    i.userName = jr::strictText(json, "userName", {}, model);
    i.createdAt = jr::strictInt(json, "createdAt", 0, model);
    i.updatedAt = jr::strictInt(json, "updatedAt", 0, model);
    i.view = jr::trueFlag(json, "view");
    i.modify = jr::trueFlag(json, "modify");
    i.remove = jr::trueFlag(json, "remove");
    i.sign = jr::trueFlag(json, "sign");
    i.digitalSign = jr::trueFlag(json, "digitalSign");
    i.execute = jr::trueFlag(json, "execute");
    i.objId = jr::strictText(json, "objId", {}, model);
    i.objType = jr::strictText(json, "objType", {}, model);
    return i;
}

Json ZelInvite::toJson() const
{
    // Defaults are written too: an invitation without an identifier goes out with id -1, not
    // without the key.
    return Json{{"id", id},
                {"userId", userId},
                {"saId", saId},
                {"type", type.toStdString()},
                {"userName", userName.toStdString()},
                {"createdAt", createdAt},
                {"updatedAt", updatedAt},
                {"view", view},
                {"modify", modify},
                {"remove", remove},
                {"sign", sign},
                {"digitalSign", digitalSign},
                {"execute", execute},
                {"objId", objId.toStdString()},
                {"objType", objType.toStdString()}};
}

} // namespace zel
