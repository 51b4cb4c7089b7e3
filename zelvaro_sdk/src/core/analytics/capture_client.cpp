/*
 * Collects analytics events in memory and posts them in compressed batches. Each event is stamped
 * with identity, time and a unique id when it enters the queue, so later changes of identity don't
 * alter it. A flush moves events from the front of the queue into one batch, and a failed post
 * puts them back there. One batch is under way at a time, guarded by a flag that the completion
 * callback clears. setup() must succeed before events are accepted; until then queuing one throws.
 */
#include "core/analytics/capture_client.h"
#include "core/analytics/zel_event_json.h"

#include "utils/redact.h"
#include "utils/tls_trust.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>

#include <stdexcept>
#include <zlib.h>

namespace zel {

// Built at the first post that has no custom poster, so a client given a poster from the outset
// never creates a network manager.
class CaptureClient::Network
{
public:
    QNetworkAccessManager manager;
    // A local server's sink is trusted as the client's other connections are.
    QSslConfiguration tls = tlsWithExtraTrust();
};

namespace {

QString newAnonymousId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

AnalyticsConfig AnalyticsConfig::fromSettings()
{
    AnalyticsConfig config;
    config.projectKey = QStringLiteral(ZEL_ANALYTICS_KEY_DEFAULT);
    config.host = QStringLiteral(ZEL_ANALYTICS_HOST_DEFAULT);
    // A variable that is set but empty still replaces the default; setup() then rejects the empty
    // key.
    if (qEnvironmentVariableIsSet("ZEL_ANALYTICS_KEY"))
        config.projectKey = qEnvironmentVariable("ZEL_ANALYTICS_KEY");
    if (qEnvironmentVariableIsSet("ZEL_ANALYTICS_HOST"))
        config.host = qEnvironmentVariable("ZEL_ANALYTICS_HOST");
    return config;
}

CaptureClient::CaptureClient(Clock *clock)
    : m_clock(clock)
    , m_distinctId(newAnonymousId())
{}

CaptureClient::~CaptureClient()
{
    // The timer's callback captures this and must not fire after destruction.
    if (m_timer)
        m_clock->cancelTimer(m_timer);
}

QUrl CaptureClient::batchUrl() const
{
    QString host = m_config.host;
    // Trailing slashes are cut so that a host ending in "//" doesn't yield "///batch/".
    while (host.endsWith(u'/'))
        host.chop(1);
    return QUrl(host + QLatin1String("/batch/"));
}

QCoro::Task<> CaptureClient::setup(AnalyticsConfig config)
{
    // Both checks come before any member is changed, so a rejected configuration leaves the
    // earlier one in force.
    if (config.projectKey.trimmed().isEmpty())
        throw std::runtime_error("analytics project key is not set");
    const QUrl host(config.host);
    if (!host.isValid() || host.host().isEmpty() ||
        (host.scheme() != QLatin1String("https") && host.scheme() != QLatin1String("http")))
        throw std::runtime_error("analytics host is not an http(s) address");
    m_config = std::move(config);
    m_ready = true;
    armTimer();
    co_return;
}

QCoro::Task<> CaptureClient::registerSuperProperty(QString key, ZelEventValue value)
{
    // A repeated key replaces its value. These properties survive reset(), and a change affects
    // only events queued later.
    m_superProperties[key.toStdString()] = zelEventValueJson(value);
    co_return;
}

QCoro::Task<> CaptureClient::capture(QString event, ZelEventParameters properties)
{
    auto props = nlohmann::ordered_json::object();
    for (const auto &[key, value] : properties)
        props[key.toStdString()] = zelEventValueJson(value);
    enqueue(event, std::move(props));
    co_return;
}

QCoro::Task<> CaptureClient::screen(QString screenName)
{
    auto props = nlohmann::ordered_json::object();
    props["$screen_name"] = redactSecrets(screenName).toStdString();
    enqueue(QStringLiteral("$screen"), std::move(props));
    co_return;
}

QCoro::Task<> CaptureClient::identify(QString userId)
{
    if (userId == m_distinctId)
        co_return;
    auto props = nlohmann::ordered_json::object();
    // The old id is saved before it is replaced, so the event carries both: the old one here and
    // the new one as "distinct_id". The flag is also set before queuing, which keeps the
    // no-profile mark off this event.
    props["$anon_distinct_id"] = m_distinctId.toStdString();
    m_distinctId = userId;
    m_identified = true;
    enqueue(QStringLiteral("$identify"), std::move(props));
    co_return;
}

QCoro::Task<> CaptureClient::reset()
{
    // Events already queued keep the previous id; only later ones get the new one.
    m_distinctId = newAnonymousId();
    m_identified = false;
    co_return;
}

void CaptureClient::enqueue(const QString &event, nlohmann::ordered_json properties)
{
    if (!m_ready)
        throw std::runtime_error("analytics client is not set up");
    // Later writes win: an event's own property overrides a super-property of the same key, and
    // "distinct_id" and "$lib" override both.
    auto merged = m_superProperties;
    for (auto &[key, value] : properties.items())
        merged[key] = value;
    merged["distinct_id"] = m_distinctId.toStdString();
    merged["$lib"] = "zelvaro-desktop";
    // Person profiles are made for identified users only: an event of an
    // anonymous install (before sign-in, after sign-out) says so, and the
    // service then keeps it without a profile.
    if (!m_identified)
        merged["$process_person_profile"] = false;
    // The time and uuid are fixed here, so an event sent again after a failed post keeps the same
    // ones.
    nlohmann::ordered_json item = {
        {"event", event.toStdString()},
        {"properties", std::move(merged)},
        {"timestamp", m_clock->now().toUTC().toString(Qt::ISODateWithMs).toStdString()},
        {"uuid", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
    };
    m_queue.push_back(std::move(item));
    // The oldest events go first: with a bound of 3, adding event 4 to 1, 2, 3 leaves 2, 3, 4.
    while (int(m_queue.size()) > m_config.maxQueueSize)
        m_queue.pop_front();
    if (int(m_queue.size()) >= m_config.flushAt)
        flush();
}

void CaptureClient::armTimer()
{
    // A repeated setup() would otherwise leave two timers running.
    if (m_timer)
        m_clock->cancelTimer(m_timer);
    m_timer = m_clock->startTimer(m_config.flushIntervalMs, [this] {
        // Zero means no timer is pending, so armTimer() doesn't cancel the id that has just fired.
        m_timer = 0;
        flush();
        armTimer();
    });
}

void CaptureClient::flush()
{
    // While a post is under way nothing is sent; the events wait for a later enqueue or timer
    // tick.
    if (!m_ready || m_posting || m_queue.empty())
        return;
    std::vector<nlohmann::ordered_json> batch;
    // With 120 events queued and a batch limit of 50, 50 leave now and 70 stay. Completion doesn't
    // start the next batch.
    while (!m_queue.empty() && int(batch.size()) < m_config.maxBatchSize) {
        batch.push_back(std::move(m_queue.front()));
        m_queue.pop_front();
    }
    // The body takes a copy of the batch; the original goes to the callback in case it has to be
    // queued again.
    nlohmann::ordered_json body = {
        {"api_key", m_config.projectKey.toStdString()},
        {"batch", batch},
        {"sent_at", m_clock->now().toUTC().toString(Qt::ISODateWithMs).toStdString()},
    };
    const QByteArray compressed = gzip(QByteArray::fromStdString(body.dump()));
    // Set before the poster runs, because a poster may call done at once. Setting it afterwards
    // would leave it true and block every later flush.
    m_posting = true;
    auto done = [this, batch = std::move(batch)](bool ok) mutable {
        m_posting = false;
        if (ok)
            return;
        // Keep what did not arrive for the next flush, within the queue's bound.
        for (auto it = batch.rbegin(); it != batch.rend(); ++it) {
            // Going backwards with push_front keeps the original order, and when room runs out the
            // oldest events are lost. With a bound of 4, batch 1, 2, 3 and queue 4, 5 become 2, 3,
            // 4, 5.
            if (int(m_queue.size()) >= m_config.maxQueueSize)
                break;
            m_queue.push_front(std::move(*it));
        }
    };
    if (m_poster)
        m_poster(batchUrl(), compressed, std::move(done));
    else
        postWithNetwork(batchUrl(), compressed, std::move(done));
}

void CaptureClient::postWithNetwork(const QUrl &url, const QByteArray &body,
                                    std::function<void(bool)> done)
{
    if (!m_network)
        m_network = std::make_unique<Network>();
    QNetworkRequest request(url);
    request.setSslConfiguration(m_network->tls);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Content-Encoding", "gzip");
    // In milliseconds. A stalled transfer is aborted and still emits finished, so done gets false
    // and the posting flag is cleared.
    request.setTransferTimeout(20000);
    QNetworkReply *reply = m_network->manager.post(request, body);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
        // Without an HTTP response the attribute is empty and the status becomes 0, which counts
        // as a failure.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        done(reply->error() == QNetworkReply::NoError && status >= 200 && status < 300);
        // The manager doesn't delete its replies by default, so each one is released here, after
        // its last use.
        reply->deleteLater();
    });
}

QByteArray CaptureClient::gzip(const QByteArray &data)
{
    z_stream stream{};
    // 15 is the largest window; adding 16 selects a gzip wrapper instead of a zlib one.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return {};
    QByteArray out;
    // Sized for the worst case, so a single deflate call with Z_FINISH can complete. If it
    // doesn't, the result is empty rather than cut short.
    out.resize(qsizetype(deflateBound(&stream, uLong(data.size()))) + 32);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int rc = deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return rc == Z_STREAM_END ? out : QByteArray();
}

QByteArray CaptureClient::gunzip(const QByteArray &data)
{
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return {};
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    QByteArray out;
    char chunk[16384];
    int rc = Z_OK;
    // Each round yields up to 16384 bytes, so 40000 bytes of output take three. Truncated input
    // ends the loop with Z_BUF_ERROR, and the partial output is discarded.
    while (rc == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        rc = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
    }
    inflateEnd(&stream);
    return rc == Z_STREAM_END ? out : QByteArray();
}

} // namespace zel
