#pragma once

#include "database_connection.h"
#include "database_rows.h"
#include "token_key_provider.h"

#include <QObject>
#include <QThreadPool>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zel {

// The client's local database: sessions, workspaces and cached user
// directories. Statements run on a worker thread of its own; every operation
// is awaited on the UI thread and raises DatabaseError on failure. The file is
// opened, repaired when damaged and migrated by the first operation.
class AppDatabase : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kFileName = "zelvaro.sqlite";

    // An empty path means defaultPath(). Session tokens are protected with
    // the provider's key.
    explicit AppDatabase(QString path = {}, std::shared_ptr<TokenKeyProvider> keys = nullptr,
                         QObject *parent = nullptr);
    ~AppDatabase() override;

    // "zelvaro.sqlite" in the documents folder, which is made when missing;
    // the application data folder when it cannot be. `note` says which.
    static QString defaultPath(QString *note = nullptr);
    // The keyring with the key file of the private data folder as its fallback.
    static std::shared_ptr<TokenKeyProvider> defaultKeyProvider();

    QString path() const { return m_path; }

    QCoro::Task<void> upsertSession(QString site, QString token, int64_t date);
    // A token that cannot be unprotected (its key is gone) reads as no session.
    QCoro::Task<std::optional<Session>> getSessionBySite(QString site);
    QCoro::Task<std::vector<Session>> getSessionsAll();
    QCoro::Task<void> deleteSessionBySite(QString site);

    QCoro::Task<void> upsertWorkspace(QString id, QString name, QString status, QString zelUrl);
    QCoro::Task<std::optional<Workspace>> getWorkspaceById(QString id);
    // Exactly that identifier, else the first stored identifier that begins with it.
    QCoro::Task<std::optional<Workspace>> findWorkspace(QString idOrPrefix);
    QCoro::Task<std::vector<Workspace>> getWorkspacesAll();

    QCoro::Task<void> upsertWorkspaceUsers(QString workspaceId, QString usersJson);
    QCoro::Task<std::optional<WorkspaceUser>> getWorkspaceUsers(QString workspaceId);

    QCoro::Task<void> logout();

    // Runs a function on the worker with the open connection (maintenance and
    // benchmarks); exceptions come back as DatabaseError.
    template <class T> QCoro::Task<T> run(std::function<T(DatabaseConnection &)> fn);

private:
    struct Outcome;
    QCoro::Task<void> runVoid(std::function<void(DatabaseConnection &)> fn);
    DatabaseConnection &connection();
    QCoro::Task<QByteArray> tokenKey();

    QString m_path;
    std::shared_ptr<TokenKeyProvider> m_keys;
    QThreadPool m_worker;
    std::unique_ptr<DatabaseConnection> m_connection; // touched on the worker only
};

} // namespace zel

#include "app_database_impl.h"
