#include "overlay_toast.h"

#include "kit_toast.h"
#include "utils/redact.h"

#include <QEvent>
#include <QWidget>

namespace zel {

namespace {
constexpr qint64 kShownMs = 4000;
constexpr int kBottomGap = 20;

// The overlay entry: as large as its overlay, transparent, the toast at its
// bottom centre; it follows the overlay's size.
class OverlayToastEntry : public QWidget
{
public:
    OverlayToastEntry(QWidget *overlay, const QString &message)
        : QWidget(overlay)
        , m_toast(KitToast::fromContext(overlay, message, this))
    {
        setObjectName(QStringLiteral("overlayToast"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        overlay->installEventFilter(this);
        place();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            place();
        return false;
    }

private:
    void place()
    {
        QWidget *overlay = parentWidget();
        setGeometry(overlay->rect());
        m_toast->layoutForWidth(width());
        const QRect card = m_toast->cardRect();
        const int cardBottom = height() - kBottomGap;
        m_toast->move((width() - m_toast->width()) / 2, cardBottom - card.bottom() - 1);
    }

    KitToast *m_toast;
};
} // namespace

QPointer<QWidget> showOverlayToast(QWidget *overlay, const QString &message, Clock &clock)
{
    if (!overlay)
        return nullptr;
    QPointer<QWidget> entry = new OverlayToastEntry(overlay, redactSecrets(message));
    entry->show();
    entry->raise();
    // Removed once, and only while it is still there.
    clock.startTimer(kShownMs, [entry] {
        if (entry)
            delete entry.data();
    });
    return entry;
}

} // namespace zel
