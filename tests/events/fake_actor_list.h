/*
 * Stands in for a realtime actor list in tests. Each change arrives as an override that appends
 * one line of text to a public log, so a test can check what was asked and in which order by
 * comparing strings. Adding and removing also alter the set of identifiers from which membership
 * is answered; the other changes are only logged.
 */
#pragma once

#include "core/events/events.h"

#include <QSet>
#include <QStringList>

// A home list that holds actor identifiers and records every change asked of it.
class FakeActorList : public zel::RealtimeActorList
{
    Q_OBJECT
public:
    explicit FakeActorList(zel::SmartListType type, QSet<QString> actors = {})
        : m_type(type)
        , m_actors(std::move(actors))
    {}

    QStringList calls;

    zel::SmartListType listType() const override { return m_type; }
    bool containsActor(const QString &actorId) const override { return m_actors.contains(actorId); }
    void updateActor(const zel::Json &model) override { record("update", idOf(model), model); }
    // No range is checked: each add is logged and takes effect, and a repeated id stays in the set
    // once.
    void addActorIfInRange(const zel::Json &model) override
    {
        record("add", idOf(model), model);
        m_actors.insert(idOf(model));
    }
    void replaceAccess(const QString &actorId, const zel::Json &) override
    {
        calls.append("access " + actorId);
    }
    void removeActor(const QString &actorId) override
    {
        calls.append("remove " + actorId);
        m_actors.remove(actorId);
    }
    void addEntry(const QString &rootId, const zel::Json &reaction) override
    {
        calls.append("entry " + rootId + ' ' + idOf(reaction));
    }
    void editEntry(const QString &rootId, const zel::Json &reaction) override
    {
        calls.append("edit " + rootId + ' ' + idOf(reaction));
    }
    void deleteEntry(const QString &rootId, const zel::Json &reaction) override
    {
        calls.append("delete " + rootId + ' ' + idOf(reaction));
    }
    void setOtherUsersReadTime(const QString &rootId, const zel::Json &) override
    {
        calls.append("read " + rootId);
    }

private:
    static QString idOf(const zel::Json &model) { return zel::idOf(zel::jr::find(model, "id")); }
    // The privs part appears only when the model has that key: id a1 with {"view":true} under
    // privs gives `update a1 privs={"view":true}`, and without the key just `update a1`.
    void record(const char *what, const QString &id, const zel::Json &model)
    {
        QString line = QLatin1String(what) + ' ' + id;
        if (const zel::Json *privs = zel::jr::find(model, "privs"))
            line += " privs=" + QString::fromStdString(privs->dump());
        calls.append(line);
    }

    zel::SmartListType m_type;
    QSet<QString> m_actors;
};
