/*
 * Records calls in calls and answers them with coroutines that wait on a SharedResult. A test
 * starts a call on the model, finds the reply in lists, unreads or counts by its position, and
 * settles it with setValue or setError; only then does the waiting coroutine go on. The three
 * commands that answer with counts share one list, so their replies are indexed by the order of
 * the calls, whatever the method. The free functions at the end build entries and pages to hand
 * out.
 */
#pragma once

// A server of the notification centre whose replies the test hands out one by
// one, in any order.
#include "api/api_failure.h"
#include "screens/notifications/notification_center.h"
#include "utils/shared_result.h"

#include <QList>
#include <QString>

namespace zel::test {

struct CenterCall
{
    QString method; // "list", "unread", "readActor", "markWorkspaceRead", "clearWorkspace"
    QString accId;
    qint64 offset = 0;
    QString actorId;
};

class FakeCenterApi : public NotificationCenterApi
{
public:
    QList<CenterCall> calls;
    QList<SharedResult<ZelNotificationPage>> lists;
    QList<SharedResult<std::optional<ZelNotificationUnread>>> unreads;
    QList<SharedResult<ZelNotificationCounts>> counts; // read and clear calls, in order

    QCoro::Task<ZelNotificationPage> list(QString accId, qint64, qint64 offset) override
    {
        calls.append({QStringLiteral("list"), accId, offset, {}});
        // The list and this coroutine hold copies of one shared result: the test settles the copy
        // in the list, and the await below wakes up. The call is recorded before the wait, so a
        // test can check it while the reply is outstanding.
        SharedResult<ZelNotificationPage> reply;
        lists.append(reply);
        co_return co_await reply;
    }
    QCoro::Task<std::optional<ZelNotificationUnread>> unread() override
    {
        calls.append({QStringLiteral("unread"), {}, 0, {}});
        SharedResult<std::optional<ZelNotificationUnread>> reply;
        unreads.append(reply);
        co_return co_await reply;
    }
    QCoro::Task<ZelNotificationCounts> readActor(QString accId, QString actorId) override
    {
        return countsCall(QStringLiteral("readActor"), accId, actorId);
    }
    QCoro::Task<ZelNotificationCounts> markWorkspaceRead(QString accId) override
    {
        return countsCall(QStringLiteral("markWorkspaceRead"), accId, {});
    }
    QCoro::Task<ZelNotificationCounts> clearWorkspace(QString accId) override
    {
        return countsCall(QStringLiteral("clearWorkspace"), accId, {});
    }

    qsizetype callsOf(const QString &method) const
    {
        qsizetype n = 0;
        for (const CenterCall &c : calls)
            n += c.method == method;
        return n;
    }

    // Fails every reply still outstanding, so that no waiting coroutine is left.
    void failPending()
    {
        for (auto &r : lists)
            r.setError(failure());
        for (auto &r : unreads)
            r.setError(failure());
        for (auto &r : counts)
            r.setError(failure());
    }

    // The error travels as an exception pointer, so the model meets it as an exception thrown from
    // its co_await.
    static std::exception_ptr failure()
    {
        return std::make_exception_ptr(ApiFailure::transport(QStringLiteral("offline"), false));
    }

private:
    QCoro::Task<ZelNotificationCounts> countsCall(QString method, QString accId, QString actorId)
    {
        calls.append({method, accId, 0, actorId});
        SharedResult<ZelNotificationCounts> reply;
        counts.append(reply);
        co_return co_await reply;
    }
};

// Without a readAt the entry is unread, which the tests write as "-".
inline ZelNotificationEntry entry(const QString &id, const QString &accId,
                                  const QString &actorId = QStringLiteral("actor"),
                                  std::optional<qint64> readAt = std::nullopt)
{
    ZelNotificationEntry e;
    e.id = id;
    e.accId = accId;
    e.actorId = actorId;
    e.type = QStringLiteral("comment");
    e.createdAt = 1767225600;
    e.readAt = readAt;
    return e;
}

// Ids run from n<from> to n<from+count-1>: page(ws, 25, 10) holds n25 to n34. A count of 0 gives
// an empty page. The unread number is passed on as it is, not worked out from the entries, so a
// test can let the two differ.
inline ZelNotificationPage page(const QString &accId, int from, int count, qint64 unread = 0)
{
    ZelNotificationPage p;
    for (int i = from; i < from + count; ++i)
        p.entries.append(entry(QStringLiteral("n%1").arg(i), accId));
    p.unread = unread;
    return p;
}

} // namespace zel::test
