/*
 * Works out what the quote block at the top of a bubble shows. of() decides whether there is a
 * block; preview() and line() then let a non-empty quote win over the parent's own attachment and
 * text.
 */
#include "message_parent.h"

#include "app_localizations.h"
#include "core/text/bb_code.h"

namespace zel {

MessageParent::MessageParent(QString quote, std::shared_ptr<const ZelReaction> parent)
    : m_quote(std::move(quote))
    , m_parent(std::move(parent))
{}

std::optional<MessageParent> MessageParent::of(const ZelReaction &reaction)
{
    const auto quote = reaction.data.find("quote");
    const bool hasQuote = quote != reaction.data.end();
    if (!reaction.parentActor && !hasQuote)
        return std::nullopt;
    // A "quote" that is not a string still makes a block, with an empty text; without a parent its
    // line is then empty too.
    QString text;
    if (hasQuote && quote->is_string())
        text = QString::fromStdString(quote->get<std::string>());
    return MessageParent(text, reaction.parentActor);
}

const Attachment *MessageParent::preview() const
{
    if (!m_quote.isEmpty() || !m_parent || m_parent->attachments.isEmpty())
        return nullptr;
    // Points into the parent's own list, so it is valid no longer than that parent.
    return &m_parent->attachments.first();
}

QString MessageParent::line(const AppLocalizations &l10n) const
{
    const QString source = !m_quote.isEmpty() ? m_quote
                           : m_parent         ? m_parent->description
                                              : QString();
    QString text = bbCodeToPreview(source);
    if (text.isEmpty() && preview())
        text = l10n.messageAttachment();
    if (m_parent && !m_parent->user.nick.isEmpty())
        return m_parent->user.nick + QLatin1String(": ") + text;
    return text;
}

} // namespace zel
