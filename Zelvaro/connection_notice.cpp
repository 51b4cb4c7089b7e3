/*
 * Shows a card over its host while ConnectionWatch reports the server offline. Both the
 * constructor and the change signal go through sync(), which creates or drops the card; the event
 * filter keeps it centred and on top.
 */
#include "Zelvaro/connection_notice.h"

#include "app_localizations.h"
#include "core/guard/connection_watch.h"
#include "kit_toast.h"
#include "utils/logger.h"
#include "zel_localization_scope.h"

#include <QEvent>

namespace zel {

namespace {
constexpr int kTopMargin = 8;
} // namespace

ConnectionNotice::ConnectionNotice(QWidget *host)
    : QObject(host)
    , m_host(host)
{
    host->installEventFilter(this);
    connect(&ConnectionWatch::instance(), &ConnectionWatch::offlineChanged, this,
            [this](bool offline) {
                slog().info(offline ? QStringLiteral("connection lost: showing the notice")
                                    : QStringLiteral("connection back: notice hidden"));
                sync();
            });
    // The signal reports changes alone, so a connection already lost at this point is picked up
    // here.
    sync();
}

void ConnectionNotice::sync()
{
    const bool offline = ConnectionWatch::instance().isOffline();
    if (!offline) {
        if (m_card) {
            m_card->hide();
            m_card->deleteLater();
        }
        // deleteLater leaves the object alive until the event loop runs. Without this reset, a
        // quick second loss would find the old hidden card and show nothing.
        m_card = nullptr;
        return;
    }
    if (m_card)
        return;
    // Built when shown, so it takes the theme and language of that moment.
    m_card = KitToast::fromContext(m_host, ZelL10nContext::l10n(m_host).listNoConnection(), m_host);
    m_card->setObjectName(QStringLiteral("connectionNotice"));
    m_card->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_card->setAccessibleDescription(QStringLiteral("live region"));
    place();
    m_card->show();
    m_card->raise();
}

void ConnectionNotice::place()
{
    if (!m_card)
        return;
    m_card->layoutForWidth(m_host->width());
    // With a host 800 wide and a card 300 wide, x is 250.
    m_card->move((m_host->width() - m_card->width()) / 2, kTopMargin);
}

bool ConnectionNotice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        place();
    // A child added later would otherwise lie above the card.
    if (watched == m_host && event->type() == QEvent::ChildAdded && m_card)
        m_card->raise();
    return QObject::eventFilter(watched, event);
}

} // namespace zel
