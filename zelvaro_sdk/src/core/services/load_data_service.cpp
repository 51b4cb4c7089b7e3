/*
 * Reads the user, group and chat directories of a workspace by offset until a page ends the
 * paging. DirectoryPages drops repeats and deliverPartialOnFailure hands over what was gathered
 * before an error. Only users also pass through the local database: a stored list is delivered
 * first and refreshed in the background, while a missing one is fetched and written before the
 * load ends. m_refreshed holds the workspaces already refreshed or being refreshed in this run.
 */
#include "core/services/load_data_service.h"

#include "api/rpc/zel_api.h"
#include "core/guard/guarded.h"
#include "core/services/directory_pages.h"
#include "core/storage/app_database.h"
#include "core/storage/storage.h"
#include "utils/bounded_json.h"
#include "utils/logger.h"

namespace zel {

namespace {

QString usersJson(const QList<ZelUser> &users)
{
    Json list = Json::array();
    for (const ZelUser &user : users)
        list.push_back(user.toJson());
    return QString::fromStdString(list.dump());
}

// Text that parses to something other than an array gives an empty list, and array entries that
// are not objects are skipped, so one odd entry does not lose the rest.
QList<ZelUser> usersFromJson(const QString &text)
{
    QList<ZelUser> users;
    const Json list = parseJsonBounded(text.toStdString());
    if (!list.is_array())
        return users;
    for (const Json &item : list) {
        if (item.is_object())
            users.append(ZelUser::fromJson(item));
    }
    return users;
}

QString userKey(const ZelUser &user)
{
    return QString::number(user.id);
}

// Null actors share the empty key, so DirectoryPages collects at most one of them.
QString chatKey(const std::shared_ptr<ZelActor> &actor)
{
    return actor ? actor->id : QString();
}

// Paging that a server ended early is worth a line: the directory may be
// incomplete.
template <class T> void noteEnding(const DirectoryPages<T> &pages, const char *method)
{
    using Ending = typename DirectoryPages<T>::Ending;
    // An ordinary end leaves Ending::none and logs nothing; only a page of repeats or the page
    // ceiling reaches the warning.
    if (pages.ending() == Ending::none)
        return;
    slog().warning(QLatin1String("[directory] ") + QLatin1String(method) +
                   (pages.ending() == Ending::nothingNew
                        ? QLatin1String(": a page brought nothing new; paging stops after ")
                        : QLatin1String(": the ceiling of pages is reached after ")) +
                   QString::number(pages.pages()) + QLatin1String(" pages"));
}

} // namespace

LoadDataService &LoadDataService::instance()
{
    static LoadDataService service;
    return service;
}

AppDatabase &LoadDataService::db() const
{
    return m_db ? *m_db : Storage::db();
}

void LoadDataService::resetForTest()
{
    m_refreshed.clear();
    m_db = nullptr;
}

QCoro::Task<QList<ZelUser>> LoadDataService::fetchUsers(QString accId, Deliver<ZelUser> deliver)
{
    auto users = std::make_shared<DirectoryPages<ZelUser>>(userKey);
    // The closure holds the captures of this coroutine, so it must outlive the run.
    // deliverPartialOnFailure takes it by value and keeps it in its own frame until the paging is
    // over.
    std::function<QCoro::Task<>()> pages = [accId, users]() -> QCoro::Task<> {
        for (;;) {
            // The offset is the number of distinct users so far, not pages times a page size:
            // after 50 new users the next request starts at 50.
            auto task = zelApi().user.list(accId, users->size());
            const RpcUserList page = co_await std::move(task);
            if (page.users.isEmpty() || !users->add(page.users))
                break;
        }
        noteEnding(*users, "user/list");
    };
    // The list is read when a failure comes, so it holds every page so far.
    auto task =
        deliverPartialOnFailure<ZelUser>(users->items(), std::move(deliver), std::move(pages));
    co_await std::move(task);
    co_return QList<ZelUser>(users->items());
}

QCoro::Task<> LoadDataService::loadUsers(QString accId, Deliver<ZelUser> deliver)
{
    auto readTask = db().getWorkspaceUsers(accId);
    const std::optional<WorkspaceUser> stored = co_await std::move(readTask);
    if (!stored) {
        auto fetchTask = fetchUsers(accId, deliver);
        const QList<ZelUser> users = co_await std::move(fetchTask);
        auto writeTask = db().upsertWorkspaceUsers(accId, usersJson(users));
        co_await std::move(writeTask);
        // Marked only after the fetch and the write have succeeded, so a failure before this point
        // leaves the workspace unmarked. Once marked, later calls in this run deliver the stored
        // list without asking the server again.
        markServerUpdated(accId);
        deliver(users);
        co_return;
    }
    deliver(usersFromJson(stored->users));
    // This refresh is not awaited by loadUsers, so deliver can be called again after the returned
    // task has finished. The captures are copies for that reason.
    std::function<QCoro::Task<>()> refresh = [this, accId, deliver]() -> QCoro::Task<> {
        auto fetchTask = fetchUsers(accId, deliver);
        const QList<ZelUser> users = co_await std::move(fetchTask);
        auto writeTask = db().upsertWorkspaceUsers(accId, usersJson(users));
        co_await std::move(writeTask);
        deliver(users);
    };
    std::function<QCoro::Task<>()> once = [this, accId, refresh]() -> QCoro::Task<> {
        auto task = runServerUpdateOnce(accId, refresh);
        co_await std::move(task);
    };
    guardedUnawaited(std::move(once), QStringLiteral("load_users_server"),
                     {{QStringLiteral("workspace_id"), accId}});
}

QCoro::Task<bool> LoadDataService::runServerUpdateOnce(QString accId,
                                                       std::function<QCoro::Task<>()> operation)
{
    if (m_refreshed.contains(accId))
        co_return false;
    // The mark is set before the operation is awaited, so a second call for the same workspace
    // that comes in meanwhile returns false instead of starting another refresh.
    m_refreshed.insert(accId);
    std::exception_ptr failure;
    try {
        auto task = operation();
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        m_refreshed.remove(accId);
        std::rethrow_exception(failure);
    }
    co_return true;
}

QCoro::Task<> LoadDataService::loadGroups(QString accId, Deliver<ZelUser> deliver)
{
    auto groups = std::make_shared<DirectoryPages<ZelUser>>(userKey);
    std::function<QCoro::Task<>()> pages = [accId, groups]() -> QCoro::Task<> {
        for (;;) {
            auto task = zelApi().user.groupList(accId, groups->size());
            const RpcUserList page = co_await std::move(task);
            if (page.users.isEmpty() || !groups->add(page.users))
                break;
        }
        noteEnding(*groups, "group/list");
    };
    // deliver is copied, not moved, because the full list is delivered through it below when the
    // paging succeeds.
    auto task = deliverPartialOnFailure<ZelUser>(groups->items(), deliver, std::move(pages));
    co_await std::move(task);
    deliver(QList<ZelUser>(groups->items()));
}

QCoro::Task<> LoadDataService::loadChats(QString accId, qint64 eventsFormId,
                                         Deliver<std::shared_ptr<ZelActor>> deliver)
{
    auto chats = std::make_shared<DirectoryPages<std::shared_ptr<ZelActor>>>(chatKey);
    std::function<QCoro::Task<>()> pages = [accId, eventsFormId, chats]() -> QCoro::Task<> {
        static constexpr qsizetype kPage = 100;
        for (;;) {
            const Json query{{"chatType", {{"$in", Json::array({"p2p", "group"})}}}};
            auto task =
                zelApi().actor.actorFilterListQueryData(accId, eventsFormId, chats->size(), query);
            const RpcActorFilterList page = co_await std::move(task);
            // add runs first, so a short last page is still collected. With pages of 100 and 30
            // chats, 130 are kept and no third request is made; after exactly 100, one more
            // request finds the empty page.
            if (!chats->add(page.actors) || page.actors.size() < kPage)
                break;
        }
        noteEnding(*chats, "actor/filter/list");
    };
    auto task = deliverPartialOnFailure<std::shared_ptr<ZelActor>>(chats->items(), deliver,
                                                                   std::move(pages));
    co_await std::move(task);
    deliver(QList<std::shared_ptr<ZelActor>>(chats->items()));
}

} // namespace zel
