/*
 * Keeps a toast as a named direct child of the context's window, which is how a later call finds
 * and replaces it without stored state.
 */
#include "kit_toast_presenter.h"

#include "kit_toast.h"

#include <QTimer>
#include <QWidget>

namespace zel {

namespace {
const char *kToastName = "zelToast";
}

QPointer<KitToast> KitToastPresenter::current(QWidget *context)
{
    if (!context)
        return nullptr;
    return context->window()->findChild<KitToast *>(QString::fromLatin1(kToastName),
                                                    Qt::FindDirectChildrenOnly);
}

QPointer<KitToast> KitToastPresenter::show(QWidget *context, const QString &message,
                                           std::chrono::milliseconds duration, int bottomInset)
{
    if (!context)
        return nullptr;
    QWidget *host = context->window();
    if (QPointer<KitToast> old = current(context))
        old->deleteLater();
    KitToast *toast = KitToast::fromContext(context, message, host);
    toast->setObjectName(QString::fromLatin1(kToastName));
    // A toast informs; clicks go through to the view below it.
    toast->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Sized and moved before it is shown, so it first appears in its final place.
    place(toast, bottomInset);
    toast->show();
    toast->raise();
    // With the toast as context object, the timer is dropped if the toast is deleted earlier.
    QTimer::singleShot(duration, toast, &QObject::deleteLater);
    return toast;
}

void KitToastPresenter::place(KitToast *toast, int bottomInset)
{
    QWidget *host = toast->parentWidget();
    if (!host)
        return;
    toast->layoutForWidth(host->width());
    const QRect card = toast->cardRect();
    const int x = (host->width() - toast->width()) / 2;
    const int cardBottom = host->height() - bottomInset - 20;
    // The card, not its shadow, meets the target. QRect::bottom is inclusive, hence the extra 1:
    // for a target of 780 and a card bottom of 49 the toast moves to 730.
    toast->move(x, cardBottom - card.bottom() - 1);
}

} // namespace zel
