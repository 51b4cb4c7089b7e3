#include "screens/meeting/chat/call_chat_panel.h"

#include "app_localizations.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/callkit/chat/call_chat_feed.h"
#include "core/guard/guarded.h"
#include "core/services/actors_service.h"
#include "models/zel_actor.h"
#include "screens/chat/chat_quote_holder.h"
#include "screens/chat/chat_widget.h"
#include "screens/meeting/call_sheet.h"
#include "utils/detached.h"
#include "widgets/smart_list/smart_list_spinner.h"
#include "zel_localization_scope.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace zel {

CallChatPanel::ActorLoader CallChatPanel::loadActor =
    [](QString workspaceId, QString actorId) -> QCoro::Task<std::shared_ptr<ZelActor>> {
    auto reading = ActorsService::instance().actorGet(std::move(workspaceId), std::move(actorId));
    co_return co_await std::move(reading);
};

CallChatPanel::CallChatPanel(QString workspaceId, QString actorId,
                             std::shared_ptr<CallChatFeed> feed, QWidget *parent)
    : ZelWidget(parent)
    , m_workspaceId(std::move(workspaceId))
    , m_actorId(std::move(actorId))
    , m_feed(std::move(feed))
    , m_quote(new ChatQuoteHolder(this))
    , m_stack(new QStackedLayout(this))
    , m_spinner(new QWidget)
    , m_failure(new QWidget)
    , m_failureText(zelMakeLabel(QString()))
    , m_retry(new QPushButton)
{
    setObjectName(QStringLiteral("CallChatPanel"));
    m_stack->setContentsMargins(0, 0, 0, 0);

    auto *spinnerBox = new QVBoxLayout(m_spinner);
    spinnerBox->addStretch(1);
    spinnerBox->addWidget(new SmartListSpinner, 0, Qt::AlignHCenter);
    spinnerBox->addStretch(1);
    m_spinner->setObjectName(QStringLiteral("callChatLoading"));
    m_stack->addWidget(m_spinner);

    m_failure->setObjectName(QStringLiteral("callChatFailed"));
    m_failure->setProperty("zelLiveRegion", true);
    auto *failureBox = new QVBoxLayout(m_failure);
    failureBox->setContentsMargins(24, 24, 24, 24);
    failureBox->setSpacing(12);
    failureBox->addStretch(1);
    m_failureText->setObjectName(QStringLiteral("callChatFailedText"));
    m_failureText->setAlignment(Qt::AlignCenter);
    m_failureText->setWordWrap(true);
    failureBox->addWidget(m_failureText);
    m_retry->setObjectName(QStringLiteral("callChatRetry"));
    const QPointer<CallChatPanel> self(this);
    connect(m_retry, &QPushButton::clicked, this, [self] {
        if (self)
            self->reload();
    });
    failureBox->addWidget(m_retry, 0, Qt::AlignHCenter);
    failureBox->addStretch(1);
    m_stack->addWidget(m_failure);

    // The chat is on screen from now on: the toasts go, the count resets.
    if (m_feed)
        m_feed->chatOpened();
    retranslate();
    reload();
}

CallChatPanel::~CallChatPanel()
{
    if (m_feed)
        m_feed->chatClosed();
}

bool CallChatPanel::loading() const
{
    return m_loading;
}

void CallChatPanel::reload()
{
    detached(load(), QStringLiteral("call_chat_actor"));
}

QCoro::Task<> CallChatPanel::load()
{
    const QPointer<CallChatPanel> self(this);
    m_failed = false;
    m_loading = true;
    showState();
    const ActorLoader loader = loadActor;
    const QString workspaceId = m_workspaceId;
    const QString actorId = m_actorId;
    auto guarded = guardedAsync(
        [loader, workspaceId, actorId]() -> QCoro::Task<std::shared_ptr<ZelActor>> {
            if (!loader)
                throw std::logic_error("no actor loader");
            auto reading = loader(workspaceId, actorId);
            co_return co_await std::move(reading);
        },
        QStringLiteral("call_chat_actor"));
    const std::optional<std::shared_ptr<ZelActor>> result = co_await std::move(guarded);
    if (!self)
        co_return;
    m_loading = false;
    m_actor = result.value_or(nullptr);
    m_failed = !m_actor;
    showState();
}

void CallChatPanel::showState()
{
    if (m_actor) {
        if (!m_chat) {
            m_chat = new ChatWidget(m_actor, m_quote, 0, false);
            m_chat->setObjectName(QStringLiteral("callChatView"));
            m_stack->addWidget(m_chat);
        }
        m_stack->setCurrentWidget(m_chat);
        return;
    }
    m_stack->setCurrentWidget(m_failed ? m_failure : m_spinner);
}

void CallChatPanel::applyTheme()
{
    zelStyleLabel(m_failureText, zelText().bodyMedium.withWeight(500), zel().textPrimary);
}

void CallChatPanel::retranslate()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    m_failureText->setText(t.callChatLoadFailed());
    m_retry->setText(t.commonTryAgain());
}

QCoro::Task<> showCallChatSheet(QWidget *context, QString workspaceId, QString actorId,
                                std::shared_ptr<CallChatFeed> feed, QString surface, Clock &clock)
{
    ZelAnalytics::instance().track(ZelEvents::callChatOpened(surface));
    if (!context)
        co_return;
    // The call's views are dark whatever the application's theme.
    co_await showDarkCallSheet(
        context, new CallChatPanel(std::move(workspaceId), std::move(actorId), std::move(feed)),
        QStringLiteral("callChatSheetBarrier"), clock);
}

} // namespace zel
