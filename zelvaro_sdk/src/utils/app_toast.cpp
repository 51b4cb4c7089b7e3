/*
 * Shows a short message over a widget's window, through the installed presenter or else through a
 * temporary label. Both paths redact the message first. The presenter sits in one process-wide
 * slot, so setPresenter affects each later toast.
 */
#include "utils/app_toast.h"

#include "utils/redact.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace zel {

namespace {
AppToast::Presenter &presenter()
{
    static AppToast::Presenter p;
    return p;
}
} // namespace

void AppToast::setPresenter(Presenter p)
{
    presenter() = std::move(p);
}

void AppToast::toast(QWidget *context, const QString &message)
{
    if (!context)
        return;
    if (presenter()) {
        presenter()(context, redactSecrets(message));
        return;
    }
    QWidget *host = context->window();
    // Stands in for the design kit's toast when no presenter is installed.
    auto *label = new QLabel(host);
    label->setObjectName(QStringLiteral("AppToast"));
    label->setTextFormat(Qt::PlainText);
    label->setText(redactSecrets(message));
    label->setContentsMargins(12, 8, 12, 8);
    label->adjustSize();
    const int bottomInsets = 0; // no on-screen keyboard on the desktop
    label->move((host->width() - label->width()) / 2,
                host->height() - label->height() - bottomInsets - 20);
    label->show();
    label->raise();
    // With the label as context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(3000, label, &QObject::deleteLater);
}

std::function<void(const QString &)> AppToast::toaster(QWidget *context)
{
    // QPointer turns null once the widget is destroyed, so a late call does nothing.
    return [view = QPointer<QWidget>(context)](const QString &message) {
        if (view)
            toast(view, message);
    };
}

} // namespace zel
