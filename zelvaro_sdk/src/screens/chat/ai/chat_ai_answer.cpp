/*
 * Builds the card for an AI answer and keeps it in step with the chat. The answer's state is
 * observed through the controller's AI watches and turned into card data, with actions only where
 * the state permits them. The same conversion runs again on every redraw signal and is handed to
 * the existing card.
 */
#include "screens/chat/ai/chat_ai_answer.h"

#include "screens/chat/ai/ai_answer.h"
#include "screens/chat/chat_controller.h"
#include "utils/detached.h"

#include <QPointer>

namespace zel {

namespace {

// The controller must be alive during this call, as it is used unchecked; the actions run later
// and therefore test the pointer first.
AiAnswerData answerData(QPointer<ChatController> controller, const ZelReaction &message)
{
    AiAnswerData data;
    const AiAnswerState state = controller->ai()->observe(message);
    data.reply = state.reply;
    data.text = message.description;
    data.health = state.health;
    data.control = state.control;
    const QString answerId = message.id;
    const std::shared_ptr<const ZelReaction> prompt = state.prompt;
    if (prompt)
        data.onStop = [controller, answerId, prompt] {
            if (controller)
                detached(controller->ai()->stop(answerId, prompt), QStringLiteral("chat_ai_stop"));
        };
    data.onRefresh = [controller] {
        if (controller)
            detached(controller->ai()->refresh(true), QStringLiteral("chat_ai_refresh"));
    };
    // A state that can be retried has a prompt, since observe() requires one, so the prompt is
    // read without a check.
    if (state.canRetry) {
        const QString text = prompt->description;
        data.onRetry = [controller, text] {
            if (controller)
                detached(controller->service()->sendMsg(text, std::nullopt, true),
                         QStringLiteral("chat_ai_retry"));
        };
    }
    return data;
}

} // namespace

QWidget *buildChatAiAnswer(ChatController *controller, const ZelReaction &message)
{
    // The card is the connection's context, so the handler is dropped when the card is destroyed.
    const QPointer<ChatController> c(controller);
    auto *card = new AiAnswer(answerData(c, message));
    // A stop that is pending or over, or a stall, changes the card in place:
    // its open steps and rating stay.
    QObject::connect(controller, &ChatController::redrawNeeded, card, [c, card, message] {
        if (c)
            card->setData(answerData(c, message));
    });
    return card;
}

} // namespace zel
