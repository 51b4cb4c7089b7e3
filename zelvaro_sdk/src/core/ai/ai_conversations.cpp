#include "core/ai/ai_conversations.h"

namespace zel {

AiConversations &AiConversations::instance()
{
    static AiConversations *list = new AiConversations;
    return *list;
}

bool AiConversations::isAiRef(const QString &ref)
{
    return ref.startsWith(QLatin1String(kRefPrefix), Qt::CaseSensitive);
}

bool AiConversations::contains(const QString &id) const
{
    Q_UNUSED(id);
    return false;
}

std::optional<QString> AiConversations::takePendingPrompt(const QString &id)
{
    Q_UNUSED(id);
    return std::nullopt;
}

} // namespace zel
