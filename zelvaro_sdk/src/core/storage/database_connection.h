#pragma once

#include "database_rows.h"

#include <QSqlDatabase>
#include <QVariant>
#include <QString>

#include <stdexcept>
#include <vector>

class QSqlQuery;

namespace zel {

// An SQL failure, carried to the caller of the operation that met it.
class DatabaseError : public std::runtime_error
{
public:
    explicit DatabaseError(const QString &what)
        : std::runtime_error(what.toStdString())
    {}
};

// The database file and its statements, used from one thread only. Every
// statement binds its values; nothing from outside is ever spliced into SQL.
class DatabaseConnection
{
public:
    static constexpr int kSchemaVersion = 3;

    explicit DatabaseConnection(QString connectionName);
    ~DatabaseConnection();

    DatabaseConnection(const DatabaseConnection &) = delete;
    DatabaseConnection &operator=(const DatabaseConnection &) = delete;

    // Opens the file and brings it to the current schema. A file that is not a
    // database or is damaged is moved aside (see movedAsidePath) and a new one
    // is made in its place.
    void open(const QString &path);
    bool isOpen() const;
    const QString &path() const { return m_path; }
    // Where a damaged file went during open(); empty when none was moved.
    const QString &movedAsidePath() const { return m_movedAside; }

    int schemaVersion();
    QString integrityCheck();
    void begin();
    void commit();

    void insertSession(const SessionsCompanion &row);
    std::optional<Session> sessionBySite(const QString &site);
    std::vector<Session> sessionsAll();
    void deleteSessionBySite(const QString &site);

    void insertWorkspace(const WorkspacesCompanion &row);
    std::optional<Workspace> workspaceById(const QString &id);
    // Exactly that identifier; otherwise the first stored one that begins with it.
    std::optional<Workspace> workspaceByIdOrPrefix(const QString &id);
    std::vector<Workspace> workspacesAll();

    void insertWorkspaceUsers(const WorkspaceUsersCompanion &row);
    std::optional<WorkspaceUser> workspaceUsers(const QString &id);

    // Empties the three tables, one statement each, in order.
    void logout();

private:
    void openFile();
    void migrate();
    bool looksDamaged(QString *reason);
    void moveAside();
    QSqlQuery exec(const QString &sql, const QVariantList &values = {});

    QString m_name;
    QString m_path;
    QString m_movedAside;
    QSqlDatabase m_db;
};

} // namespace zel
