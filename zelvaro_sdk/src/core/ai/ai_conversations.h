#pragma once

#include "core/ai/ai_conversation.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace zel {

// The preferences behind the conversation lists: one text per key in the
// preferences file (or the given settings).
class AiPrefsStore
{
public:
    explicit AiPrefsStore(QSettings *settings = nullptr);
    virtual ~AiPrefsStore() = default;

    virtual std::optional<QString> read(const QString &key);
    virtual void write(const QString &key, const QString &text);

private:
    QSettings &settings() const;
    QSettings *m_settings;
};

// The user's recent conversations with the AI console, per workspace, newest
// first: stored in the preferences and merged with the server's list. Also
// holds the first prompt of a conversation until its chat sends it.
class AiConversations : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kRefPrefix = "ai-console-";
    static constexpr const char *kKeyPrefix = "ai_conversations_v1_";
    static constexpr int kLimit = 50;

    using Fetch = std::function<QCoro::Task<QList<AiConversation>>()>;

    // The one process-wide list, created on first use and never freed.
    static AiConversations &instance();
    explicit AiConversations(std::shared_ptr<AiPrefsStore> store = {}, QObject *parent = nullptr);

    // The actor ref of a console conversation; case-sensitive.
    static bool isAiRef(const QString &ref);
    // The preference key of a workspace's list. The preferences file reads "/"
    // and "\" in a key as groups: anything outside [A-Za-z0-9_-] is
    // percent-encoded, so real workspace ids give the key unchanged.
    static QString storeKey(const QString &workspaceId);

    // Switches to the workspace's list as stored.
    void load(const QString &workspaceId);
    // Puts the conversation first (dropping an older entry of the same id),
    // keeps the newest 50 and saves.
    void add(AiConversation conversation);
    // Merges the fetched list (its entries win), newest first, 50 at most. A
    // failed fetch, or one answered after another workspace was loaded, changes nothing.
    QCoro::Task<> syncFrom(Fetch fetch);

    bool contains(const QString &id) const;
    const QList<AiConversation> &items() const { return m_items; }
    const QString &scopeKey() const { return m_scopeKey; }

    void setPendingPrompt(const QString &id, const QString &prompt);
    // The first prompt waiting to be sent in that conversation, removed.
    std::optional<QString> takePendingPrompt(const QString &id);

    // Back to an empty list with no scope (tests).
    void resetForTest(std::shared_ptr<AiPrefsStore> store = {});

Q_SIGNALS:
    void changed();

private:
    void save();

    std::shared_ptr<AiPrefsStore> m_store;
    QString m_scopeKey;
    QList<AiConversation> m_items;
    QHash<QString, QString> m_pendingPrompts;
};

} // namespace zel
