/*
 * Keeps the server's records in one SQLite file through a Qt SQL connection that belongs to this
 * object alone. Calls on the data need a successful open first, which also creates the tables.
 * Statements with bindings go through exec, and scalar builds on it to fetch a single value. The
 * return value of exec does not say whether the statement worked: the failure text goes to
 * m_lastError, and a later success leaves that text there. parse and dump turn JSON documents from
 * and into the text held in the doc columns.
 */
#include "dev_store.h"

#include <QSqlError>
#include <QUuid>

namespace zeldev {

namespace {
// Run in this order at each open. IF NOT EXISTS keeps the tables of an existing file as they are,
// so a column added here does not reach a data file made earlier. An index has to come after its
// table.
const char *const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS users (id INTEGER PRIMARY KEY, doc TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS workspaces (id TEXT PRIMARY KEY, doc TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS members (acc_id TEXT, user_id INTEGER, PRIMARY KEY (acc_id, "
    "user_id))",
    "CREATE TABLE IF NOT EXISTS groups (id INTEGER PRIMARY KEY, acc_id TEXT, name TEXT)",
    "CREATE TABLE IF NOT EXISTS group_members (group_id INTEGER, user_id INTEGER, PRIMARY KEY "
    "(group_id, user_id))",
    "CREATE TABLE IF NOT EXISTS forms (id INTEGER PRIMARY KEY, acc_id TEXT, system INTEGER, title "
    "TEXT, doc TEXT)",
    "CREATE TABLE IF NOT EXISTS actors (id TEXT PRIMARY KEY, acc_id TEXT, form_id INTEGER, "
    "owner_id INTEGER, "
    "ref TEXT, title TEXT, created_at INTEGER, updated_at INTEGER, doc TEXT)",
    "CREATE INDEX IF NOT EXISTS actors_list ON actors (acc_id, form_id, updated_at)",
    "CREATE TABLE IF NOT EXISTS access (actor_id TEXT, user_id INTEGER, privs TEXT, PRIMARY KEY "
    "(actor_id, user_id))",
    "CREATE TABLE IF NOT EXISTS stars (actor_id TEXT, user_id INTEGER, PRIMARY KEY (actor_id, "
    "user_id))",
    "CREATE TABLE IF NOT EXISTS acts (actor_id TEXT, user_id INTEGER, type TEXT, PRIMARY KEY "
    "(actor_id, user_id, type))",
    "CREATE TABLE IF NOT EXISTS reactions (id TEXT PRIMARY KEY, acc_id TEXT, root_actor_id TEXT, "
    "user_id INTEGER, "
    "parent_id TEXT, created_at INTEGER, updated_at INTEGER, doc TEXT)",
    "CREATE INDEX IF NOT EXISTS reactions_thread ON reactions (root_actor_id, created_at)",
    "CREATE TABLE IF NOT EXISTS reads (actor_id TEXT, user_id INTEGER, read_time INTEGER, PRIMARY "
    "KEY (actor_id, user_id))",
    "CREATE TABLE IF NOT EXISTS attachments (id INTEGER PRIMARY KEY AUTOINCREMENT, acc_id TEXT, "
    "owner_id INTEGER, "
    "title TEXT, type TEXT, size INTEGER, bucket TEXT, file_name TEXT UNIQUE, created_at INTEGER)",
    "CREATE TABLE IF NOT EXISTS actor_attachments (actor_id TEXT, attachment_id INTEGER, PRIMARY "
    "KEY (actor_id, attachment_id))",
    "CREATE TABLE IF NOT EXISTS reaction_attachments (reaction_id TEXT, attachment_id INTEGER)",
    "CREATE TABLE IF NOT EXISTS edges (id TEXT PRIMARY KEY, acc_id TEXT, source TEXT, target TEXT, "
    "edge_type_id INTEGER)",
    "CREATE TABLE IF NOT EXISTS notifications (id TEXT PRIMARY KEY, acc_id TEXT, user_id INTEGER, "
    "actor_id TEXT, "
    "created_at INTEGER, read_at INTEGER, doc TEXT)",
    "CREATE TABLE IF NOT EXISTS notify_settings (acc_id TEXT, user_id INTEGER, type TEXT, obj_id "
    "TEXT, snooze INTEGER, created_at INTEGER)",
    "CREATE TABLE IF NOT EXISTS channels_off (acc_id TEXT, user_id INTEGER, channel TEXT, PRIMARY "
    "KEY (acc_id, user_id, channel))",
    "CREATE TABLE IF NOT EXISTS invites (id INTEGER PRIMARY KEY AUTOINCREMENT, acc_id TEXT, obj_id "
    "TEXT, user_id INTEGER, "
    "type TEXT, modify INTEGER, created_at INTEGER)",
    "CREATE TABLE IF NOT EXISTS transcriptions (actor_id TEXT, timestamp INTEGER, doc TEXT)",
    "CREATE TABLE IF NOT EXISTS sessions (token_hash TEXT PRIMARY KEY, user_id INTEGER, created_at "
    "INTEGER)",
    "CREATE TABLE IF NOT EXISTS tmpsids (hash TEXT PRIMARY KEY, user_id INTEGER, expires_at "
    "INTEGER)",
    "CREATE TABLE IF NOT EXISTS confirm_tokens (hash TEXT PRIMARY KEY, user_id INTEGER, expires_at "
    "INTEGER)",
    "CREATE TABLE IF NOT EXISTS push_tokens (session_hash TEXT PRIMARY KEY, token_hash TEXT, voip "
    "INTEGER)",
    // The rooms whose meeting flag the room emulation set: cleared when the
    // server starts, since no room outlives it.
    "CREATE TABLE IF NOT EXISTS meeting_marks (actor_id TEXT PRIMARY KEY)",
    "CREATE TABLE IF NOT EXISTS analytics (id INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT, body "
    "TEXT, received_at INTEGER)",
};
} // namespace

// Qt keeps connections in one registry by name, and adding a name again replaces the earlier
// connection. The random part lets several stores live in one process.
DevStore::DevStore()
    : m_connection(QStringLiteral("zeldev-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{}

DevStore::~DevStore()
{
    // The order matters: removeDatabase expects no handle to the connection to be left, so the
    // member is closed and emptied first. Queries returned by exec must be gone by then too.
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

bool DevStore::open(const QString &path, QString *error)
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(path);
    if (!m_db.open()) {
        *error = m_db.lastError().text();
        return false;
    }
    // Write-ahead logging lets readers go on during a write. A failure here only lands in
    // m_lastError and does not make open fail.
    exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    for (const char *statement : kSchema) {
        // Uses its own query instead of exec, so that a failure reaches the caller's error text
        // and stops the start. Tables made before the failure stay, and the next open passes over
        // them.
        QSqlQuery q(m_db);
        if (!q.exec(QString::fromLatin1(statement))) {
            *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

bool DevStore::isEmpty()
{
    // COUNT gives a row even for an empty table, so the fallback 0 applies only when the query
    // itself failed.
    return scalar(QStringLiteral("SELECT COUNT(*) FROM users")).value_or(0).toInt() == 0;
}

QSqlQuery DevStore::exec(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q(m_db);
    // Has to be set before the statement is prepared. Rows can then only be walked forward with
    // next(), which saves caching them.
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        m_lastError = q.lastError().text();
        return q;
    }
    // Values are bound in list order, the first to the first question mark in the SQL.
    for (const QVariant &b : binds)
        q.addBindValue(b);
    if (!q.exec())
        m_lastError = q.lastError().text();
    return q;
}

std::optional<QVariant> DevStore::scalar(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = exec(sql, binds);
    // A row holding SQL NULL gives a null QVariant inside the optional; nullopt means that there
    // was no row or that the statement failed.
    if (q.next())
        return q.value(0);
    return std::nullopt;
}

bool DevStore::transaction()
{
    return m_db.transaction();
}

bool DevStore::commit()
{
    return m_db.commit();
}

Json DevStore::parse(const QVariant &text)
{
    // The last argument turns parse exceptions off, so broken text or a NULL column gives an empty
    // object. Valid JSON of another kind, such as an array, comes back as it is.
    const Json value = Json::parse(text.toString().toStdString(), nullptr, false);
    return value.is_discarded() ? Json::object() : value;
}

QString DevStore::dump(const Json &value)
{
    return QString::fromStdString(value.dump());
}

} // namespace zeldev
