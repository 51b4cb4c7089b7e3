#pragma once

#include <QDateTime>
#include <QString>

namespace zel {

// One chat comment written to the call actor while the call runs, as the
// call's chat feed hands it to the transcript and the comment toasts.
struct CallComment
{
    // The reaction id.
    QString id;
    // The writer's user id and avatar id, and display name.
    qint64 userId = -1;
    qint64 saId = -1;
    QString nick;
    // The message as one line of plain text.
    QString preview;
    int attachmentCount = 0;
    // The raw text holds the signed-in user's mention tag.
    bool mentionsMe = false;
    // The reaction's creation time in local time; the time it arrived when it
    // carried none.
    QDateTime createdAt;

    bool operator==(const CallComment &other) const = default;
};

} // namespace zel
