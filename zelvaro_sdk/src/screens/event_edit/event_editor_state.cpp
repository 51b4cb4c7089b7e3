/*
 * Implements the editor state's rules for who shares the event, which actors are linked and which
 * script the smart form runs. Nothing here calls a service or touches a widget: the methods change
 * the lists in place or return a value. Users and actors are matched by id, so differing names or
 * titles do not matter.
 */
#include "event_editor_state.h"

#include "app_localizations.h"

namespace zel {

namespace {
bool anyRight(const AccessUserPrivs &p)
{
    return p.view || p.modify || p.remove || p.sign || p.execute;
}
} // namespace

void EventEditorState::applyPrivs(const ZelUser &user, const AccessUserPrivs &privs,
                                  qint64 currentUserId)
{
    if (!anyRight(privs)) {
        // The creator cannot be taken off the list.
        if (user.id == currentUserId)
            return;
        // Takes out every entry of the user, while the loop below changes just the first. Rights
        // for a user who is not listed add nothing.
        shareList.removeIf([&](const AccessUserWithPrivs &e) { return e.user.id == user.id; });
        return;
    }
    for (AccessUserWithPrivs &entry : shareList) {
        if (entry.user.id == user.id) {
            entry = AccessUserWithPrivs{user, privs};
            return;
        }
    }
}

void EventEditorState::invite(const QList<ZelUser> &users, const AccessUserPrivs &privs)
{
    if (!anyRight(privs))
        return;
    for (const ZelUser &user : users)
        shareList << AccessUserWithPrivs{user, privs};
}

bool EventEditorState::addWantedLink(const ZelActorRef &ref)
{
    for (const ZelActorRef &wanted : wantedLinks)
        if (wanted.id == ref.id)
            return false;
    wantedLinks << ref;
    return true;
}

SmartFormDraft EventEditorState::draftForScript(const std::optional<SmartFormDraft> &current,
                                                const ZelActorRef &script)
{
    // Picking the same script again keeps the title and flags already set in the draft.
    if (current && current->appId == script.id)
        return *current;
    SmartFormDraft draft;
    draft.appId = script.id;
    draft.title = script.title;
    draft.autorun = true;
    draft.fullWidth = false;
    return draft;
}

QString EventEditorState::roleLabel(const AccessUserPrivs &privs, const AppLocalizations &t)
{
    // The first match wins: with both sign and modify the label is signer. View alone ends as
    // viewer.
    if (privs.sign)
        return t.eventRoleSigner();
    if (privs.execute)
        return t.eventRoleExecutor();
    if (privs.modify)
        return t.eventRoleEditor();
    return t.eventRoleViewer();
}

} // namespace zel
