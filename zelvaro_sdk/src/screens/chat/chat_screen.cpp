/*
 * Stacks a chat and its header by hand in a body widget that has no layout: the chat fills the
 * body and the header, wrapped in a size reporter, lies over its top. Each height the reporter
 * measures becomes the chat's top inset, so the two are built with a starting height and corrected
 * once the real one is known. An event filter places them again when the body or the header's size
 * hint changes. The header's buttons lead back, to the info page or into a meeting, and a listener
 * on the shared actor keeps the window title current.
 */
#include "screens/chat/chat_screen.h"

#include "core/actor_open/actor_commands.h"
#include "core/ai/ai_conversations.h"
#include "core/routing/app_route.h"
#include "core/routing/nav_queries.h"
#include "core/routing/zel_router.h"
#include "providers/zel.h"
#include "screens/chat/chat_header.h"
#include "screens/chat/chat_quote_holder.h"
#include "screens/chat/chat_widget.h"
#include "screens/chat/placeholders/chat_size_reporter.h"
#include "utils/detached.h"
#include "zel_page.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace zel {

// The constructor asks this once and hands the chat the answer, so a later change in the list of
// conversations does not alter an open chat.
bool ChatScreen::isAiConsole(const ZelActor &actor)
{
    return AiConversations::isAiRef(actor.ref) || AiConversations::instance().contains(actor.id);
}

// Call and video meeting differ only here: isCall turns the microphone on and, in a p2p chat,
// names the peer. A group call therefore has the microphone on but no peer set.
CallOptions ChatScreen::callOptions(const ZelActor &actor, bool isCall)
{
    CallOptions options;
    options.actorId = actor.id;
    options.workspaceId = actor.accId;
    options.callId = QString();
    options.title = actor.title();
    options.microphoneOn = isCall;
    options.cameraOn = false;
    if (isCall && actor.isP2pChat()) {
        const ZelUser peer = actor.p2pChatUser();
        options.peerUserId = peer.id;
        options.peerSaId = peer.saId;
    }
    return options;
}

// A null actor is replaced by an empty one, so the rest of the class uses m_actor without checks.
ChatScreen::ChatScreen(std::shared_ptr<ZelActor> actor, QWidget *parent)
    : ZelWidget(parent)
    , m_actor(actor ? std::move(actor) : std::make_shared<ZelActor>())
    , m_quote(new ChatQuoteHolder(this))
{
    setObjectName(QStringLiteral("ChatScreen"));
    // The body: the chat filling it, the measured header over its top.
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("chatBody"));
    m_chat = new ChatWidget(m_actor, m_quote, m_headerHeight, isAiConsole(*m_actor), m_body);
    // The callbacks below check this pointer, since the actor is shared and may outlive the
    // screen.
    const QPointer<ChatScreen> self(this);
    m_header = new ChatHeader(
        m_actor, [] { ZelRouter::instance().pop(); },
        [self] {
            if (self)
                self->openChatInfo();
        },
        [self] {
            if (self)
                self->call();
        },
        [self] {
            if (self)
                self->meeting();
        });
    m_reporter = new ChatSizeReporter(
        [self](double height) {
            if (!self || height == self->m_headerHeight)
                return;
            self->m_headerHeight = height;
            self->m_chat->setTopInset(height);
            self->placeHeader();
        },
        m_header, m_body);
    // Installed only now because placeHeader(), which the filter calls, needs both the chat and
    // the reporter.
    m_body->installEventFilter(this);
    m_reporter->installEventFilter(this);

    ZelPage::Options page;
    page.title = m_actor->title();
    page.withAppBar = false;
    page.maxWidth = 760;
    page.keyboardPadding = true;
    m_page = new ZelPage(m_body, std::move(page));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_page);
    setWindowTitle(m_actor->title());
    m_titleListener = m_actor->addListener([self] {
        if (self)
            self->setWindowTitle(self->m_actor->title());
    });
}

ChatScreen::~ChatScreen()
{
    m_actor->removeListener(m_titleListener);
}

bool ChatScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The header's size hint changes reach the body (it has no layout) or the reporter.
    const bool layout = event->type() == QEvent::LayoutRequest;
    // The reporter's own Resize is left out, as placeHeader() itself causes it.
    if ((watched == m_body &&
         (event->type() == QEvent::Resize || event->type() == QEvent::Show || layout)) ||
        (watched == m_reporter && layout))
        placeHeader();
    return ZelWidget::eventFilter(watched, event);
}

// The header gets its hinted height but at least 44: a hint of 30 gives 44, one of 68 stays 68.
// The chat keeps the full body height underneath; only its inset clears the header.
void ChatScreen::placeHeader()
{
    m_chat->setGeometry(m_body->rect());
    const int h = std::max(m_reporter->sizeHint().height(), 44);
    m_reporter->setGeometry(0, 0, m_body->width(), h);
    m_reporter->raise();
}

void ChatScreen::call()
{
    const NavMeetingQ query(m_actor->title());
    Routes::meeting.push(&query, callOptions(*m_actor, true));
}

void ChatScreen::meeting()
{
    const NavMeetingQ query(m_actor->title());
    Routes::meeting.push(&query, callOptions(*m_actor, false));
}

// A p2p chat shows the other user's page, for which the peer is passed along with its id; other
// chats push the event info route with the shared actor itself.
void ChatScreen::openChatInfo()
{
    if (m_actor->isP2pChat()) {
        const ZelUser peer = m_actor->p2pChatUser();
        detached(zelNotifier().commands().goUserInfo(peer.id, QStringLiteral("chat"), peer),
                 QStringLiteral("chat_open_info"));
        return;
    }
    const NavEventInfoQ query(QStringLiteral("chat"));
    Routes::eventInfo.push(&query, m_actor);
}

} // namespace zel
