/*
 * Reads and writes one stored AI conversation as JSON and shortens a prompt to a title without
 * splitting a user-perceived character.
 */
#include "core/ai/ai_conversation.h"

#include "models/json_read.h"

#include <QTextBoundaryFinder>

namespace zel {

std::optional<AiConversation> AiConversation::fromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto id = value.find("id");
    const auto at = value.find("at");
    if (id == value.end() || !id->is_string() || id->get_ref<const std::string &>().empty())
        return std::nullopt;
    // A fractional number or a number held as text is rejected, and the whole entry with it.
    if (at == value.end() || !at->is_number_integer())
        return std::nullopt;
    AiConversation c;
    c.id = QString::fromStdString(id->get_ref<const std::string &>());
    c.title = jr::textForm(value, "title");
    c.at = QDateTime::fromMSecsSinceEpoch(at->get<qint64>());
    return c;
}

Json AiConversation::toJson() const
{
    // Whole milliseconds; a QDateTime holds no finer time, so nothing rounds.
    return Json{{"id", id.toStdString()},
                {"title", title.toStdString()},
                {"at", at.isValid() ? at.toMSecsSinceEpoch() : qint64(0)}};
}

QString aiConversationTitle(const QString &prompt)
{
    constexpr int kMax = 60;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, prompt);
    int count = 0;
    int cutAt = -1; // the end of the 59th cluster
    // With 60 clusters the loop ends and the prompt is returned whole; the 61st triggers the cut,
    // giving 59 clusters plus the ellipsis. Positions are UTF-16 offsets, as left() expects.
    while (finder.toNextBoundary() != -1) {
        ++count;
        if (count == kMax - 1)
            cutAt = finder.position();
        if (count > kMax)
            return prompt.left(cutAt) + QChar(0x2026);
    }
    return prompt;
}

} // namespace zel
