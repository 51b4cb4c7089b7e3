#pragma once

#include "models/json_read.h"
#include "models/zel_user.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace zel {

// The workspace configuration from "config/get"; the server layer defines it.
struct ApiConfig;

// A system form of a workspace.
struct SystemForm
{
    qint64 id = 0;
    std::optional<QString> ref;
    QString title;
    QString type;
    std::optional<QString> picture;
    bool collapsed = false;
    bool isDefault = false;

    static SystemForm fromJson(const Json &json);
    bool operator==(const SystemForm &) const = default;
};

// The workspace in use. The configuration is shared and never changed.
struct ZelSelectedWorkspace
{
    QString id;
    QString name;
    std::shared_ptr<const ApiConfig> config;
    QList<SystemForm> systemForms;

    static ZelSelectedWorkspace fromWorkspace(QString id, QString name,
                                              std::shared_ptr<const ApiConfig> config,
                                              QList<SystemForm> systemForms);

    // The form titled exactly "Events"; throws std::logic_error when there is none.
    qint64 formIdEvents() const;
    std::optional<qint64> formIdStreams() const;
    std::optional<qint64> formIdScripts() const;
};

// The session notifier's state: the signed-in user and the open workspace.
struct ZelState
{
    std::optional<ZelUser> user;
    std::optional<ZelSelectedWorkspace> workspace;

    ZelState copyWith(std::optional<ZelSelectedWorkspace> newWorkspace) const
    {
        return ZelState{user, std::move(newWorkspace)};
    }
};

} // namespace zel
