#pragma once

#include "models/zel_reaction.h"

#include <QString>

#include <memory>
#include <optional>

namespace zel {

class AppLocalizations;

// The quoted or replied-to message shown at the top of a bubble: what its one
// line reads, whether the parent's first attachment stands before it, and
// whether a tap can jump to the parent.
class MessageParent
{
public:
    MessageParent(QString quote, std::shared_ptr<const ZelReaction> parent);

    // A block is shown when the message has a parent or its data holds a "quote".
    static std::optional<MessageParent> of(const ZelReaction &reaction);

    const QString &quote() const { return m_quote; }
    const std::shared_ptr<const ZelReaction> &parent() const { return m_parent; }
    // The parent's first attachment as a 20-px preview: only without a quote.
    const Attachment *preview() const;
    // "nick: text", the text being the quote or the parent's description as one
    // line, "Attachment" for an empty one beside a preview.
    QString line(const AppLocalizations &l10n) const;
    // Only a parent that exists can be jumped to.
    bool canJump() const { return m_parent != nullptr; }

    static constexpr int kPreviewSize = 20;

private:
    QString m_quote;
    std::shared_ptr<const ZelReaction> m_parent;
};

} // namespace zel
