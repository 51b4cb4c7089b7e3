/*
 * Opens the access popups. Adding several users chains two of them: the user picker runs first,
 * and its selection opens the rights dialog, whose answer is joined with the users for the
 * caller's callback. The rights dialog can also be opened alone, and the pending requests get a
 * sheet of their own.
 */
#include "widgets/access/users_popups.h"

#include "app_localizations.h"
#include "widgets/access/access_dialog.h"
#include "widgets/ui/popup_service.h"
#include "widgets/users/users_multi_widget.h"
#include "zel_localization_scope.h"
#include "zel_modal_sheet.h"

#include <QPointer>

namespace zel {

ZelModalSheet *
showMultiUsersAccessPopup(QWidget *context, QSet<qint64> excludedIds,
                          std::function<void(QList<ZelUser>, AccessUserPrivs)> callback,
                          QString workspaceId, UsersLoader loader)
{
    const AppLocalizations &t = ZelL10nContext::l10n(context);
    // The picker's answer comes long after this call returns, and the context may be destroyed by
    // then. The pointer then reads null, and the rights dialog opens without a parent.
    QPointer<QWidget> ctx(context);
    auto *picker = new UsersMultiWidget(
        std::move(workspaceId), std::move(excludedIds),
        [ctx, callback](QList<ZelUser> users) {
            showSingleUserAccessPopup(ctx, [users, callback](AccessUserPrivs privs) {
                if (callback)
                    callback(users, privs);
            });
        },
        t.usersPopupAdd(), std::move(loader));
    return PopupService::showModalPopup(picker, context, t.usersSelectUsers());
}

AccessDialog *showSingleUserAccessPopup(QWidget *context,
                                        std::function<void(AccessUserPrivs)> callback,
                                        std::optional<AccessUserPrivs> privs,
                                        std::optional<ZelUser> user)
{
    QWidget *window = context ? context->window() : nullptr;
    auto *dialog = new AccessDialog(std::move(user), std::move(privs), std::move(callback), window);
    // The dialog deletes itself when closed, so the returned pointer must not be used after that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Window modality needs a parent window to block; without one the whole application is blocked
    // instead.
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->open();
    return dialog;
}

ZelModalSheet *showInvitesPopup(QWidget *context, SharedInvites invites, QString workspaceId)
{
    const AppLocalizations &t = ZelL10nContext::l10n(context);
    return PopupService::showModalPopup(
        new InvitesWidget(std::move(workspaceId), std::move(invites)), context,
        t.dialogAccessRequests());
}

} // namespace zel
