/*
 * Asks the user for a question about a call and posts it as an AI prompt. showAiCallAsk() opens
 * the sheet and waits on one shared answer, which a chip, the send button, the field, or the
 * closing of the sheet can set. A question that is not blank goes on to postQuestion(), which
 * creates the comment and reports the outcome. Both coroutines hold the context in a QPointer,
 * because its window can go away while they wait.
 */
#include "screens/meeting/transcript/ai_call_ask.h"

#include "api/api_failure.h"
#include "api/rpc/zel_api.h"
#include "app_localizations.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "screens/chat/ai/ai_visuals.h"
#include "screens/chat/chat_message_service.h"
#include "screens/meeting/transcript/transcript_parts.h"
#include "utils/app_toast.h"
#include "utils/logger.h"
#include "utils/shared_result.h"
#include "widgets/zel_flow_layout.h"
#include "widgets/zel_icon_assets.h"
#include "widgets/zel_modal_sheet.h"
#include "zel_localization_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace zel {

AiCallAskSheet::AiCallAskSheet(std::function<void(const QString &)> onAnswer, QWidget *parent)
    : ZelWidget(parent)
    , m_onAnswer(std::move(onAnswer))
{
    setObjectName(QStringLiteral("AiCallAskSheet"));
    const AppLocalizations &t = ZelL10nContext::l10n(parent ? parent : this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(14);

    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new AiAvatar(32));
    auto *title = zelMakeLabel(t.aiCallAskTitle());
    title->setObjectName(QStringLiteral("aiCallAskTitle"));
    zelStyleLabel(title, zelText().titleMedium.withWeight(600), zel().textStrong);
    head->addWidget(title, 1);
    column->addLayout(head);

    auto *chipBox = new QWidget;
    auto *flow = new ZelFlowLayout(chipBox, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString &question : {t.aiCallSummary(), t.aiCallActions(), t.aiCallTasks()}) {
        auto *chip = new QPushButton(question);
        chip->setObjectName(QStringLiteral("aiCallAskChip"));
        chip->setCursor(Qt::PointingHandCursor);
        // A chip answers with its own label as the question, in the language the sheet was built
        // in.
        connect(chip, &QPushButton::clicked, this, [this, question] {
            if (m_onAnswer)
                m_onAnswer(question);
        });
        flow->addWidget(chip);
        m_chips << chip;
    }
    column->addWidget(chipBox);

    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(6);
    m_field = new GrowingTextField(t.aiCallAskHint());
    m_field->setObjectName(QStringLiteral("aiCallAskField"));
    fieldRow->addWidget(m_field, 1);
    m_send =
        new TranscriptIconButton(zelIconPath("material__arrow_upward.svg"), t.aiSend(), [this] {
            // The text goes out as typed, blank or not; showAiCallAsk() is where blank questions
            // are dropped.
            if (m_onAnswer)
                m_onAnswer(m_field->text());
        });
    m_send->setObjectName(QStringLiteral("aiCallAskSend"));
    fieldRow->addWidget(m_send, 0, Qt::AlignBottom);
    column->addLayout(fieldRow);
    connect(m_field, &GrowingTextField::submitted, this, [this](const QString &text) {
        if (m_onAnswer)
            m_onAnswer(text);
    });
    m_field->setFocus();
}

namespace {

// The "chars_bucket" counts the question as the sheet returned it.
QCoro::Task<bool> postQuestion(QPointer<QWidget> context, QString workspaceId, QString actorId,
                               QString question)
{
    ReactionCreateOptions options;
    // The trimmed text is posted, while the count below uses the untrimmed one: " Why? " posts 4
    // characters and counts 6.
    options.description = question.trimmed();
    options.extra =
        ChatMessageService::aiPromptExtra(actorId, QStringLiteral("/app/meeting/") + actorId);
    // The error is carried out of the catch block, so logging and the toast run after the handler
    // has ended.
    std::exception_ptr failure;
    try {
        auto create =
            zelApi().reaction.create(workspaceId, actorId, ReactionType::comment, options);
        co_await std::move(create);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        slog().warning(QStringLiteral("ai call ask failed"), errorText(failure));
        // The context may have been destroyed during the wait. The failure is logged either way,
        // but the toast needs a living widget.
        if (context)
            AppToast::toast(context, ZelL10nContext::l10n(context).aiConversationCreateFailed());
        co_return false;
    }
    ZelAnalytics::instance().track(
        ZelEvents::aiPromptSent(QStringLiteral("call"), question.size()));
    co_return true;
}

} // namespace

QCoro::Task<bool> showAiCallAsk(QWidget *context, QString workspaceId, QString actorId)
{
    QPointer<QWidget> guard(context);
    if (!guard)
        co_return false;
    SharedResult<std::optional<QString>> answer;
    // The callback is made before the sheet exists, so it shares this holder, which is filled in
    // once open() returns. The inner QPointer turns null if the sheet is destroyed.
    auto held = std::make_shared<QPointer<ZelModalSheet>>();
    auto *view = new AiCallAskSheet([answer, held](const QString &question) mutable {
        // The question goes in before dismiss(), because closing the sheet sets an empty answer
        // and the question has to be ahead of it.
        answer.setValue(question);
        if (*held)
            (*held)->dismiss();
    });
    ZelModalSheet::Options options;
    options.maxWidth = 560;
    ZelModalSheet *sheet = ZelModalSheet::open(guard, view, options);
    *held = sheet;
    // Without a sheet no one could give an answer, so waiting for one would not end.
    if (!sheet)
        co_return false;
    // Closed without a question, or gone with its window.
    QObject::connect(sheet, &ZelModalSheet::closed, sheet,
                     [answer]() mutable { answer.setValue(std::nullopt); });
    QObject::connect(sheet, &QObject::destroyed,
                     [answer]() mutable { answer.setValue(std::nullopt); });
    const std::optional<QString> question = co_await answer;
    // The guard is tested again here, since the wait lasts as long as the user keeps the sheet
    // open.
    if (!question || question->trimmed().isEmpty() || !guard)
        co_return false;
    // The strings were taken by value and are moved on, so each coroutine owns what it reads after
    // a suspension.
    co_return co_await postQuestion(guard, std::move(workspaceId), std::move(actorId), *question);
}

} // namespace zel
