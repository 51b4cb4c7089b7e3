#pragma once

#include "core/analytics/analytics_client.h"
#include "utils/clock.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QUrl>

#include <deque>
#include <functional>

namespace zel {

// Our capture layer: queues events with the super-properties and the current
// identity and posts them as gzip-compressed JSON batches to the configured
// host, when flushAt events are queued or every flushIntervalMs.
class CaptureClient : public AnalyticsClient
{
public:
    // Sends one batch body (already compressed) and reports whether it arrived.
    using Poster = std::function<void(const QUrl &url, const QByteArray &gzipBody,
                                      std::function<void(bool ok)> done)>;

    explicit CaptureClient(Clock *clock = &Clock::system());
    ~CaptureClient() override;

    QCoro::Task<> setup(AnalyticsConfig config) override;
    QCoro::Task<> registerSuperProperty(QString key, ZelEventValue value) override;
    QCoro::Task<> capture(QString event, ZelEventParameters properties) override;
    QCoro::Task<> screen(QString screenName) override;
    QCoro::Task<> identify(QString userId) override;
    QCoro::Task<> reset() override;

    void setPoster(Poster poster) { m_poster = std::move(poster); }
    // Sends up to one batch now.
    void flush();

    int queued() const { return int(m_queue.size()); }
    const QString &distinctId() const { return m_distinctId; }
    // Between identify and reset; events outside it make no person profile.
    bool isIdentified() const { return m_identified; }
    QUrl batchUrl() const;

    static QByteArray gzip(const QByteArray &data);
    static QByteArray gunzip(const QByteArray &data);

private:
    void enqueue(const QString &event, nlohmann::ordered_json properties);
    void armTimer();
    void postWithNetwork(const QUrl &url, const QByteArray &body, std::function<void(bool)> done);

    Clock *m_clock;
    AnalyticsConfig m_config;
    bool m_ready = false;
    bool m_posting = false;
    QString m_distinctId;
    bool m_identified = false;
    nlohmann::ordered_json m_superProperties = nlohmann::ordered_json::object();
    std::deque<nlohmann::ordered_json> m_queue;
    Clock::TimerId m_timer = 0;
    Poster m_poster;
    class Network;
    std::unique_ptr<Network> m_network;
};

} // namespace zel
