/*
 * Wraps one SQLite file behind Qt's SQL driver. open() must come first: it checks the file,
 * replaces a damaged one, sets the journal mode and creates the tables the other methods rely on.
 * Nearly all statements pass through exec(), which turns a failure into a DatabaseError. Writes
 * update an existing row in place, and the list queries sort by rowid, so rows keep the order in
 * which they were first stored.
 */
#include "database_connection.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace zel {

namespace {

// IF NOT EXISTS lets migrate() run these statements on every open without harm to existing data.
// The text primary keys leave SQLite's implicit rowid in place, which the list queries sort by.
const char *const kCreateSessions =
    "CREATE TABLE IF NOT EXISTS sessions (site TEXT NOT NULL PRIMARY KEY, token TEXT NOT NULL, "
    "date INTEGER NOT NULL)";
const char *const kCreateWorkspaces =
    "CREATE TABLE IF NOT EXISTS workspaces (id TEXT NOT NULL PRIMARY KEY, name TEXT NOT NULL, "
    "status TEXT NOT NULL, zel_url TEXT NOT NULL)";
const char *const kCreateWorkspaceUsers =
    "CREATE TABLE IF NOT EXISTS workspace_users (id TEXT NOT NULL PRIMARY KEY, users TEXT NOT NULL)";

// SQLite's own codes for "not a database" and "damaged".
bool isDamageCode(const QSqlError &error)
{
    // The driver reports the code as text. Other failures, such as a locked file, have other codes
    // and must not cause the file to be moved aside.
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("26") || code == QLatin1String("11");
}

// Reads columns by position: the query must select site, token and date in this order and stand on
// a row.
Session sessionFrom(const QSqlQuery &q)
{
    return {q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong()};
}

// Expects id, name, status and zel_url in this order, with the query on a row.
Workspace workspaceFrom(const QSqlQuery &q)
{
    return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
            q.value(3).toString()};
}

} // namespace

DatabaseConnection::DatabaseConnection(QString connectionName)
    : m_name(std::move(connectionName))
{}

DatabaseConnection::~DatabaseConnection()
{
    if (m_db.isValid()) {
        m_db.close();
        // removeDatabase() expects that no handle still refers to the connection, so the member is
        // emptied before the name is removed.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
}

bool DatabaseConnection::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

// Values are bound in order, one for each question mark in the SQL. The error message quotes the
// SQL with its placeholders, not the bound values, so a token does not end up in it.
QSqlQuery DatabaseConnection::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(m_db);
    if (!q.prepare(sql))
        throw DatabaseError(QStringLiteral("%1 (%2)").arg(q.lastError().text(), sql));
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw DatabaseError(QStringLiteral("%1 (%2)").arg(q.lastError().text(), sql));
    return q;
}

void DatabaseConnection::openFile()
{
    // On the second call, after a damaged file was moved away, the registered connection is
    // reused; adding the name again would replace it.
    if (!m_db.isValid())
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(m_path);
    if (!m_db.open())
        throw DatabaseError(QStringLiteral("Cannot open %1: %2").arg(m_path, m_db.lastError().text()));
}

// SQLite can open a file without reading it, so damage shows only when a statement runs; the
// argument 1 stops the check at the first problem. A failure with another code returns false, and
// the file stays where it is. The query ends with this function, so it no longer holds the file
// when moveAside() closes it.
bool DatabaseConnection::looksDamaged(QString *reason)
{
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("PRAGMA quick_check(1)"))) {
        *reason = q.lastError().text();
        return isDamageCode(q.lastError());
    }
    if (q.next() && q.value(0).toString() != QLatin1String("ok")) {
        *reason = q.value(0).toString();
        return true;
    }
    return false;
}

void DatabaseConnection::moveAside()
{
    // Closed before the rename, since an open file cannot be renamed on every platform.
    m_db.close();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = m_path + QStringLiteral(".damaged-") + stamp;
    // Two moves within one second would share a stamp: the first target ends in the stamp, the
    // next in the stamp and -2, then -3.
    for (int n = 2; QFile::exists(target); ++n)
        target = m_path + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    if (!QFile::rename(m_path, target))
        throw DatabaseError(QStringLiteral("Cannot move the damaged database %1 aside").arg(m_path));
    // The journal files belong to the damaged file and go with it.
    for (const char *suffix : {"-wal", "-shm"}) {
        // SQLite finds these files by name, so a -wal file left behind would be taken for the
        // journal of the new database.
        const QString side = m_path + QLatin1String(suffix);
        if (QFile::exists(side))
            QFile::rename(side, target + QLatin1String(suffix));
    }
    m_movedAside = target;
}

void DatabaseConnection::open(const QString &path)
{
    m_path = path;
    // Cleared so that a path from an earlier open() is not reported again.
    m_movedAside.clear();
    openFile();
    QString reason;
    if (looksDamaged(&reason)) {
        // With the old file gone, opening the same path makes an empty database, which migrate()
        // then fills with tables.
        moveAside();
        openFile();
    }
    exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // In WAL mode, NORMAL syncs at checkpoints rather than at each commit: a power cut may lose
    // the latest commits but does not corrupt the file.
    exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    migrate();
}

// SQLite gives 0 for a file whose version was never set, which migrate() takes as a new database.
int DatabaseConnection::schemaVersion()
{
    QSqlQuery q = exec(QStringLiteral("PRAGMA user_version"));
    return q.next() ? q.value(0).toInt() : 0;
}

void DatabaseConnection::migrate()
{
    const int version = schemaVersion();
    if (version == 0) {
        exec(QString::fromLatin1(kCreateSessions));
        exec(QString::fromLatin1(kCreateWorkspaces));
        exec(QString::fromLatin1(kCreateWorkspaceUsers));
    } else if (version != kSchemaVersion) {
        // A file at version 1 gets both tables, one at version 2 only workspaces.
        if (version < 2)
            exec(QString::fromLatin1(kCreateSessions));
        if (version < 3)
            exec(QString::fromLatin1(kCreateWorkspaces));
    }
    // Older files may lack tables the steps above do not make: every table this
    // version reads must exist, whatever the stored version said.
    exec(QString::fromLatin1(kCreateSessions));
    exec(QString::fromLatin1(kCreateWorkspaces));
    exec(QString::fromLatin1(kCreateWorkspaceUsers));
    if (version != kSchemaVersion)
        exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
}

// Returns "ok" for a sound file, otherwise one line for each problem. It is slower than the check
// in open() because it also compares indexes with their tables.
QString DatabaseConnection::integrityCheck()
{
    QSqlQuery q = exec(QStringLiteral("PRAGMA integrity_check"));
    QStringList lines;
    while (q.next())
        lines << q.value(0).toString();
    return lines.join(QLatin1Char('\n'));
}

// The other methods start no transaction, so without begin() each statement commits by itself.
// Through AppDatabase::run, begin() and commit() belong in the same function, or other queued
// operations could join the transaction.
void DatabaseConnection::begin()
{
    if (!m_db.transaction())
        throw DatabaseError(m_db.lastError().text());
}

void DatabaseConnection::commit()
{
    if (!m_db.commit())
        throw DatabaseError(m_db.lastError().text());
}

void DatabaseConnection::insertSession(const SessionsCompanion &row)
{
    // The optionals are dereferenced below, so an unset one has to be caught here.
    if (!row.isComplete())
        throw DatabaseError(QStringLiteral("A session needs its site, token and date"));
    exec(QStringLiteral("INSERT INTO sessions (site, token, date) VALUES (?, ?, ?) "
                        "ON CONFLICT(site) DO UPDATE SET token = excluded.token, date = excluded.date"),
         {*row.site, *row.token, qint64(*row.date)});
}

std::optional<Session> DatabaseConnection::sessionBySite(const QString &site)
{
    QSqlQuery q = exec(QStringLiteral("SELECT site, token, date FROM sessions WHERE site = ?"), {site});
    if (!q.next())
        return std::nullopt;
    return sessionFrom(q);
}

std::vector<Session> DatabaseConnection::sessionsAll()
{
    QSqlQuery q = exec(QStringLiteral("SELECT site, token, date FROM sessions ORDER BY rowid"));
    std::vector<Session> rows;
    while (q.next())
        rows.push_back(sessionFrom(q));
    return rows;
}

// A site that is not stored matches no row, which is not an error.
void DatabaseConnection::deleteSessionBySite(const QString &site)
{
    exec(QStringLiteral("DELETE FROM sessions WHERE site = ?"), {site});
}

void DatabaseConnection::insertWorkspace(const WorkspacesCompanion &row)
{
    if (!row.isComplete())
        throw DatabaseError(QStringLiteral("A workspace needs its id, name, status and address"));
    // An update in place keeps the row where it was, so the stored order (and
    // with it which workspace a prefix finds first) does not change.
    exec(QStringLiteral("INSERT INTO workspaces (id, name, status, zel_url) VALUES (?, ?, ?, ?) "
                        "ON CONFLICT(id) DO UPDATE SET name = excluded.name, "
                        "status = excluded.status, zel_url = excluded.zel_url"),
         {*row.id, *row.name, *row.status, *row.zelUrl});
}

std::optional<Workspace> DatabaseConnection::workspaceById(const QString &id)
{
    QSqlQuery q = exec(
        QStringLiteral("SELECT id, name, status, zel_url FROM workspaces WHERE id = ?"), {id});
    if (!q.next())
        return std::nullopt;
    return workspaceFrom(q);
}

// With "ab12" stored first and "ab" second, "ab" finds the second by exact match, while "a" finds
// "ab12". The comparison is case-sensitive.
std::optional<Workspace> DatabaseConnection::workspaceByIdOrPrefix(const QString &id)
{
    // Every identifier begins with an empty text, so without this the first workspace would be
    // returned.
    if (id.isEmpty())
        return std::nullopt;
    if (auto exact = workspaceById(id))
        return exact;
    // Compared here, not with a LIKE pattern: "%" or "_" in the text are plain characters.
    for (Workspace &w : workspacesAll()) {
        // The list is a temporary of this loop, so the match can be moved out of it.
        if (w.id.startsWith(id))
            return std::move(w);
    }
    return std::nullopt;
}

std::vector<Workspace> DatabaseConnection::workspacesAll()
{
    QSqlQuery q = exec(QStringLiteral("SELECT id, name, status, zel_url FROM workspaces ORDER BY rowid"));
    std::vector<Workspace> rows;
    while (q.next())
        rows.push_back(workspaceFrom(q));
    return rows;
}

// Replaces the whole directory text of a workspace; nothing is merged, and the workspace itself
// need not be stored.
void DatabaseConnection::insertWorkspaceUsers(const WorkspaceUsersCompanion &row)
{
    if (!row.isComplete())
        throw DatabaseError(QStringLiteral("A user directory needs its workspace and users"));
    exec(QStringLiteral("INSERT INTO workspace_users (id, users) VALUES (?, ?) "
                        "ON CONFLICT(id) DO UPDATE SET users = excluded.users"),
         {*row.id, *row.users});
}

std::optional<WorkspaceUser> DatabaseConnection::workspaceUsers(const QString &id)
{
    QSqlQuery q = exec(QStringLiteral("SELECT id, users FROM workspace_users WHERE id = ?"), {id});
    if (!q.next())
        return std::nullopt;
    return WorkspaceUser{q.value(0).toString(), q.value(1).toString()};
}

void DatabaseConnection::logout()
{
    // Sessions go first, so the tokens are already deleted if a later statement throws.
    exec(QStringLiteral("DELETE FROM sessions"));
    exec(QStringLiteral("DELETE FROM workspaces"));
    exec(QStringLiteral("DELETE FROM workspace_users"));
}

} // namespace zel
