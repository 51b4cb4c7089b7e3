#pragma once

#include "models/attachment.h"
#include "models/json_read.h"
#include "models/smart_list_item.h"
#include "models/zel_app_settings.h"
#include "models/zel_user.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace zel {

// The kind of a thread entry; on the wire the "type" of its "data".
enum class ReactionType { view, comment, rating, sign, done, ds, reject, freeze, undefined };
QString reactionTypeName(ReactionType type);
// Exact match of a value's name; a missing, non-text or unknown value is `undefined`.
ReactionType reactionTypeOf(const Json *value);

// The delivery state of a message.
enum class ReactionStatus { init, sending, sent, read, failed };

// One entry of an actor's thread: a message or comment, or a user's act.
class ZelReaction : public SmartListItem
{
public:
    QString id;
    QString description;
    ZelUser user;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    Json data = Json::object();
    std::shared_ptr<const ZelReaction> parentActor; // the message answered or quoted
    ReactionType type = ReactionType::undefined;
    QList<Attachment> attachments;
    QString appId;
    std::optional<ZelAppSettings> appSettings;
    // The reply's "treeInfo" object of an AI answer, kept for the chat's AI
    // state; only when it carries AI state (the thread's place alone, as
    // realtime events carry it, makes no answer).
    std::optional<Json> ai;
    ReactionStatus status = ReactionStatus::init;
    quint64 listKey;
    bool unreadMark = false;

    ZelReaction();

    // Throws ModelTypeError without a text "id" or with a strict key of the wrong type.
    static ZelReaction fromJson(const Json &json);
    // A local message being sent by the signed-in user; throws std::logic_error
    // when nobody is signed in.
    static ZelReaction sending(const std::optional<QList<Attachment>> &attachments,
                               const QString &description,
                               std::shared_ptr<const ZelReaction> parent, const QString &quote);
    // Whether a "treeInfo" object carries an AI answer's state: its reasoning
    // or its turn.
    static bool carriesAiState(const Json &treeInfo);
    // The identifier of the actor whose thread holds the reaction's JSON.
    static QString rootActorIdFromModel(const Json &json);

    QString getID() const override { return id; }
    int compareTo(const ZelReaction &other) const
    {
        return newestFirst(createdAt, other.createdAt);
    }
    // The "rid" of data, or empty text; throws ModelTypeError when it is not text.
    QString rid() const;
    bool tryMarkAsUnread();
    // The one-line preview, computed on first use and kept.
    QString decriptionText() const;
    QDateTime created() const { return QDateTime::fromSecsSinceEpoch(createdAt); }

private:
    mutable std::optional<QString> m_preview;
};

// The read marker of a realtime read event.
struct ReadReaction
{
    qint64 readTime = 0;

    // Throws ModelTypeError when "accId" is not text or "readTime" or
    // "unreadReactions" is not an integer.
    static ReadReaction fromJson(const Json &json);
};

// The state of an AI task, as its cancellation answers.
struct AiTaskState
{
    QString status;

    static AiTaskState fromJson(const Json &json);
    bool finished() const;
};

} // namespace zel
