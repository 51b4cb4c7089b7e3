#pragma once

#include "models/json_read.h"

#include <QDateTime>
#include <QList>

#include <optional>

namespace zel {

enum class SmartFormVisibility { visible, expired, notShared };

// The sharing settings of an application actor (the smart form an event or
// chat runs): who may see it, autorun, full width and expiry.
struct ZelAppSettings
{
    QList<qint64> users;
    QList<qint64> groups;
    bool autorun = true;
    bool fullWidth = false;
    std::optional<qint64> expired; // seconds since the Unix epoch

    // Absent when the value is not an object.
    static std::optional<ZelAppSettings> fromJson(const Json &value);
    Json toJson() const;

    bool isRestricted() const { return !users.isEmpty() || !groups.isEmpty(); }
    bool allows(const QList<qint64> &userGroupIds, qint64 userId) const;
    bool isExpiredAt(const QDateTime &time) const;
    bool operator==(const ZelAppSettings &) const = default;
};

// Whether the user may see an application actor's smart form now.
SmartFormVisibility smartFormView(const std::optional<ZelAppSettings> &settings,
                                  const QList<qint64> &userGroupIds, const QDateTime &now,
                                  qint64 userId);

} // namespace zel
