#pragma once

#include "models/access_user.h"
#include "models/zel_actor.h"

#include <QList>
#include <QString>

namespace zel {

class AppLocalizations;

// The role a set of rights gives: Signer, Executor, Editor or Viewer, by the
// first that applies.
QString accessRoleLabel(const AccessUserPrivs &privs, const AppLocalizations &t);

// How widely an access list shares its actor ("Shared with 3 people, 1 group"),
// or that it is not shared.
QString sharedSummary(const QList<AccessUser> &access, const AppLocalizations &t);

// A member who must sign while the execution runs, has neither signed nor
// rejected, and whose turn has not come yet.
bool isAccessWaiting(const ZelActor &actor, const AccessUser &member);

} // namespace zel
