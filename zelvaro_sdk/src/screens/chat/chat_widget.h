#pragma once

#include "screens/chat/chat_controller.h"
// send_field.h reads its context bar through a QPointer: the bar must be complete.
#include "screens/chat/composer/send_field.h"
#include "screens/chat/composer/send_field_parent.h"
#include "screens/chat/messages/message_builder.h"
#include "zel_widget.h"

#include <QPointer>

#include <memory>

class QVBoxLayout;

namespace zel {

class ChatEmptyState;
class ChatQuoteHolder;
class ChatSizeReporter;
class EventSmartFormBar;
class ScrollBackButton;
class SmartList;

// The one chat view of an actor: its thread in a chat-mode list (newest at
// the bottom, opened on the first unread message), the scroll-back button,
// and at the bottom the actor's smart-form bar over the composer. A host lays
// a header over its top (topInset keeps the oldest messages clear of it) and
// may hand it a quote through the holder. It needs a signed-in user.
class ChatWidget : public ZelWidget
{
    Q_OBJECT
public:
    struct Options
    {
        // Tests inject time; the system clock otherwise.
        Clock *clock = nullptr;
        // Overrides the workspace's AI flag (tests); the selected workspace's otherwise.
        std::function<bool()> aiAgent;
    };

    ChatWidget(std::shared_ptr<ZelActor> actor, ChatQuoteHolder *quoteController, double topInset,
               bool aiConsole, QWidget *parent = nullptr);
    ChatWidget(std::shared_ptr<ZelActor> actor, ChatQuoteHolder *quoteController, double topInset,
               bool aiConsole, Options options, QWidget *parent = nullptr);
    ~ChatWidget() override;

    const std::shared_ptr<ZelActor> &actor() const { return m_actor; }
    ChatController *controller() const { return m_controller; }
    SmartList *list() const { return m_list; }
    // None while the actor is frozen.
    SendField *composer() const { return m_composer; }
    EventSmartFormBar *smartFormBar() const { return m_formBar; }
    ChatEmptyState *emptyState() const { return m_empty; }
    ScrollBackButton *scrollBackButton() const { return m_scrollBack; }
    double topInset() const { return m_topInset; }
    double composerHeight() const { return m_composerHeight; }
    bool aiConsole() const { return m_aiConsole; }

    void setTopInset(double topInset);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void applyTheme() override;
    void retranslate() override;

private:
    void buildBottom();
    void placeBottom();
    void updatePadding();
    void syncComposer();
    void onSend(const SendFieldMessage &message);
    QWidget *buildRow(const ZelReaction &message, const ZelReaction *newer,
                      const ZelReaction *older);

    std::shared_ptr<ZelActor> m_actor;
    double m_topInset;
    bool m_aiConsole;
    Options m_options;
    quint64 m_actorListener = 0;
    bool m_frozen = false;
    ChatController *m_controller = nullptr;
    // Lives as long as the rows built from it.
    MessageChatContext m_rows;
    SmartList *m_list = nullptr;
    QWidget *m_emptyBox = nullptr;
    QVBoxLayout *m_emptyLayout = nullptr;
    ChatEmptyState *m_empty = nullptr;
    ScrollBackButton *m_scrollBack = nullptr;
    ChatSizeReporter *m_bottom = nullptr;
    QWidget *m_bottomColumn = nullptr;
    EventSmartFormBar *m_formBar = nullptr;
    QPointer<SendField> m_composer;
    QWidget *m_safeArea = nullptr;
    double m_composerHeight = 0;
};

} // namespace zel
