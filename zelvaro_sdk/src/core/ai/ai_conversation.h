#pragma once

#include "utils/bounded_json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zel {

// One conversation of the AI console: the chat actor it lives in, its title
// and when it started.
struct AiConversation
{
    QString id;
    QString title;
    QDateTime at;

    // Kept only for an object with a non-empty text "id" and an integer "at"
    // (milliseconds since the Unix epoch).
    static std::optional<AiConversation> fromJson(const Json &value);
    Json toJson() const;
    bool operator==(const AiConversation &) const = default;
};

// The title of a conversation started with this prompt: the prompt itself up
// to 60 user-perceived characters, else its first 59 and an ellipsis.
QString aiConversationTitle(const QString &prompt);

} // namespace zel
