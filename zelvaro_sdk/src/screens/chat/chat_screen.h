#pragma once

#include "core/callkit/call_options.h"
#include "models/zel_actor.h"
#include "zel_widget.h"

#include <memory>

namespace zel {

class ChatHeader;
class ChatQuoteHolder;
class ChatSizeReporter;
class ChatWidget;
class ZelPage;

// The screen of "/chat": the actor's chat full height under a floating glass
// header (back, the chat, call and video meeting). The header is measured so
// the oldest messages stay clear of it; header and chat follow the actor's
// changes in place, so the chat keeps its state through them.
class ChatScreen : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr double kInitialHeaderHeight = 68;

    explicit ChatScreen(std::shared_ptr<ZelActor> actor, QWidget *parent = nullptr);
    ~ChatScreen() override;

    // An AI console conversation: its ref, or the console's list of conversations.
    static bool isAiConsole(const ZelActor &actor);
    // What Call (isCall) or Video starts for the chat.
    static CallOptions callOptions(const ZelActor &actor, bool isCall);

    const std::shared_ptr<ZelActor> &actor() const { return m_actor; }
    ZelPage *page() const { return m_page; }
    ChatWidget *chat() const { return m_chat; }
    ChatHeader *header() const { return m_header; }
    double headerHeight() const { return m_headerHeight; }
    ChatQuoteHolder *quoteHolder() const { return m_quote; }

    void call();
    void meeting();
    void openChatInfo();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeHeader();

    std::shared_ptr<ZelActor> m_actor;
    ChatQuoteHolder *m_quote;
    ZelPage *m_page = nullptr;
    QWidget *m_body = nullptr;
    ChatWidget *m_chat = nullptr;
    ChatSizeReporter *m_reporter = nullptr;
    ChatHeader *m_header = nullptr;
    quint64 m_titleListener = 0;
    double m_headerHeight = kInitialHeaderHeight;
};

} // namespace zel
