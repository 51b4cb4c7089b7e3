/*
 * Each override turns its arguments into one string and hands it to a shared coroutine, which logs
 * the string, suspends on the gate's signal and, once resumed, returns or throws. All calls of one
 * fake share its gate, so a single answer releases whatever is waiting at that moment, with the
 * same outcome.
 */
#pragma once

// Quick-action server calls for tests: every call is logged and waits until
// the test answers it, with success or a failure.

#include "api/api_failure.h"
#include "zel_actor_quick_actions_api.h"

#include <QCoro/QCoroSignal>
#include <QObject>
#include <QStringList>

class QuickActionsGate : public QObject
{
    Q_OBJECT
public:
    int waiting = 0;
    void answer(bool ok)
    {
        // Stored before the signal goes out, because the resumed calls read it through
        // lastAnswer().
        m_ok = ok;
        Q_EMIT answered();
    }
    bool lastAnswer() const { return m_ok; }

Q_SIGNALS:
    void answered();

private:
    bool m_ok = true;
};

class FakeQuickActionsApi : public zel::ZelActorQuickActionsApi
{
public:
    QStringList calls;
    QuickActionsGate gate;

    QCoro::Task<> markRead(std::shared_ptr<zel::ZelActor> actor, qint64 count, qint64 time) override
    {
        return wait(QStringLiteral("read %1 %2 %3").arg(actor->id).arg(count).arg(time));
    }
    QCoro::Task<> setStarred(std::shared_ptr<zel::ZelActor> actor, bool starred) override
    {
        return wait(QStringLiteral("starred %1 %2").arg(actor->id).arg(starred));
    }
    QCoro::Task<> mute(std::shared_ptr<zel::ZelActor> actor) override
    {
        return wait(QStringLiteral("mute ") + actor->id);
    }
    QCoro::Task<> unmute(std::shared_ptr<zel::ZelActor> actor) override
    {
        return wait(QStringLiteral("unmute ") + actor->id);
    }

private:
    QCoro::Task<> wait(QString call)
    {
        // QCoro tasks start eagerly, so the entry is logged before the caller gets its task back.
        calls << call;
        ++gate.waiting;
        co_await qCoro(&gate, &QuickActionsGate::answered);
        --gate.waiting;
        if (!gate.lastAnswer())
            throw zel::RpcException(QStringLiteral("internalError"), QStringLiteral("refused"));
    }
};
