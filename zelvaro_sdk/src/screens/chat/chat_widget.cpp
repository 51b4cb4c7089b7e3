/*
 * Shows an actor's thread as three layers placed by hand: the message list over the whole widget,
 * a layer for the scroll-back button, and a bottom block with the form bar and composer. The chat
 * controller holds the state; rows and composer signals call into it, and syncComposer() copies
 * its state back to the composer. The bottom block's measured height and the host's top inset both
 * end in updatePadding(), which keeps messages clear of what covers them. When the actor's freeze
 * flag flips, the bottom block is built anew with or without a composer. The first page is
 * requested last, once everything a row needs exists.
 */
#include "screens/chat/chat_widget.h"

#include "api/rpc/api_config.h"
#include "app_localizations.h"
#include "providers/zel.h"
#include "screens/chat/ai/chat_ai_answer.h"
#include "screens/chat/chat_quote_holder.h"
#include "screens/chat/composer/composer_button.h"
#include "screens/chat/composer/send_field.h"
#include "screens/chat/messages/message_form_store.h"
#include "screens/chat/placeholders/chat_empty_state.h"
#include "screens/chat/placeholders/chat_size_reporter.h"
#include "utils/app_toast.h"
#include "utils/detached.h"
#include "widgets/smart_form/event_smart_form_bar.h"
#include "widgets/smart_list/scroll_back_button.h"
#include "widgets/smart_list/smart_list.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace zel {

namespace {
// The oldest and newest paddings are gaps added to the top inset and the composer height, not
// whole margins.
constexpr int kSidePadding = 12;
constexpr int kNewestPadding = 12;
constexpr int kOldestPadding = 8;

qint64 signedInUserId()
{
    const auto &user = zelNotifier().state().user;
    return user ? user->id : 0;
}

// False without a workspace or its config. It is passed on as a function, so each call reads the
// workspace selected at that moment.
bool workspaceAiAgent()
{
    const auto &workspace = zelNotifier().state().workspace;
    return workspace && workspace->config && workspace->config->aiAgent;
}

// Lets mouse events through everywhere but on the one child it shows.
class PassThroughLayer : public QWidget
{
public:
    using QWidget::QWidget;
    // Syncs at once for the child's present state; from then on the event filter repeats it on
    // each move, resize, show and hide.
    void follow(QWidget *child)
    {
        m_child = child;
        child->installEventFilter(this);
        sync();
    }
    // The mask limits the layer to the child's rectangle, so clicks elsewhere reach the list
    // below. With no visible child it is one pixel outside the widget: an empty region would
    // remove the mask and let the layer block the whole list.
    void sync()
    {
        if (m_child && m_child->isVisible())
            setMask(QRegion(m_child->geometry()));
        else
            setMask(QRegion(-1, -1, 1, 1));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_child &&
            (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
             event->type() == QEvent::Show || event->type() == QEvent::Hide))
            sync();
        return QWidget::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_child;
};
} // namespace

ChatWidget::ChatWidget(std::shared_ptr<ZelActor> actor, ChatQuoteHolder *quoteController,
                       double topInset, bool aiConsole, QWidget *parent)
    : ChatWidget(std::move(actor), quoteController, topInset, aiConsole, Options{}, parent)
{}

// The order matters: the row callbacks capture the controller, the list takes its data from it,
// and buildBottom() ends in placeBottom(), which uses the list and the scroll-back button without
// null checks.
ChatWidget::ChatWidget(std::shared_ptr<ZelActor> actor, ChatQuoteHolder *quoteController,
                       double topInset, bool aiConsole, Options options, QWidget *parent)
    : ZelWidget(parent)
    , m_actor(actor ? std::move(actor) : std::make_shared<ZelActor>())
    , m_topInset(topInset)
    , m_aiConsole(aiConsole)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("ChatWidget"));
    setAutoFillBackground(true);
    // The freeze state the bottom block is built for; the actor listener compares against it to
    // see a flip.
    m_frozen = m_actor->freeze;

    ChatController::Options chat;
    chat.myUserId = signedInUserId();
    chat.aiAgent = m_options.aiAgent ? m_options.aiAgent : std::function<bool()>(workspaceAiAgent);
    chat.aiConsole = aiConsole;
    chat.quoteHolder = quoteController;
    chat.clock = m_options.clock;
    // buildRow() reads m_controller and m_rows, which are filled only after this, so no row may be
    // requested before the constructor's end.
    chat.itemBuilder = [this](const ZelReaction &message, const ZelReaction *newer,
                              const ZelReaction *older) { return buildRow(message, newer, older); };
    m_controller = new ChatController(m_actor, std::move(chat), this);

    // What every message row is handed: the chat and what can be done with a message.
    ChatController *c = m_controller;
    m_rows.actor = m_actor;
    m_rows.myUserId = c->myUserId();
    // These callbacks hold the controller as a plain pointer. It is a child of this widget and
    // goes only after the destructor has deleted the list with its rows.
    m_rows.onEdit = [c](const ZelReaction &m) { c->edit(m); };
    m_rows.onReply = [c](const ZelReaction &m) { c->reply(m); };
    m_rows.onDelete = [c](const ZelReaction &m) { c->service()->deleteMsg(m.id); };
    m_rows.onRetry = [c](const ZelReaction &m) {
        detached(c->service()->retry(m), QStringLiteral("chat_retry"));
    };
    m_rows.onQuote = [c](const ZelReaction &m, const QString &text) { c->quote(m, text); };
    m_rows.onReact = [c](const ZelReaction &m, const QString &emoji, const QString &text) {
        c->react(m, emoji, text);
    };
    m_rows.onScrollToMessage = [c](const QString &id) {
        // The pointer and id are parameters, not captures: a coroutine copies its parameters into
        // its frame, while captures would stay in the temporary lambda, which is gone after this
        // statement. The first page load below does the same.
        auto task = [](QPointer<ChatController> c, QString id) -> QCoro::Task<> {
            if (c)
                co_await c->scrollToMsg(id);
        }(c, id);
        detached(std::move(task), QStringLiteral("chat_scroll_to_msg"));
    };
    m_rows.onVisibilityChanged = [c](const ZelReaction &m, const MessageVisibility &v) {
        c->visibilityChanged(m, v.visibleFraction, v.visibleBounds.bottom(), v.size.height());
    };
    m_rows.aiAnswerCard = [c](const ZelReaction &m) { return buildChatAiAnswer(c, m); };
    // One store for all rows, kept in the context, so it outlasts any single row widget.
    m_rows.forms = std::make_shared<MessageFormStore>();

    // The composer takes the new context before it gets the focus; while the actor is frozen there
    // is no composer to focus.
    connect(m_controller, &ChatController::contextChanged, this, [this] {
        syncComposer();
        if (m_composer)
            m_composer->focusField();
    });
    connect(m_controller, &ChatController::askAiChanged, this, &ChatWidget::syncComposer);
    connect(m_controller, &ChatController::deleteFailed, this, [this] {
        AppToast::toast(this, ZelL10nContext::l10n(this).commonSomethingWentWrong());
    });
    connect(m_controller, &ChatController::stopAiFailed, this,
            [this] { AppToast::toast(this, ZelL10nContext::l10n(this).aiStopFailed()); });

    // The list, with the empty state padded clear of the header and the composer.
    m_emptyBox = new QWidget;
    m_emptyLayout = new QVBoxLayout(m_emptyBox);
    m_empty = new ChatEmptyState(zelIconPath("communication__comment.svg"), QString(),
                                 std::optional<QString>(QString()));
    m_emptyLayout->addWidget(m_empty);
    SmartList::Options list;
    list.chat = true;
    list.dayHeaders = true;
    list.cacheExtent = 10000;
    list.emptyView = m_emptyBox;
    list.clock = m_options.clock;
    // A first value without the composer, whose height is not known yet; updatePadding() sets the
    // full one.
    list.padding =
        QMargins(kSidePadding, int(m_topInset) + kOldestPadding, kSidePadding, kNewestPadding);
    m_list = new SmartList(m_controller->list(), list, this);

    auto *scrollLayer = new PassThroughLayer(this);
    scrollLayer->setObjectName(QStringLiteral("chatScrollBackLayer"));
    m_scrollBack = new ScrollBackButton(int(m_actor->unreadReactions),
                                        m_controller->list()->scrollController(), scrollLayer,
                                        m_options.clock);
    scrollLayer->follow(m_scrollBack);

    buildBottom();

    const QPointer<ChatWidget> self(this);
    m_actorListener = m_actor->addListener([self] {
        if (!self)
            return;
        self->m_scrollBack->setUnreadCount(int(self->m_actor->unreadReactions));
        // Only a flip of the flag rebuilds the block, as that replaces the composer; other actor
        // changes just sync it. retranslate() follows because the empty state's hint depends on
        // m_frozen.
        if (self->m_actor->freeze != self->m_frozen) {
            self->m_frozen = self->m_actor->freeze;
            self->buildBottom();
            self->retranslate();
        }
        self->syncComposer();
    });
    retranslate();
    updatePadding();

    // Start paging only once the rows can be built (and only for a real chat).
    if (m_actor->id.isEmpty())
        return;
    // An actor with an empty id has already returned above, so setup that every chat needs must
    // stand before that check.
    QPointer<ChatController> controller(m_controller);
    detached(
        [](QPointer<ChatController> controller) -> QCoro::Task<> {
            if (controller)
                co_await controller->list()->loadMore();
        }(controller),
        QStringLiteral("chat_first_page"));
}

ChatWidget::~ChatWidget()
{
    // The actor is shared and may live on, so its listener must not stay behind.
    if (m_actorListener)
        m_actor->removeListener(m_actorListener);
    // Rows hold the chat's context by reference: they go before it.
    delete m_list;
    m_list = nullptr;
}

QWidget *ChatWidget::buildRow(const ZelReaction &message, const ZelReaction *newer,
                              const ZelReaction *older)
{
    // Read again for every row, since the context is filled once but the first unread message can
    // change between builds.
    m_rows.firstUnreadId = m_controller->firstUnreadId();
    if (message.ai)
        m_controller->ai()->observe(message); // the watches follow every drawn answer
    return buildMessage(m_rows, message, newer, older);
}

// Runs in the constructor and at each freeze flip. A new composer starts blank and gets its
// context and text from the controller through syncComposer(). m_composerHeight keeps the former
// block's value until the new reporter measures a different one.
void ChatWidget::buildBottom()
{
    delete m_bottom;
    m_composer = nullptr;
    m_bottomColumn = new QWidget;
    m_bottomColumn->setObjectName(QStringLiteral("chatBottomBlock"));
    auto *column = new QVBoxLayout(m_bottomColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_formBar = new EventSmartFormBar(m_actor);
    column->addWidget(m_formBar);
    if (m_frozen) {
        // No composer; the window's bottom safe area (none on the desktop).
        m_safeArea = new QWidget;
        m_safeArea->setFixedHeight(0);
        column->addWidget(m_safeArea);
    } else {
        // Cleared so that it does not point to the spacer of an earlier frozen block.
        m_safeArea = nullptr;
        m_composer = new SendField;
        column->addWidget(m_composer);
        connect(m_composer, &SendField::sendRequested, this, &ChatWidget::onSend);
        connect(m_composer, &SendField::filesPicked, m_controller, &ChatController::filesSelected);
        connect(m_composer, &SendField::contextClosed, m_controller, &ChatController::clearContext);
        connect(m_composer, &SendField::askAiChanged, m_controller, &ChatController::setAskAi);
    }
    const QPointer<ChatWidget> self(this);
    m_bottom = new ChatSizeReporter(
        [self](double height) {
            // An unchanged height stops here, because updatePadding() places this block again and
            // could otherwise set off the same report in a circle.
            if (!self || height == self->m_composerHeight)
                return;
            self->m_composerHeight = height;
            self->updatePadding();
        },
        m_bottomColumn, this);
    m_bottom->setObjectName(QStringLiteral("chatSizeReporter"));
    // The block is placed by hand: a taller composer (a reply or files above
    // the text, more lines) must grow it upwards, not push it out of view.
    m_bottom->installEventFilter(this);
    // Synced before placing, so the size hint already counts a reply or edit context.
    syncComposer();
    placeBottom();
    // Qt leaves a child added to a visible parent hidden until it is shown, which is the case on a
    // rebuild.
    m_bottom->show();
}

// Copies state one way, from the actor and controller to the composer, and does nothing while
// frozen. Code that changes such state must lead here through a signal or the actor's listener, or
// the composer keeps the old values.
void ChatWidget::syncComposer()
{
    if (!m_composer)
        return;
    m_composer->setAccess(m_actor->access);
    m_composer->setContext(m_controller->composerContext());
    m_composer->setInitialText(m_controller->composerPreload());
    m_composer->setAskAi(m_controller->askAiToggle());
    // Console mode needs both the host's flag and an AI agent in the workspace; the flag alone
    // leaves an ordinary composer.
    m_composer->setAiConsole(m_aiConsole && m_controller->aiAgent());
    // Files are never part of an edit: nothing to attach while editing.
    m_composer->attachButton()->setEnabled(!m_controller->isEditing());
}

// Only the text travels here: picked files went to the controller through filesPicked, and it
// already holds the reply or edit context.
void ChatWidget::onSend(const SendFieldMessage &message)
{
    m_controller->send(message.text);
}

void ChatWidget::setTopInset(double topInset)
{
    if (topInset == m_topInset)
        return;
    m_topInset = topInset;
    updatePadding();
}

// With a top inset of 68 and a composer of 56, the list gets 76 above and 68 below, while the
// empty state gets just 68 and 56. Fractions are cut before the gaps are added, so an inset of
// 68.6 also gives 76.
void ChatWidget::updatePadding()
{
    m_list->setPadding(QMargins(kSidePadding, int(m_topInset) + kOldestPadding, kSidePadding,
                                int(m_composerHeight) + kNewestPadding));
    m_emptyLayout->setContentsMargins(0, int(m_topInset), 0, int(m_composerHeight));
    placeBottom();
}

// The order of the raises sets the stacking: list, scroll-back layer, bottom block on top. The
// list runs on beneath the block, and its padding keeps the newest message visible.
void ChatWidget::placeBottom()
{
    m_list->setGeometry(rect());
    if (auto *layer = m_scrollBack->parentWidget()) {
        // The layer ends where the composer starts: 600 high with a composer of 56 leaves 544. The
        // lower bound of 0 covers a widget shorter than its composer.
        layer->setGeometry(0, 0, width(), std::max(0, height() - int(m_composerHeight)));
        layer->raise();
    }
    if (m_bottom) {
        // Takes the current hint, not m_composerHeight, which follows only with the reporter's
        // next call. In a height of 600, a hint growing from 56 to 96 moves the top from 544 to
        // 504 and leaves the bottom edge in place.
        const int h = std::max(m_bottom->sizeHint().height(), m_bottom->minimumSizeHint().height());
        m_bottom->setGeometry(0, height() - h, width(), h);
        m_bottom->raise();
    }
}

bool ChatWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends LayoutRequest when the content's size hint changes. No layout holds the block, so
    // nothing else would resize it.
    if (watched == m_bottom && event->type() == QEvent::LayoutRequest)
        placeBottom();
    return ZelWidget::eventFilter(watched, event);
}

void ChatWidget::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    placeBottom();
}

void ChatWidget::applyTheme()
{
    QPalette page = palette();
    // Shows only because the constructor turned on autoFillBackground, which paints the Window
    // colour.
    page.setColor(QPalette::Window, zel().surface);
    setPalette(page);
}

void ChatWidget::retranslate()
{
    const AppLocalizations &t = ZelL10nContext::l10n(this);
    m_empty->titleLabel()->setText(t.chatEmptyTitle());
    if (m_empty->hintLabel()) {
        m_empty->hintLabel()->setText(t.chatEmptyHint());
        // The hint is hidden while frozen, when there is no composer to write in; the freeze
        // listener therefore calls this method too.
        m_empty->hintLabel()->setVisible(!m_frozen);
    }
}

} // namespace zel
