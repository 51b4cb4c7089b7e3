#pragma once

#include "models/access_user.h"
#include "models/actor_parts.h"
#include "models/json_read.h"
#include "models/smart_list_item.h"
#include "models/zel_app_settings.h"
#include "models/zel_reaction.h"
#include "models/zel_user.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zel {

class Clock;

// An event, chat, stream, application or AI conversation. The one shared,
// mutable record: one object per identifier, changed in place, and every
// listener is told after each change.
class ZelActor : public SmartListItem
{
public:
    using ListenerId = quint64;

    // The fields an update replaces; an absent one stays.
    struct Changes
    {
        std::optional<QList<AccessUser>> access;
        std::optional<Json> data;
        std::optional<QString> description;
        std::optional<qint64> maxReadTimeOtherUsers;
        std::optional<ZelNotifSettings> notificationSettings;
        std::optional<AccessUserPrivs> privs;
        std::optional<bool> starred;
        std::optional<QString> title;
    };

    QString id;
    QString accId;
    QString appId;
    std::optional<ZelAppSettings> appSettings;
    qint64 formId = 0;
    QString ref;
    QString picture;
    std::optional<QColor> color;
    bool freeze = false;
    qint64 endDateSeconds = 0;
    qint64 startDateSeconds = 0;
    QString description;
    ZelUser user;
    AccessUserPrivs privs;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    QMap<QString, ReactionsStats> reactionsStats;
    ExecutionState executionState;
    QList<AccessUser> access;
    std::optional<Json> data;
    std::optional<Json> metaInfo;
    bool starred = false;
    // Shared with the copy it came from; replaced whole, never changed.
    std::shared_ptr<const ZelReaction> lastReaction;
    std::optional<ZelNotifSettings> notificationSettings;
    qint64 unreadReactions = 0;
    qint64 maxReadTimeOtherUsers = 0;

    ZelActor() = default;
    ZelActor(const ZelActor &) = delete;
    ZelActor &operator=(const ZelActor &) = delete;

    // Throws ModelTypeError when a strict key has the wrong JSON type. An
    // identifier that is not text is turned into text and reported once per
    // field and type.
    static std::shared_ptr<ZelActor> fromJson(const Json &json, const Json &accId = Json());
    // The reference and title of the one-to-one chat between two users.
    static std::pair<QString, QString> createP2pRefTitle(const ZelUser &a, const ZelUser &b);

    QString getID() const override { return id; }
    int compareTo(const ZelActor &other) const { return newestFirst(updatedAt, other.updatedAt); }

    // Listeners run synchronously inside each change, on the UI thread.
    ListenerId addListener(std::function<void()> listener);
    void removeListener(ListenerId listener);
    int listenerCount() const { return int(m_listeners.size()); }
    void notifyListeners();

    bool isP2pChat() const;
    bool isGroupChat() const;
    bool isChat() const { return isP2pChat() || isGroupChat(); }
    // For a one-to-one chat: the other participant's nick.
    QString title() const;
    const QString &titleField() const { return m_title; }
    ZelUser p2pChatUser() const;
    bool isP2pChatUser(qint64 userId) const;
    bool hasUser(qint64 userId) const;
    bool isOwner() const;
    bool isReadOnly() const { return privs.view && !privs.modify; }
    bool isActiveMeeting() const;
    bool isMuted() const;
    int countUsers() const { return int(access.size()) - 1; }
    QString countSignString() const;
    QString countDoneString() const;
    QString countRejectString() const;
    std::optional<ReactionsStats> getUserReactions(qint64 userId) const;
    std::optional<ReactionsStats> getMyReactions() const;
    AvailableActions availableActions(qint64 userId) const;
    QDateTime startDate() const { return QDateTime::fromSecsSinceEpoch(startDateSeconds); }
    QDateTime endDate() const { return QDateTime::fromSecsSinceEpoch(endDateSeconds); }
    QDateTime created() const { return QDateTime::fromSecsSinceEpoch(createdAt); }
    QDateTime updated() const { return QDateTime::fromSecsSinceEpoch(updatedAt); }
    QString dateString(const Clock &clock) const;
    QString dateString() const;

    void update(const Changes &changes = {});
    // Merges a freshly parsed copy of the same actor.
    void updateAll(const ZelActor &other);
    void addReaction(qint64 userId, ReactionType type);
    void addNewReaction(ZelReaction reaction);
    void deleteLastReaction();
    void markAsReadReactions(qint64 count);
    void restoreUnreadReactions(qint64 count);
    void resetNotificationSettings();

    // Forgets which identifier types were reported (tests).
    static void resetReportedMismatchesForTest();

private:
    std::optional<QStringList> p2pParts() const;

    QString m_title;
    ListenerId m_nextListener = 1;
    std::vector<std::pair<ListenerId, std::function<void()>>> m_listeners;
};

} // namespace zel
