#pragma once

#include "models/access_user.h"
#include "models/zel_user.h"
#include "widgets/access/invites_widget.h"
#include "widgets/users/users_widget.h"

#include <QList>
#include <QSet>

#include <functional>
#include <optional>

class QWidget;

namespace zel {

class AccessDialog;
class ZelModalSheet;

// Picks users (those who already have access are not offered), then one set
// of rights for all of them; the callback runs only after both answered. The
// picker's sheet stays open for the callback to close.
ZelModalSheet *
showMultiUsersAccessPopup(QWidget *context, QSet<qint64> excludedIds,
                          std::function<void(QList<ZelUser>, AccessUserPrivs)> callback,
                          QString workspaceId, UsersLoader loader = loadUsersFromService);

// The rights dialog for one user (or, without a user and rights, for users
// being added). Returns the open dialog.
AccessDialog *showSingleUserAccessPopup(QWidget *context,
                                        std::function<void(AccessUserPrivs)> callback,
                                        std::optional<AccessUserPrivs> privs = std::nullopt,
                                        std::optional<ZelUser> user = std::nullopt);

// The pending access requests of an actor in a titled sheet.
ZelModalSheet *showInvitesPopup(QWidget *context, SharedInvites invites, QString workspaceId);

} // namespace zel
