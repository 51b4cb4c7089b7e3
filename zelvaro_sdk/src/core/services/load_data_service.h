#pragma once

#include "models/zel_actor.h"
#include "models/zel_user.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace zel {

class AppDatabase;

// Loads whole directories of a workspace page by page. What was collected is
// delivered even when a later page fails; the user directory is kept in the
// local database so that it is there at once on the next start.
class LoadDataService
{
public:
    template <class T> using Deliver = std::function<void(QList<T>)>;

    static LoadDataService &instance();

    // The stored users at once (when there are), then the fresh list from the
    // server: at most once per workspace per run when a stored list exists.
    QCoro::Task<> loadUsers(QString accId, Deliver<ZelUser> deliver);
    QCoro::Task<> loadGroups(QString accId, Deliver<ZelUser> deliver);
    QCoro::Task<> loadChats(QString accId, qint64 eventsFormId,
                            Deliver<std::shared_ptr<ZelActor>> deliver);

    // Runs the operation; on failure delivers a copy of what was collected
    // (when not empty) and raises the failure.
    template <class T>
    static QCoro::Task<> deliverPartialOnFailure(const QList<T> &collected, Deliver<T> deliver,
                                                 std::function<QCoro::Task<>()> operation)
    {
        std::exception_ptr failure;
        try {
            auto task = operation();
            co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            co_return;
        if (!collected.isEmpty())
            deliver(QList<T>(collected));
        std::rethrow_exception(failure);
    }
    // Runs the operation unless the workspace was refreshed in this run; a
    // failure forgets the mark again (a later call retries) and is raised.
    QCoro::Task<bool> runServerUpdateOnce(QString accId, std::function<QCoro::Task<>()> operation);
    void markServerUpdated(const QString &accId) { m_refreshed.insert(accId); }

    // The local database (tests); the process-wide one when none is set.
    void setDatabase(AppDatabase *db) { m_db = db; }
    // Back to the state of a fresh process (tests).
    void resetForTest();

private:
    LoadDataService() = default;
    AppDatabase &db() const;
    QCoro::Task<QList<ZelUser>> fetchUsers(QString accId, Deliver<ZelUser> deliver);

    QSet<QString> m_refreshed;
    AppDatabase *m_db = nullptr;
};

} // namespace zel
