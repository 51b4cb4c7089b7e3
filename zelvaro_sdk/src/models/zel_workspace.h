#pragma once

#include "models/json_read.h"

#include <QList>
#include <QMap>
#include <QString>

namespace zel {

// The built-in addresses the "zel_url" rule compares with: a workspace listed
// by the built-in default server lives on the product's public web address.
struct WorkspaceSiteDefaults
{
    QString defaultServer;
    QString publicWeb;

    // The values this build was configured with.
    static WorkspaceSiteDefaults builtIn();
};

// A workspace the signed-in user belongs to, as "auth/me" lists it.
struct ZelWorkspace
{
    QString id;
    QString name = QStringLiteral("Workspace");
    QString status;
    QString zelUrl;

    // site: the site the list was fetched from.
    static ZelWorkspace
    fromJson(const Json &json, const QString &site,
             const WorkspaceSiteDefaults &defaults = WorkspaceSiteDefaults::builtIn());
    // zelUrl without its "https://" and "http://" prefixes, wherever they stand.
    QString domain() const;
    bool operator==(const ZelWorkspace &) const = default;
};

// Workspace identifier → the user's group identifiers there, from the
// "workspaces" object of "auth/me". Never fails; malformed entries are skipped.
QMap<QString, QList<qint64>> parseWorkspaceGroupIds(const Json &value);

} // namespace zel
