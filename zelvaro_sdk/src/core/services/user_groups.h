#pragma once

#include <QList>
#include <QMap>
#include <QString>

namespace zel {

// The signed-in user's group memberships per workspace, as the session probe
// last read them.
class UserGroups
{
public:
    static UserGroups &instance();

    // The user's group identifiers in a workspace; empty for one not listed.
    QList<qint64> groupIds(const QString &accId) const { return m_groups.value(accId); }
    // Replaces the whole map (the session probe, from "auth/me").
    void replace(QMap<QString, QList<qint64>> groups) { m_groups = std::move(groups); }

private:
    UserGroups() = default;

    QMap<QString, QList<qint64>> m_groups;
};

} // namespace zel
