#pragma once

#include "models/smart_form_change.h"
#include "models/zel_app_settings.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace zel {

// One entry of an event's access list as the editor offers it for sharing.
struct SmartFormParticipant
{
    qint64 id = 0;
    QString name;
    bool isGroup = false;
};

// The smart-form settings the event editor edits. Users and groups are sets
// kept in insertion order.
struct SmartFormDraft
{
    QString appId;
    QString title;
    bool autorun = true;
    bool fullWidth = false;
    QList<qint64> users;
    QList<qint64> groups;
    std::optional<QDateTime> expires; // local time

    // None for an empty app id.
    static std::optional<SmartFormDraft> fromEvent(const QString &appId,
                                                   const std::optional<ZelAppSettings> &settings);
    // expires is a function so that it can set none.
    SmartFormDraft
    copyWith(std::optional<bool> autorun = std::nullopt,
             std::optional<std::function<std::optional<QDateTime>()>> expires = std::nullopt,
             std::optional<bool> fullWidth = std::nullopt,
             std::optional<QList<qint64>> groups = std::nullopt,
             std::optional<QString> title = std::nullopt,
             std::optional<QList<qint64>> users = std::nullopt) const;
    // The settings to send: only selections that are still participants.
    ZelAppSettings toSettings(const QList<SmartFormParticipant> &participants) const;
};

// The change to send with the event: none when nothing changed, the empty
// change when the form was removed, else the new app id with its settings.
std::optional<SmartFormChange> smartFormChange(const std::optional<SmartFormDraft> &next,
                                               const std::optional<SmartFormDraft> &initial,
                                               const QList<SmartFormParticipant> &participants);

// Two JSON maps with the same keys and values, lists compared as sets.
bool sameSettingsJson(const Json &a, const Json &b);

} // namespace zel
