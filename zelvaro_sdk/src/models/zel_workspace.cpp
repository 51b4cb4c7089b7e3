/*
 * Reads the workspaces a user belongs to and the group identifiers held in each. Workspace parsing
 * is strict and throws on a bad field, whereas group parsing drops what it cannot use. A workspace
 * without its own address gets one from the site it was fetched from.
 */
#include "models/zel_workspace.h"

namespace zel {

WorkspaceSiteDefaults WorkspaceSiteDefaults::builtIn()
{
    return {QStringLiteral(ZEL_BUILTIN_SERVER_URL), QStringLiteral(ZEL_PUBLIC_WEB_URL)};
}

ZelWorkspace ZelWorkspace::fromJson(const Json &json, const QString &site,
                                    const WorkspaceSiteDefaults &defaults)
{
    static constexpr const char *model = "ZelWorkspace";
    ZelWorkspace w;
    w.id = jr::requiredText(json, "id", model);
    w.name = jr::strictText(json, "name", QStringLiteral("Workspace"), model);
    w.status = jr::strictText(json, "status", {}, model);
    w.zelUrl = jr::strictText(json, "zel_url", {}, model);
    // An empty "zel_url" is treated like an absent one. A list fetched from `defaultServer` then
    // yields `publicWeb`; any other site is used as it stands.
    if (w.zelUrl.isEmpty())
        w.zelUrl = site == defaults.defaultServer ? defaults.publicWeb : site;
    return w;
}

QString ZelWorkspace::domain() const
{
    QString d = zelUrl;
    d.remove(QStringLiteral("https://"));
    d.remove(QStringLiteral("http://"));
    return d;
}

QMap<QString, QList<qint64>> parseWorkspaceGroupIds(const Json &value)
{
    QMap<QString, QList<qint64>> result;
    if (!value.is_object())
        return result;
    for (const auto &[key, entry] : value.items()) {
        if (!entry.is_object())
            continue;
        const Json *id = jr::find(entry, "id");
        // An "id" inside the entry takes precedence over the object's key.
        const QString workspaceId = id ? jr::textOf(*id) : QString::fromStdString(key);
        const Json *groups = jr::find(entry, "groups");
        if (!groups || !groups->is_array())
            continue;
        QList<qint64> ids;
        for (const Json &group : *groups) {
            const Json *groupId = jr::find(group, "id");
            // Only integer identifiers are kept: groups with ids 4 and "5" give the list [4].
            if (groupId && groupId->is_number_integer())
                ids.append(groupId->get<qint64>());
        }
        // A workspace whose groups were all dropped still appears, with an empty list. If two
        // entries name the same workspace, the later one replaces the earlier.
        result.insert(workspaceId, ids);
    }
    return result;
}

} // namespace zel
