#pragma once

// Helpers the workspaces tests share: a signed-in session state and a way to
// make the client's next database read fail for real.

#include "core/storage/app_database.h"
#include "core/storage/storage.h"
#include "models/zel_selected_workspace.h"
#include "models/zel_user.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <optional>

namespace wstest {

// A signed-in user (id 1) with the given workspace selected; none when empty.
inline zel::ZelState signedIn(const QString &selected)
{
    zel::ZelUser user;
    user.id = 1;
    zel::ZelState state{user, std::nullopt};
    if (!selected.isEmpty())
        state.workspace = zel::ZelSelectedWorkspace{selected, QString(), nullptr, {}};
    return state;
}

// Renames a table of the local database behind the client's back, on a
// connection of the test's own, so the client's next read fails for real.
// A refused rename logs the database's reason, so a failing test says why.
inline bool renameTable(const QString &from, const QString &to)
{
    bool ok = false;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test_side"));
        db.setDatabaseName(zel::Storage::db().path());
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(from, to));
            if (!ok)
                qWarning() << q.lastError().text();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test_side"));
    return ok;
}

} // namespace wstest
