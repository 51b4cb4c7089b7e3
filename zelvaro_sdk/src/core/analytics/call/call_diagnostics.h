#pragma once

#include "utils/clock.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>

namespace zel {

// A short, persisted history of the latest call: a ring of at most 200
// entries ({"at", "event", fields...}), written as one JSON array to the
// preferences under "call_diagnostics_v1" after new entries. The client writes
// the key and never reads it back.
class CallDiagnostics : public QObject
{
    Q_OBJECT
public:
    using Entry = nlohmann::ordered_json;
    // Writes the text under the key; may throw (the failure is swallowed).
    using StoreWriter = std::function<void(const QString &key, const QString &text)>;

    static constexpr int kCapacity = 200;
    static constexpr const char *kPreferenceKey = "call_diagnostics_v1";

    // The process-wide ring: system clock, the preferences file of Storage.
    static CallDiagnostics &instance();

    // An empty writer writes to the preferences file of Storage.
    explicit CallDiagnostics(Clock &clock = Clock::system(), StoreWriter writer = {},
                             QObject *parent = nullptr);

    // Appends {"at": now in UTC, "event": name, then the fields in their order}
    // and schedules one write for this turn of the event loop. Text that is not
    // valid UTF-8 is repaired here, so no entry can keep the ring from being written.
    void add(const QString &event, const nlohmann::ordered_json &fields = {});
    void add(const QString &event, nlohmann::ordered_json &&fields);

    // Writes the whole ring now; completes when written or when the write failed.
    QCoro::Task<> flush();

    // Copies of every entry, oldest first.
    QList<Entry> snapshot() const;
    QString snapshotJson() const;
    int size() const { return int(m_ring.size()); }

    // Empties the ring without writing; the next entry's write replaces the stored text.
    void clear() { m_ring.clear(); }

private:
    void writeNow();

    Clock &m_clock;
    StoreWriter m_writer;
    std::deque<Entry> m_ring;
    bool m_flushPending = false;
};

} // namespace zel
