/*
 * Turns an actor or a contact text into what the info screens hand on: options for a call, or an
 * encoded address for the opener.
 */
#include "screens/info/info_actions.h"

#include <QUrl>

namespace zel {

std::optional<QString> contactAddress(const QString &scheme, const QString &value)
{
    if (value.isEmpty())
        return std::nullopt;
    for (const QChar c : value) {
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    QUrl url;
    url.setScheme(scheme);
    // With the scheme "mailto", the text "a?b&c" ends up as "mailto:a%3Fb%26c".
    url.setPath(value, QUrl::DecodedMode);
    if (!url.isValid())
        return std::nullopt;
    // Decoded mode keeps "?" and "#" inside the path; the encoded form
    // escapes them along with "&" so the opener reads one path.
    QString encoded = url.toString(QUrl::FullyEncoded);
    encoded.replace(QLatin1Char('&'), QStringLiteral("%26"));
    return encoded;
}

CallOptions eventCallOptions(const ZelActor &actor, bool isCall,
                             std::optional<qint64> signedInUserId)
{
    CallOptions options;
    options.actorId = actor.id;
    options.workspaceId = actor.accId;
    options.title = actor.title();
    if (!isCall)
        return options;
    options.microphoneOn = true;
    const ZelUser peer = actor.p2pChatUser();
    // The microphone is already on here, so a call without a peer still differs from a meeting.
    if (signedInUserId && peer.id == *signedInUserId)
        return options;
    options.peerUserId = peer.id;
    options.peerSaId = peer.saId;
    return options;
}

} // namespace zel
