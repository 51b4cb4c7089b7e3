#pragma once
// What the chat screen's end-to-end tests share: the seeded chats they open,
// Alice's signed-in state, and finders for the chat page and a row's form card.

#include "api/rpc/api_config.h"
#include "chat_e2e.h"
#include "core/routing/zel_router.h"
#include "providers/zel.h"
#include "screens/chat/chat_screen.h"
#include "screens/chat/messages/message_row.h"
#include "widgets/smart_form/smart_form_panel.h"

#include <memory>

namespace chat_screen_e2e {

using namespace zel;
using namespace zeltest;

inline const QString kGroup = QStringLiteral("acme-chat-unread"); // Alice, Bruno and a third member
inline const QString kFrozen = QStringLiteral("acme-chat-frozen");

inline void signInAlice(bool aiAgent)
{
    ZelState state;
    state.user = demoUser(1, QStringLiteral("Alice Martin"));
    auto config = std::make_shared<ApiConfig>();
    config->aiAgent = aiAgent;
    state.workspace = ZelSelectedWorkspace::fromWorkspace(kAcc, QStringLiteral("Acme"), config, {});
    zelNotifier().setStateForTest(state);
}

// The smart-form panel a message's row shows (in its holder), if any.
inline SmartFormPanel *formPanelOf(MessageRow *row)
{
    QWidget *part = row ? row->smartFormPanel() : nullptr;
    if (!part)
        return nullptr;
    if (auto *panel = qobject_cast<SmartFormPanel *>(part))
        return panel;
    return part->findChild<SmartFormPanel *>();
}

inline ChatScreen *shownChat()
{
    QWidget *page = ZelRouter::instance().currentPage();
    if (!page)
        return nullptr;
    if (auto *screen = qobject_cast<ChatScreen *>(page))
        return screen;
    return page->findChild<ChatScreen *>();
}

} // namespace chat_screen_e2e
