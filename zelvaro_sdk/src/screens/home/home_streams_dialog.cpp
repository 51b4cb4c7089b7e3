/*
 * Lists streams as check boxes and sends each switch of a star to the server. A click starts a
 * coroutine that nobody waits for: on success it updates the shared stream and hands it to the
 * callback, on failure it puts the box back and passes the error on.
 */
#include "screens/home/home_streams_dialog.h"

#include "api/rpc/rpc_actor.h"
#include "app_localizations.h"
#include "core/guard/guarded.h"
#include "models/zel_actor.h"
#include "zel_localization_scope.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zel {

HomeStreamsDialog::HomeStreamsDialog(QList<std::shared_ptr<ZelActor>> streams, Callback onUpdate,
                                     QWidget *parent)
    : QDialog(parent)
    , m_onUpdate(std::move(onUpdate))
{
    setObjectName(QStringLiteral("homeStreamsDialog"));
    const AppLocalizations &l10n = ZelL10nContext::l10n(parent);
    setWindowTitle(l10n.homeStreamsTitle());
    auto *column = new QVBoxLayout(this);
    auto *title = new QLabel(l10n.homeStreamsTitle());
    title->setTextFormat(Qt::PlainText);
    column->addWidget(title);
    for (const std::shared_ptr<ZelActor> &stream : streams) {
        auto *box = new QCheckBox(stream->title());
        box->setObjectName(QStringLiteral("stream:") + stream->id);
        box->setChecked(stream->starred);
        // Qt emits clicked for the user's click but not for setChecked, so putting the box back
        // after a failure sends no second request.
        connect(box, &QCheckBox::clicked, this,
                [this, stream](bool checked) { toggle(stream, checked); });
        column->addWidget(box);
    }
    column->addStretch(1);
}

HomeStreamsDialog *HomeStreamsDialog::open(QWidget *context,
                                           QList<std::shared_ptr<ZelActor>> streams,
                                           Callback onUpdate)
{
    auto *dialog = new HomeStreamsDialog(std::move(streams), std::move(onUpdate),
                                         context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (QWidget *window = dialog->parentWidget()) {
        // A window of 600 x 700 gives 540 x 630; one of 1000 x 1000 reaches the caps, 640 x 800.
        dialog->resize(std::min(int(window->width() * 0.9), 640),
                       std::min(int(window->height() * 0.9), 800));
    }
    // The static open() hides the base class's method of that name, so the call names QDialog.
    dialog->QDialog::open();
    return dialog;
}

void HomeStreamsDialog::toggle(const std::shared_ptr<ZelActor> &stream, bool starred)
{
    // The dialog may be closed and deleted while the request runs, so it and the box are reached
    // through guarded pointers; the stream is kept alive by the captured shared pointer.
    QPointer<HomeStreamsDialog> self(this);
    auto *box = findChild<QCheckBox *>(QStringLiteral("stream:") + stream->id);
    QPointer<QCheckBox> guard(box);
    guardedUnawaited(
        [self, guard, stream, starred]() -> QCoro::Task<> {
            bool done = false;
            try {
                RpcActor rpc;
                auto call = rpc.actorStarredUpdate(stream->accId, stream->id, starred);
                co_await std::move(call);
                done = true;
            } catch (...) {
                // The switch shows the old value again; the guard reports the failure.
                if (guard)
                    guard->setChecked(!starred);
                throw;
            }
            if (!done)
                co_return;
            // The stream changes only once the call has succeeded, and does so even if the dialog
            // is gone; just the callback is skipped then.
            ZelActor::Changes changes;
            changes.starred = starred;
            stream->update(changes);
            if (self && self->m_onUpdate)
                self->m_onUpdate(stream);
        },
        QStringLiteral("streams_star_update"));
}

} // namespace zel
