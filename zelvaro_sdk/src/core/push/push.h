#pragma once

#include "core/push/push_base.h"
#include "models/json_read.h"

#include <QHash>
#include <QString>

#include <optional>
#include <utility>

namespace zel {

// The client's local desktop notifications: new thread entries and access
// requests that arrive over the realtime socket. Open chats and meetings hold
// their actor in the ignore list so the conversation on screen stays quiet.
// A click comes back as an `appPushTap` event on the event stream.
class Push : public PushBase
{
public:
    Push();
    ~Push() override;

    static Push &instance();

    // Nothing when the ignore key is held; otherwise shows the markup body as
    // its plain preview. The image is not shown. Never throws for the platform.
    QCoro::Task<> show(QString ignoreKey, QString identity, QString title, QString body,
                       QString image, Json data);

    // Puts one `appPushTap` event with the payload object on the stream; no
    // payload does nothing. A payload that is no JSON object throws.
    static void tapLocalMessage(const QString &payload);

    void addActorToIgnore(const QString &actorId);
    void removeActorFromIgnore(const QString &actorId);
    bool isIgnored(const QString &actorId) const { return m_ignored.contains(actorId); }

    // No remote push service on the desktop: always (none, none).
    std::pair<std::optional<QString>, std::optional<QString>> getPushToken() const;
    // A notification that launched the app exists only on mobile platforms.
    void tryInitialMessage() {}
    void hideNotifications() {}

    // A "sipCall" message only makes sure the call engine exists.
    void showRemoteMessage(const RemoteMessage &message) override;

    // A notification's identity: non-negative, the same for the same text in
    // every run.
    static int notificationId(const QString &identity);

private:
    QHash<QString, int> m_ignored;
};

} // namespace zel
