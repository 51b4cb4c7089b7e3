/*
 * Converts an application actor's sharing settings between JSON and a struct, and decides from
 * them whether a user may see the form. smartFormView joins the checks: no settings means visible,
 * then expiry is tested, then the user and group lists.
 */
#include "models/zel_app_settings.h"

namespace zel {

namespace {

// Integers directly, anything else through its text; null and unparsable skipped.
QList<qint64> integerList(const Json *value)
{
    QList<qint64> out;
    if (value == nullptr || !value->is_array())
        return out;
    for (const Json &item : *value) {
        if (const auto n = jr::lenientIntOf(item))
            out.append(*n);
    }
    return out;
}

} // namespace

std::optional<ZelAppSettings> ZelAppSettings::fromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    ZelAppSettings s;
    s.users = integerList(jr::find(value, "users"));
    s.groups = integerList(jr::find(value, "groups"));
    const Json *autorun = jr::find(value, "autorun");
    // Only a JSON false turns autorun off; an absent key, a null or the text "false" leaves it on.
    s.autorun = !(autorun && autorun->is_boolean() && !autorun->get<bool>());
    s.fullWidth = jr::trueFlag(value, "fullWidth");
    // Zero is taken as no expiry, so it never reaches isExpiredAt, where it would count as long
    // past.
    if (const qint64 expired = jr::lenientInt(value, "expired", 0); expired != 0)
        s.expired = expired;
    return s;
}

Json ZelAppSettings::toJson() const
{
    Json j = Json::object();
    if (!users.isEmpty())
        j["users"] = std::vector<qint64>(users.begin(), users.end());
    if (!groups.isEmpty())
        j["groups"] = std::vector<qint64>(groups.begin(), groups.end());
    j["autorun"] = autorun;
    j["fullWidth"] = fullWidth;
    if (expired)
        j["expired"] = *expired;
    return j;
}

bool ZelAppSettings::allows(const QList<qint64> &userGroupIds, qint64 userId) const
{
    if (!isRestricted())
        return true;
    if (users.contains(userId))
        return true;
    for (qint64 g : userGroupIds) {
        if (groups.contains(g))
            return true;
    }
    return false;
}

bool ZelAppSettings::isExpiredAt(const QDateTime &time) const
{
    if (!expired)
        return false;
    // Compared in whole seconds: the server's value times 1000 does not fit
    // 64 bits for dates far in the future or past. Rounded down, so that
    // 12:00:00.5 is past the second 12:00:00 and not yet 12:00:01.
    const qint64 ms = time.toMSecsSinceEpoch();
    // Division truncates toward zero, so a negative remainder takes one more off: -1500 ms gives
    // -1 - 1 = -2, while -2000 ms stays -2.
    const qint64 seconds = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
    return seconds >= *expired;
}

SmartFormVisibility smartFormView(const std::optional<ZelAppSettings> &settings,
                                  const QList<qint64> &userGroupIds, const QDateTime &now,
                                  qint64 userId)
{
    if (!settings)
        return SmartFormVisibility::visible;
    // Expiry goes before sharing, so a user on the list also gets expired once that second is
    // reached.
    if (settings->isExpiredAt(now))
        return SmartFormVisibility::expired;
    if (!settings->allows(userGroupIds, userId))
        return SmartFormVisibility::notShared;
    return SmartFormVisibility::visible;
}

} // namespace zel
