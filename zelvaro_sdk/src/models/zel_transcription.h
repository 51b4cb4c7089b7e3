#pragma once

#include "models/json_read.h"
#include "models/smart_list_item.h"

#include <QString>

namespace zel {

// One stored line of a call transcript.
class ZelTranscription : public SmartListItem
{
public:
    QString reactionId;
    qint64 userId = -1;
    qint64 saId = -1;
    qint64 timestamp = 0;
    QString text;
    QString userNick = QStringLiteral("User");

    static ZelTranscription fromJson(const Json &json);
    // Equal lines have equal identifiers within one run.
    QString getID() const override;
    int compareTo(const ZelTranscription &other) const
    {
        return newestFirst(timestamp, other.timestamp);
    }
};

} // namespace zel
