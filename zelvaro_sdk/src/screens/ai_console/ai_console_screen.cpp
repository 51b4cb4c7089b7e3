/*
 * Runs the AI console page, where a prompt, typed or taken from a starter card, becomes a new
 * conversation and opens as a chat. Both entry points go through start, which creates the event,
 * stores the prompt and list entry under its id, and then opens the chat; picking a recent
 * conversation goes straight to opening. The list of conversations is a shared instance that
 * outlives the screen, and its changed signal controls whether the history button shows. The work
 * is asynchronous and may finish after the screen is gone, so code that resumes later checks a
 * weak pointer before touching the screen.
 */
#include "screens/ai_console/ai_console_screen.h"

#include "api/rpc/zel_api.h"
#include "app_localizations.h"
#include "core/actor_open/actor_commands.h"
#include "core/ai/ai_conversations.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/routing/zel_router.h"
#include "core/services/actors_service.h"
#include "providers/zel.h"
#include "screens/ai_console/ai_console_parts.h"
#include "screens/chat/ai/ai_visuals.h"
#include "utils/app_toast.h"
#include "utils/clock.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "widgets/ui/loader_service.h"
#include "widgets/zel_icon_assets.h"
#include "widgets/zel_modal_sheet.h"
#include "widgets/zel_page.h"
#include "zel_localization_scope.h"

#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

namespace zel {

namespace {

// Limits both the page body and the history sheet, so the two line up.
constexpr double kMaxWidth = 640;

// Texts are stored as pointers to localization getters, so this static table needs no loaded
// language; the strings are resolved when the screen builds its cards.
struct Starter
{
    const char *icon;
    QString (AppLocalizations::*title)() const;
    QString (AppLocalizations::*prompt)() const;
};

const Starter kStarters[] = {
    {"general__calendar_1.svg", &AppLocalizations::aiStarterTodayTitle,
     &AppLocalizations::aiStarterToday},
    {"communication__comment.svg", &AppLocalizations::aiStarterUnreadTitle,
     &AppLocalizations::aiStarterUnread},
    {"general__calendar_add.svg", &AppLocalizations::aiStarterTaskTitle,
     &AppLocalizations::aiStarterTask},
    {"custom_icons__layers.svg", &AppLocalizations::aiStarterSummaryTitle,
     &AppLocalizations::aiStarterSummary},
};

// The server's list of console conversations of the workspace and user.
QCoro::Task<QList<AiConversation>> fetchConversations(QString workspaceId, qint64 formId,
                                                      qint64 userId)
{
    auto call = zelApi().actorSearch.aiConversations(workspaceId, formId, userId);
    const QList<ZelActorRef> refs = co_await std::move(call);
    QList<AiConversation> out;
    for (const ZelActorRef &ref : refs) {
        // A conversation without a numeric startDate is kept, with a start of 0, which dates it to
        // the beginning of the Unix epoch.
        qint64 start = 0;
        if (ref.data.is_object())
            if (const auto it = ref.data.find("startDate"); it != ref.data.end() && it->is_number())
                start = it->get<qint64>();
        out.append({ref.id, ref.title, QDateTime::fromSecsSinceEpoch(start)});
    }
    co_return out;
}

} // namespace

AiConsoleScreen::AiConsoleScreen(QWidget *parent)
    : ZelWidget(parent)
    , m_list(AiConversations::instance())
{
    setObjectName(QStringLiteral("AiConsoleScreen"));
    // The body: orb, greeting, subtitle and starters, scrolling; the prompt bar below.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 24, 20, 24);
    column->setSpacing(12);
    column->addWidget(new AiOrb, 0, Qt::AlignHCenter);
    m_greeting = new QLabel;
    m_greeting->setObjectName(QStringLiteral("aiGreeting"));
    m_greeting->setTextFormat(Qt::PlainText);
    m_greeting->setAlignment(Qt::AlignHCenter);
    m_greeting->setWordWrap(true);
    m_greeting->setFont(zelText().headlineSmall.font());
    column->addWidget(m_greeting);
    m_subtitle = new QLabel;
    m_subtitle->setObjectName(QStringLiteral("aiConsoleSubtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setAlignment(Qt::AlignHCenter);
    m_subtitle->setWordWrap(true);
    m_subtitle->setFont(zelText().bodyMedium.font());
    column->addWidget(m_subtitle);
    column->addSpacing(12);
    m_starters = new AiStarterGrid;
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    for (const Starter &s : kStarters) {
        // The callback captures the same string the card displays, so a tap sends exactly the text
        // that was shown.
        const QString prompt = (l10n.*s.prompt)();
        const QPointer<AiConsoleScreen> self(this);
        m_starters->addCard(new AiStarterCard(s.icon, (l10n.*s.title)(), prompt, [self, prompt] {
            if (self)
                detached(self->start(prompt, QStringLiteral("starter")),
                         QStringLiteral("ai_console_start"));
        }));
    }
    column->addWidget(m_starters);
    column->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("aiConsoleScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which makes the labels wrap and the grid choose
    // its columns anew when the window changes.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);

    auto *body = new QWidget;
    auto *stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    // The scroll area takes all spare height, so the prompt bar keeps its own height and stays at
    // the bottom.
    stack->addWidget(scroll, 1);
    const QPointer<AiConsoleScreen> self(this);
    m_bar = new AiPromptBar([self](const QString &text) {
        if (self)
            detached(self->start(text, QStringLiteral("new")), QStringLiteral("ai_console_start"));
    });
    auto *barBox = new QWidget;
    auto *barRow = new QVBoxLayout(barBox);
    barRow->setContentsMargins(16, 8, 16, 16);
    barRow->addWidget(m_bar);
    stack->addWidget(barBox);

    ZelPage::Options options;
    options.title = l10n.aiAssistant();
    options.maxWidth = kMaxWidth;
    // historyButton() takes the first trailing button, so this action has to stay first if others
    // are added.
    options.trailing.append(
        {zelIconPath("general__history.svg"), l10n.aiRecentConversations(), [self] {
             if (self)
                 self->openHistory();
         }});
    m_page = new ZelPage(body, options);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);

    // Connected only after m_page exists, because listChanged looks up the history button through
    // it, and before the list is loaded, so that a change signalled from there on is noticed.
    connect(&m_list, &AiConversations::changed, this, &AiConsoleScreen::listChanged);
    retranslate();

    // The workspace's list as stored, then merged with the server's.
    const ZelState &state = zelNotifier().state();
    if (state.workspace) {
        const QString workspaceId = state.workspace->id;
        // The stored list is loaded first, so the screen need not wait for the server. A signed-in
        // user is required only for the merge that follows.
        m_list.load(workspaceId);
        if (state.user) {
            const qint64 userId = state.user->id;
            // Workspace and user id are copied, so the request keeps the values from when the
            // screen opened even if the session changes meanwhile.
            const std::optional<ZelSelectedWorkspace> workspace = state.workspace;
            detached(m_list.syncFrom([workspace, userId]() -> QCoro::Task<QList<AiConversation>> {
                // Throws without an events form: the merge is skipped.
                const qint64 formId = workspace->formIdEvents();
                return fetchConversations(workspace->id, formId, userId);
            }),
                     QStringLiteral("ai_console_sync"));
        }
    }
    // Sets the button's first visibility, also when no workspace is selected and nothing was
    // loaded.
    listChanged();
}

AiConsoleScreen::~AiConsoleScreen()
{
    // A sheet left open would have rows that do nothing, since their callback finds the screen
    // gone.
    if (m_sheet)
        m_sheet->dismiss();
}

QString AiConsoleScreen::firstName(const QString &nick)
{
    // Takes the part up to the first whitespace of any kind: "  Mary Ann " is trimmed to "Mary
    // Ann" and gives "Mary". A blank nick gives an empty string, for which retranslate picks the
    // greeting without a name.
    const QString trimmed = nick.trimmed();
    const qsizetype blank = trimmed.indexOf(QRegularExpression(QStringLiteral("\\s")));
    return blank < 0 ? trimmed : trimmed.left(blank);
}

QWidget *AiConsoleScreen::historyButton() const
{
    // May be null when the page has no trailing buttons, so callers check the result.
    const QList<QToolButton *> buttons = m_page->trailingButtons();
    return buttons.isEmpty() ? nullptr : buttons.first();
}

void AiConsoleScreen::retranslate()
{
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    const std::optional<ZelUser> &user = zelNotifier().state().user;
    const QString name = user ? firstName(user->nick) : QString();
    m_greeting->setText(name.isEmpty() ? l10n.aiGreetingNoName() : l10n.aiGreeting(name));
    m_subtitle->setText(l10n.aiConsoleSubtitle());
}

void AiConsoleScreen::listChanged()
{
    // With no conversations there is nothing to list, so the button is hidden; openHistory makes
    // the same check itself.
    if (QWidget *history = historyButton())
        history->setVisible(!m_list.items().isEmpty());
}

QCoro::Task<QString> AiConsoleScreen::create(QString title)
{
    // Start and end share one clock reading, so the new event has no duration.
    const qint64 now = Clock::system().now().toSecsSinceEpoch();
    Json data = Json::object();
    data["startDate"] = now;
    data["endDate"] = now;
    data["chatType"] = "group";
    data["aiConsole"] = true;
    // A fresh UUID makes the reference different for each conversation, and the prefix marks it as
    // one of the console's.
    const QString ref = QString::fromLatin1(AiConversations::kRefPrefix) +
                        QUuid::createUuid().toString(QUuid::WithoutBraces);
    auto task =
        zelNotifier().commands().createNewEvent(std::move(data), QString(), {}, {}, title, ref);
    const std::shared_ptr<ZelActor> actor = co_await std::move(task);
    // A copy: QCoro 0.8's co_return of an lvalue moves from it, and the actor
    // is the shared record of this id.
    QString id = actor->id;
    co_return id;
}

// Runs without a screen: pick calls it from a lambda that captures nothing, after which the screen
// may be destroyed. It must therefore stay static and use no members.
QCoro::Task<> AiConsoleScreen::open(QString id)
{
    const auto &workspace = zelNotifier().state().workspace;
    // The workspace reference points into the session state, so it is read only before the first
    // suspension.
    auto get = ActorsService::instance().actorGet(workspace ? workspace->id : QString(), id);
    std::shared_ptr<ZelActor> actor = co_await std::move(get);
    ZelRouter::instance().push(QStringLiteral("/chat"), std::move(actor));
}

// The strings are taken by value because the coroutine outlives the call; a reference could dangle
// once it has suspended.
QCoro::Task<> AiConsoleScreen::start(QString text, QString how)
{
    const QString prompt = text.trimmed();
    // The prompt bar also forwards blank text when Enter is pressed, and this check makes that a
    // no-op.
    if (prompt.isEmpty())
        co_return;
    const QString title = aiConversationTitle(prompt);
    const QPointer<AiConsoleScreen> self(this);
    // Taken before the first suspension. After it m_list may no longer be reached, since the
    // screen can be gone, but the shared list it refers to still exists.
    AiConversations &list = m_list;
    try {
        auto creating = LoaderService::show(create(title));
        const QString id = co_await std::move(creating);
        // Prompt and list entry are stored before open() pushes the chat, so they are in place
        // when it appears. Both happen even if the screen has closed in the meantime.
        list.setPendingPrompt(id, prompt);
        list.add({id, title, Clock::system().now()});
        // The field is cleared only once creation has succeeded, so a failed attempt leaves the
        // typed text there for another try.
        if (self)
            self->m_bar->clear();
        ZelAnalytics::instance().track(ZelEvents::aiConversationOpened(how));
        auto opening = open(id);
        co_await std::move(opening);
    } catch (const std::exception &e) {
        if (self)
            self->failed(QString::fromUtf8(e.what()));
        else
            slog().warning(QStringLiteral("ai conversation create failed"),
                           QString::fromUtf8(e.what()));
    }
}

void AiConsoleScreen::failed(const QString &error)
{
    slog().warning(QStringLiteral("ai conversation create failed"), error);
    // The log entry is written in every case, but the toast is shown only while the user can see
    // this screen.
    if (isVisible())
        AppToast::toast(this, ZelL10nContext::l10n(this).aiConversationCreateFailed());
}

void AiConsoleScreen::openHistory()
{
    // Prevents a second sheet on top of an open one, and an empty sheet.
    if (m_sheet || m_list.items().isEmpty())
        return;
    const QPointer<AiConsoleScreen> self(this);
    // The sheet gets the conversations as they are now; a server merge that finishes later shows
    // up the next time it is opened.
    auto *sheet = new AiHistorySheet(m_list.items(), [self](const QString &id) {
        if (self)
            self->pick(id);
    });
    ZelModalSheet::Options options;
    options.maxWidth = int(kMaxWidth);
    m_sheet = ZelModalSheet::open(this, sheet, options);
}

void AiConsoleScreen::pick(const QString &id)
{
    // The sheet is closed before the chat is pushed, so it does not stay open over the new screen.
    if (m_sheet)
        m_sheet->dismiss();
    ZelAnalytics::instance().track(ZelEvents::aiConversationOpened(QStringLiteral("recent")));
    // Not waited for; a failure is reported as a failed start is.
    const QPointer<AiConsoleScreen> self(this);
    detached(
        [](QPointer<AiConsoleScreen> self, QString id) -> QCoro::Task<> {
            try {
                auto opening = LoaderService::show(open(id));
                co_await std::move(opening);
            } catch (const std::exception &e) {
                if (self)
                    self->failed(QString::fromUtf8(e.what()));
                else
                    slog().warning(QStringLiteral("ai conversation create failed"),
                                   QString::fromUtf8(e.what()));
            }
        }(self, id),
        QStringLiteral("ai_console_open_recent"));
}

} // namespace zel
