/*
 * Derives the wording and the waiting state of access lists from rights, entries and reactions.
 * The functions keep no state and change nothing, so they can be called on each rebuild of a view.
 */
#include "widgets/users/access_texts.h"

#include "app_localizations.h"

#include <QStringList>

namespace zel {

QString accessRoleLabel(const AccessUserPrivs &privs, const AppLocalizations &t)
{
    // The order ranks the rights: a member with both modify and sign is a Signer. One with none of
    // the three is a Viewer.
    if (privs.sign)
        return t.infoRoleSigner();
    if (privs.execute)
        return t.infoRoleExecutor();
    if (privs.modify)
        return t.infoRoleEditor();
    return t.infoRoleViewer();
}

QString sharedSummary(const QList<AccessUser> &access, const AppLocalizations &t)
{
    int groups = 0;
    for (const AccessUser &entry : access) {
        if (entry.userType == QLatin1String("group"))
            ++groups;
    }
    // Whatever isn't a group counts as a person, an empty type included: four entries with one
    // group give three people.
    const int people = int(access.size()) - groups;
    QStringList parts;
    if (people > 0)
        parts << t.infoSharedPeople(people);
    if (groups > 0)
        parts << t.infoSharedGroups(groups);
    if (parts.isEmpty())
        return t.infoNotShared();
    return t.infoSharedWith(parts.join(QStringLiteral(", ")));
}

bool isAccessWaiting(const ZelActor &actor, const AccessUser &member)
{
    if (!actor.executionState.enabled || !member.privs.sign)
        return false;
    // Missing reactions count as not having acted, and having only viewed doesn't end the waiting.
    const std::optional<ReactionsStats> acts = actor.getUserReactions(member.userId);
    if (acts && (acts->sign || acts->reject))
        return false;
    return !actor.executionState.canActNow.contains(member.userId);
}

} // namespace zel
