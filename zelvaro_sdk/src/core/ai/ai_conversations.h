#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace zel {

// The conversations of the AI console. Holds nothing yet: no conversation is
// known and no first prompt waits, so only the ref test answers for real.
class AiConversations : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kRefPrefix = "ai-console-";

    // The one process-wide list, created on first use and never freed.
    static AiConversations &instance();

    // The actor ref of a console conversation; case-sensitive.
    static bool isAiRef(const QString &ref);

    // Some conversation has that actor id.
    bool contains(const QString &id) const;
    // The first prompt waiting to be sent in that conversation, removed.
    std::optional<QString> takePendingPrompt(const QString &id);

Q_SIGNALS:
    void changed();

private:
    AiConversations() = default;
};

} // namespace zel
