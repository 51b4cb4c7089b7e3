/*
 * Turns an event's stored app settings into an editable draft, and turns the draft back into the
 * change to send. Edits go through copyWith, which returns a new draft and leaves the old one as
 * it was. On saving, smartFormChange runs both the initial and the edited draft through toSettings
 * and compares the resulting JSON, so only differences that survive that conversion count.
 */
#include "widgets/smart_form/smart_form_draft.h"

namespace zel {

namespace {
void addUnique(QList<qint64> &set, qint64 id)
{
    // The first occurrence keeps its place: adding 5, 7, 5 gives 5, 7.
    if (!set.contains(id))
        set.append(id);
}
} // namespace

std::optional<SmartFormDraft> SmartFormDraft::fromEvent(const QString &appId,
                                                        const std::optional<ZelAppSettings> &s)
{
    if (appId.isEmpty())
        return std::nullopt;
    SmartFormDraft d;
    d.appId = appId;
    d.autorun = s ? s->autorun : true;
    d.fullWidth = s ? s->fullWidth : false;
    if (s) {
        for (qint64 u : s->users)
            addUnique(d.users, u);
        for (qint64 g : s->groups)
            addUnique(d.groups, g);
        if (s->expired)
            d.expires = QDateTime::fromSecsSinceEpoch(*s->expired).toLocalTime();
    }
    return d;
}

SmartFormDraft
SmartFormDraft::copyWith(std::optional<bool> newAutorun,
                         std::optional<std::function<std::optional<QDateTime>()>> newExpires,
                         std::optional<bool> newFullWidth, std::optional<QList<qint64>> newGroups,
                         std::optional<QString> newTitle,
                         std::optional<QList<qint64>> newUsers) const
{
    SmartFormDraft d = *this;
    if (newAutorun)
        d.autorun = *newAutorun;
    // Two levels of "none": no function keeps the current expiry, while a function that returns
    // none clears it. A function that is passed must be callable.
    if (newExpires)
        d.expires = (*newExpires)();
    if (newFullWidth)
        d.fullWidth = *newFullWidth;
    if (newGroups) {
        // The list replaces the old selection, so an empty list removes all groups, while none
        // leaves them alone.
        d.groups.clear();
        for (qint64 g : *newGroups)
            addUnique(d.groups, g);
    }
    if (newTitle)
        d.title = *newTitle;
    if (newUsers) {
        d.users.clear();
        for (qint64 u : *newUsers)
            addUnique(d.users, u);
    }
    return d;
}

ZelAppSettings SmartFormDraft::toSettings(const QList<SmartFormParticipant> &participants) const
{
    // The id alone is not enough, since a user and a group may share a number: user 7 does not
    // match group 7.
    auto isParticipant = [&participants](qint64 id, bool group) {
        for (const SmartFormParticipant &p : participants)
            if (p.id == id && p.isGroup == group)
                return true;
        return false;
    };
    ZelAppSettings s;
    for (qint64 u : users)
        if (isParticipant(u, false))
            s.users.append(u);
    for (qint64 g : groups)
        if (isParticipant(g, true))
            s.groups.append(g);
    s.autorun = autorun;
    s.fullWidth = fullWidth;
    // Whole seconds only, so expiries that differ just in milliseconds give equal settings. The
    // title is not carried over either.
    if (expires)
        s.expired = expires->toSecsSinceEpoch();
    return s;
}

bool sameSettingsJson(const Json &a, const Json &b)
{
    if (!a.is_object() || !b.is_object())
        return a == b;
    // With equal sizes, finding each key of a in b is enough to prove that both have the same
    // keys.
    if (a.size() != b.size())
        return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
        const auto other = b.find(it.key());
        if (other == b.end())
            return false;
        if (it.value().is_array() && other->is_array()) {
            // Order is ignored, so [3, 8] matches [8, 3]. Equal length plus a one-way search is
            // enough for lists without repeats.
            if (it.value().size() != other->size())
                return false;
            for (const Json &e : *other)
                if (std::find(it.value().begin(), it.value().end(), e) == it.value().end())
                    return false;
        } else if (it.value() != *other) {
            return false;
        }
    }
    return true;
}

std::optional<SmartFormChange> smartFormChange(const std::optional<SmartFormDraft> &next,
                                               const std::optional<SmartFormDraft> &initial,
                                               const QList<SmartFormParticipant> &participants)
{
    if (!next) {
        if (!initial)
            return std::nullopt;
        return SmartFormChange{};
    }
    const ZelAppSettings settings = next->toSettings(participants);
    // Both sides are filtered by the same participants. If the initial users are 3 and 9, the next
    // only 3, and 9 is no longer a participant, both give 3 and nothing is sent. The app id is
    // compared separately because toSettings does not include it.
    if (initial && initial->appId == next->appId &&
        sameSettingsJson(initial->toSettings(participants).toJson(), settings.toJson()))
        return std::nullopt;
    return SmartFormChange{next->appId, settings};
}

} // namespace zel
