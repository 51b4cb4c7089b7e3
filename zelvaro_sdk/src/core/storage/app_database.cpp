/*
 * Every database operation here is packed into a function object and queued on a pool with a
 * single thread, so statements run one after another and the connection never changes threads. The
 * public coroutines build that function, hand it to run or runVoid, and resume with the result or
 * with a DatabaseError. The file is opened by connection() when the first queued operation needs
 * it. Session tokens are protected and unprotected on the awaiting side with the provider's key,
 * so the worker and the file see only the protected text.
 */
#include "app_database.h"

#include "token_protector.h"
#include "utils/logger.h"

#include <QDir>
#include <QStandardPaths>
#include <QThread>

#include <atomic>

namespace zel {

namespace {
// Qt registers SQL connections by name for the whole process, and adding a name twice replaces the
// earlier one. The counter gives each connection its own name, such as zel-app-db-0 and then
// zel-app-db-1.
std::atomic_int connectionCounter{0};
} // namespace

// Touches no database file; a bad path shows up as an error of the first operation instead.
AppDatabase::AppDatabase(QString path, std::shared_ptr<TokenKeyProvider> keys, QObject *parent)
    : QObject(parent)
    , m_keys(keys ? std::move(keys) : defaultKeyProvider())
{
    // Filled by defaultPath() only, so a path given by the caller is not logged.
    QString note;
    m_path = path.isEmpty() ? defaultPath(&note) : std::move(path);
    if (!note.isEmpty())
        slog().info(note);
    // One thread that never expires: the connection lives on it.
    m_worker.setMaxThreadCount(1);
    // A Qt SQL connection may be used only by the thread that created it. If the idle thread
    // expired, the next operation would run on a new thread with the old connection.
    m_worker.setExpiryTimeout(-1);
}

AppDatabase::~AppDatabase()
{
    // The reset is queued behind the operations already waiting, and closes the connection on the
    // thread that opened it. Waiting here matters because m_connection is declared after m_worker
    // and would otherwise be destroyed first, on the wrong thread and while jobs might still use
    // it.
    m_worker.start([this] { m_connection.reset(); });
    m_worker.waitForDone();
}

QString AppDatabase::defaultPath(QString *note)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // mkpath also succeeds when the folder already exists, so this fails only when the folder
    // cannot be made.
    if (!documents.isEmpty() && QDir().mkpath(documents)) {
        if (note)
            *note = QStringLiteral("[storage] Local database in the documents folder %1").arg(documents);
        return QDir(documents).filePath(QLatin1String(kFileName));
    }
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    if (note)
        *note = QStringLiteral("[storage] No documents folder; local database in %1").arg(data);
    return QDir(data).filePath(QLatin1String(kFileName));
}

std::shared_ptr<TokenKeyProvider> AppDatabase::defaultKeyProvider()
{
    // The key file goes to the application data folder even when the database itself lies in the
    // documents folder.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return std::make_shared<TokenKeyProvider>(
        std::make_unique<KeychainKeyStore>(QStringLiteral("zelvaro"), QStringLiteral("session-token-key")),
        std::make_unique<FileKeyStore>(QDir(data).filePath(QStringLiteral("session-token.key"))));
}

// Call this on the worker only. The member is set after open() succeeded; if open() throws, the
// half-made connection is dropped and the next operation tries again under a new name.
DatabaseConnection &AppDatabase::connection()
{
    if (!m_connection) {
        auto conn = std::make_unique<DatabaseConnection>(
            QStringLiteral("zel-app-db-%1").arg(connectionCounter.fetch_add(1)));
        conn->open(m_path);
        if (!conn->movedAsidePath().isEmpty())
            slog().warning(QStringLiteral("[storage] The local database was damaged; it was moved "
                                          "to %1 and a new one was made")
                               .arg(conn->movedAsidePath()));
        m_connection = std::move(conn);
    }
    return *m_connection;
}

// run() keeps its result in an optional, which cannot hold void, so the function is wrapped to
// return a dummy true. An exception from fn still travels through run() to the caller.
QCoro::Task<void> AppDatabase::runVoid(std::function<void(DatabaseConnection &)> fn)
{
    std::function<bool(DatabaseConnection &)> op = [fn = std::move(fn)](DatabaseConnection &c) {
        fn(c);
        return true;
    };
    // The task is a named local for the reason given in run(): no temporaries inside the co_await
    // expression.
    auto task = run<bool>(std::move(op));
    co_await std::move(task);
}

QCoro::Task<QByteArray> AppDatabase::tokenKey()
{
    co_return co_await m_keys->key();
}

QCoro::Task<void> AppDatabase::upsertSession(QString site, QString token, int64_t date)
{
    // The key is awaited before anything is queued. If it or the protection fails, the exception
    // leaves the stored session as it was.
    const QByteArray key = co_await tokenKey();
    const QString stored = TokenProtector(key).protect(token);
    if (stored.isEmpty())
        throw DatabaseError(QStringLiteral("The session token could not be protected"));
    std::function<void(DatabaseConnection &)> op = [site, stored, date](DatabaseConnection &c) {
        c.insertSession({site, stored, date});
    };
    auto task = runVoid(std::move(op));
    co_await std::move(task);
}

// The row is read first, so a site without a session never asks for the key. An unreadable token
// gives the same empty result as a missing row, but logs a warning and leaves the row in the
// table.
QCoro::Task<std::optional<Session>> AppDatabase::getSessionBySite(QString site)
{
    std::function<std::optional<Session>(DatabaseConnection &)> op = 
        [site](DatabaseConnection &c) { return c.sessionBySite(site); };
    auto task = run<std::optional<Session>>(std::move(op));
    auto row = co_await std::move(task);
    if (!row)
        co_return std::nullopt;
    const QByteArray key = co_await tokenKey();
    auto token = TokenProtector(key).unprotect(row->token);
    if (!token) {
        slog().warning(QStringLiteral("[storage] The stored session of %1 cannot be read").arg(site));
        co_return std::nullopt;
    }
    row->token = *token;
    co_return row;
}

QCoro::Task<std::vector<Session>> AppDatabase::getSessionsAll()
{
    std::function<std::vector<Session>(DatabaseConnection &)> op = 
        [](DatabaseConnection &c) { return c.sessionsAll(); };
    auto task = run<std::vector<Session>>(std::move(op));
    auto rows = co_await std::move(task);
    // One key serves all the rows. Rows that cannot be read are skipped, so the result may be
    // shorter than the table, in the same order.
    const QByteArray key = co_await tokenKey();
    const TokenProtector protector(key);
    std::vector<Session> readable;
    for (Session &s : rows) {
        if (auto token = protector.unprotect(s.token)) {
            s.token = *token;
            readable.push_back(std::move(s));
        } else {
            slog().warning(QStringLiteral("[storage] The stored session of %1 cannot be read").arg(s.site));
        }
    }
    co_return readable;
}

QCoro::Task<void> AppDatabase::deleteSessionBySite(QString site)
{
    std::function<void(DatabaseConnection &)> op = [site](DatabaseConnection &c) { c.deleteSessionBySite(site); };
    auto task = runVoid(std::move(op));
    co_await std::move(task);
}

QCoro::Task<void> AppDatabase::upsertWorkspace(QString id, QString name, QString status,
                                               QString zelUrl)
{
    // All four columns are set here, so the completeness check of insertWorkspace() passes, even
    // for empty strings.
    std::function<void(DatabaseConnection &)> op = [row = WorkspacesCompanion{id, name, status, zelUrl}](DatabaseConnection &c) {
        c.insertWorkspace(row);
    };
    auto task = runVoid(std::move(op));
    co_await std::move(task);
}

QCoro::Task<std::optional<Workspace>> AppDatabase::getWorkspaceById(QString id)
{
    std::function<std::optional<Workspace>(DatabaseConnection &)> op = 
        [id](DatabaseConnection &c) { return c.workspaceById(id); };
    auto task = run<std::optional<Workspace>>(std::move(op));
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<Workspace>> AppDatabase::findWorkspace(QString idOrPrefix)
{
    std::function<std::optional<Workspace>(DatabaseConnection &)> op = 
        [idOrPrefix](DatabaseConnection &c) { return c.workspaceByIdOrPrefix(idOrPrefix); };
    auto task = run<std::optional<Workspace>>(std::move(op));
    co_return co_await std::move(task);
}

QCoro::Task<std::vector<Workspace>> AppDatabase::getWorkspacesAll()
{
    std::function<std::vector<Workspace>(DatabaseConnection &)> op = 
        [](DatabaseConnection &c) { return c.workspacesAll(); };
    auto task = run<std::vector<Workspace>>(std::move(op));
    co_return co_await std::move(task);
}

QCoro::Task<void> AppDatabase::upsertWorkspaceUsers(QString workspaceId, QString usersJson)
{
    std::function<void(DatabaseConnection &)> op = [row = WorkspaceUsersCompanion{workspaceId, usersJson}](DatabaseConnection &c) {
        c.insertWorkspaceUsers(row);
    };
    auto task = runVoid(std::move(op));
    co_await std::move(task);
}

QCoro::Task<std::optional<WorkspaceUser>> AppDatabase::getWorkspaceUsers(QString workspaceId)
{
    std::function<std::optional<WorkspaceUser>(DatabaseConnection &)> op = 
        [workspaceId](DatabaseConnection &c) { return c.workspaceUsers(workspaceId); };
    auto task = run<std::optional<WorkspaceUser>>(std::move(op));
    co_return co_await std::move(task);
}

QCoro::Task<void> AppDatabase::logout()
{
    // The three deletes run in one job, so no other operation of this object can fall between
    // them. The token key is not touched.
    std::function<void(DatabaseConnection &)> op = [](DatabaseConnection &c) { c.logout(); };
    auto task = runVoid(std::move(op));
    co_await std::move(task);
}

} // namespace zel
