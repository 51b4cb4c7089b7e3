/*
 * Loads pictures from network or inline addresses, decodes them on a worker thread and keeps the
 * results in memory under a byte budget. A load is answered from the cache, joins a fetch already
 * running for its key, or starts one; the fetch downloads, decodes, stores a success and then
 * wakes its waiters. The entries, the recency list and the byte total describe the same images and
 * must change together. Hold counts are kept apart from them and decide what trimming and clearing
 * may drop. Failures come back as values and are not stored, so a later load tries again.
 */
#include "zel_image_cache.h"

#include "api/config.h"
#include "api/http/session_request.h"
#include "api/http/url_path.h"
#include "image_address.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "utils/shared_result.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <utility>

namespace zel {

namespace {

// The raster format the bytes begin with, by the same signatures Qt's
// readers look for; empty for anything else. Named up front, the reader
// loads only that format's plug-in (PNG has none), not every plug-in in turn
// to ask each whether it can read the bytes.
QByteArray rasterFormatOf(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (bytes.startsWith("\xFF\xD8"))
        return "jpeg";
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return "gif";
    // RIFF is a container that other formats use too, so the type at bytes 8 to 11 decides;
    // shorter input simply does not match.
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return "webp";
    if (bytes.startsWith("BM"))
        return "bmp";
    return {};
}

} // namespace

// The cache is created on first use and never deleted, so a hold destroyed late in shutdown can
// still release its key.
ZelImageCache &ZelImageCache::instance()
{
    static auto *cache = new ZelImageCache;
    return *cache;
}

struct ZelImageCache::InFlight
{
    std::map<Key, SharedResult<ZelImageLoad>> loads;
    std::set<QNetworkReply *> replies; // the downloads not finished yet
};

ZelImageCache::ZelImageCache()
    : m_network(new QNetworkAccessManager(this))
    , m_inFlight(std::make_unique<InFlight>())
{}

// Defaulted here, where InFlight is a complete type, as destroying the unique_ptr requires.
ZelImageCache::~ZelImageCache() = default;

ZelImageCache::Key ZelImageCache::keyOf(const QString &address, std::optional<int> decodeWidth,
                                        ZelDecodeFit fit)
{
    // No width, zero and negative widths all become 0, so they share one entry for the picture at
    // its own size.
    return Key{address, decodeWidth && *decodeWidth > 0 ? *decodeWidth : 0, fit};
}

qint64 ZelImageCache::maxDownloadBytesOf(const QUrl &url) const
{
    QString site;
    try {
        site = Config::apiCurrentUrl();
    } catch (const std::logic_error &) {
        // Without a configured site no address can count as its attachment, so the ordinary cap
        // applies.
        return m_maxDownload;
    }
    const QUrl own(site);
    const QString path = url.path();
    const bool attachment = path.startsWith(QLatin1String("/api/1.0/download/")) ||
                            path.startsWith(QLatin1String("/api/1.0/sip/download/"));
    // The path alone is not enough: another host can use the same folders, so the origin must
    // match too.
    if (!attachment || !sameOrigin(url, own))
        return m_maxDownload;
    // With the default 10 MB cap an attachment gets 100 MB; a download cap set to 200 MB stays 200
    // MB.
    return std::max(m_maxDownload, kAttachmentMaxDownloadBytes);
}

std::optional<QImage> ZelImageCache::cached(const Key &key)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return std::nullopt;
    touch(it->second);
    return it->second.image;
}

// There is no suspension between the cache check, the search for a running fetch and the
// registration of a new one, so a second call for the key finds the first one's entry.
QCoro::Task<ZelImageLoad> ZelImageCache::load(QString address, std::optional<int> decodeWidth,
                                              ZelDecodeFit fit)
{
    const Key key = keyOf(address, decodeWidth, fit);
    if (std::optional<QImage> image = cached(key))
        co_return ZelImageLoad{*image, ZelImageFailure::none};
    if (auto it = m_inFlight->loads.find(key); it != m_inFlight->loads.end()) {
        // Copied out of the map, because fetch() erases the entry before it sets the value.
        SharedResult<ZelImageLoad> pending = it->second;
        co_return co_await pending;
    }
    SharedResult<ZelImageLoad> pending;
    // Registered before the fetch starts, since fetch() looks its key up with at(), which throws
    // when the key is absent.
    m_inFlight->loads.emplace(key, pending);
    detached(fetch(key), QStringLiteral("image_load"));
    co_return co_await pending;
}

QCoro::Task<> ZelImageCache::fetch(Key key)
{
    SharedResult<ZelImageLoad> pending = m_inFlight->loads.at(key);
    ZelImageLoad result;
    try {
        auto task = download(key.address, key.decodeWidth, key.fit);
        result = co_await std::move(task);
    } catch (...) {
        // Whatever was thrown becomes a failure value, so the waiters still get their answer.
        result.failure = ZelImageFailure::network;
    }
    // By the time the waiters wake, the key is no longer in flight and a success is already
    // stored, so a load they start finds the cached image.
    m_inFlight->loads.erase(key);
    if (result.ok())
        insert(key, result.image);
    // The waiting views take their hold before the budget is enforced.
    pending.setValue(result);
    trim();
}

QCoro::Task<ZelImageLoad> ZelImageCache::download(QString address, int decodeWidth,
                                                  ZelDecodeFit fit)
{
    QByteArray bytes;
    switch (ImageAddress::kindOf(address)) {
    case ImageAddress::Kind::refused:
        // Logs at most 16 characters of the scheme and leaves the rest of the address out of the
        // log.
        slog().warning(QStringLiteral("image: refused an address of scheme \"%1\"")
                           .arg(QUrl(address).scheme().left(16)));
        co_return ZelImageLoad{{}, ZelImageFailure::refusedAddress};
    case ImageAddress::Kind::inlineData: {
        bool tooLarge = false;
        std::optional<QByteArray> inlined =
            ImageAddress::inlineBytes(address, m_maxDownload, &tooLarge);
        // No bytes means either past the cap or not readable as inline data; the flag tells the
        // two apart.
        if (!inlined)
            co_return ZelImageLoad{
                {}, tooLarge ? ZelImageFailure::tooLarge : ZelImageFailure::undecodable};
        bytes = std::move(*inlined);
        break;
    }
    case ImageAddress::Kind::network: {
        // Checked before the request is built, so a closed session sends nothing for this load.
        if (sessionClosed())
            co_return ZelImageLoad{{}, ZelImageFailure::network};
        const QUrl url = *ImageAddress::networkUrl(address);
        QNetworkRequest request = sessionRequest(url);
        request.setTransferTimeout(kTransferTimeoutMs);
        const qint64 cap = maxDownloadBytesOf(url);
        QNetworkReply *reply = m_network->get(request);
        // Listed while it runs so that abortLoads() can reach it, and taken out once finished,
        // before the reply is handed over for deletion.
        m_inFlight->replies.insert(reply);
        bool overCap = false;
        QByteArray received;
        // Aborted from the event loop: an abort finishes the reply, and with it
        // this coroutine, which must not happen inside the reply's own signal.
        auto refuse = [reply, &overCap] {
            overCap = true;
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        };
        // The announced length is checked first; the bytes as they come in as
        // well, since a server need not announce any (or may announce less).
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cap, refuse] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > cap)
                refuse();
        });
        // What has arrived, and never more than one byte past the cap: read(n)
        // on a reply reserves n bytes before it reads, so asking for the rest
        // of the cap would hold the whole cap (megabytes) for every image.
        const auto arrived = [reply, cap, &received] {
            // With a cap of 10 and 8 bytes received, at most 3 more are read; the total of 11 is
            // enough to show that the cap was passed.
            return reply->read(std::min(reply->bytesAvailable(), cap + 1 - received.size()));
        };
        QObject::connect(reply, &QIODevice::readyRead, reply, [cap, &received, refuse, arrived] {
            if (received.size() > cap)
                return;
            received += arrived();
            if (received.size() > cap)
                refuse();
        });
        co_await qCoro(reply).waitForFinished();
        m_inFlight->replies.erase(reply);
        // Picks up what was still buffered when the reply finished; the cap is then checked again
        // because this read can pass it as well.
        if (!overCap)
            received += arrived();
        if (received.size() > cap)
            overCap = true;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QNetworkReply::NetworkError error = reply->error();
        // The connected lambdas refer to locals of this coroutine, so they are cut off before
        // those locals go away.
        reply->disconnect();
        reply->deleteLater();
        // Comes first because the abort also leaves an error on the reply, which would otherwise
        // be reported as a network failure.
        if (overCap)
            co_return ZelImageLoad{{}, ZelImageFailure::tooLarge};
        // Status 0 means no HTTP answer was recorded; that case is left to the error check below.
        if (status != 0 && (status < 200 || status > 299))
            co_return ZelImageLoad{{}, ZelImageFailure::httpStatus};
        if (error != QNetworkReply::NoError)
            co_return ZelImageLoad{{}, ZelImageFailure::network};
        bytes = std::move(received);
        break;
    }
    }
    // Decoding can take long, so it runs on a thread pool; decode() is static and touches none of
    // the cache's members.
    QFuture<QImage> decoding = QtConcurrent::run(&ZelImageCache::decode, bytes, decodeWidth, fit);
    const QImage image = co_await decoding;
    if (image.isNull())
        co_return ZelImageLoad{{}, ZelImageFailure::undecodable};
    co_return ZelImageLoad{image, ZelImageFailure::none};
}

QImage ZelImageCache::decode(const QByteArray &bytes, int decodeWidth, ZelDecodeFit fit)
{
    const QByteArray format = rasterFormatOf(bytes);
    // Anything without a known raster signature, SVG included, ends here before a reader is
    // created.
    if (format.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Else a reader asks every plug-in whether it knows the bytes before it
    // falls back to the format it was given.
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return QImage();
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return QImage();
    QSize scaled = size;
    if (decodeWidth > 0 && decodeWidth < size.width()) {
        // Rounded up: 1000x333 at a width of 100 gives 33.3, so 34 rows.
        const int height =
            std::max(1, int(std::ceil(double(size.height()) * decodeWidth / size.width())));
        scaled = QSize(decodeWidth, height);
    }
    if (!setDecodeSize(reader, size, scaled)) {
        if (fit == ZelDecodeFit::refuse)
            return QImage();
        // Shrinking gets one more try at a size computed to fit; if that is refused too, or no
        // such size exists, the result is a null image.
        scaled = sizeWithinCeiling(reader.format(), size, scaled);
        if (!scaled.isValid() || !setDecodeSize(reader, size, scaled))
            return QImage();
    }
    QImage image = reader.read();
    return image;
}

// Finds a width bound for the format first, then derives the height from the full picture's
// proportions. Formats other than JPEG and PNG get no bound and so an invalid size.
QSize ZelImageCache::sizeWithinCeiling(const QByteArray &format, QSize full, QSize scaled)
{
    if (!full.isValid() || full.isEmpty() ||
        qint64(full.width()) * full.height() > kMaxSourcePixels)
        return {};
    const QByteArray name = format.toLower();
    QSize bound;
    if (name == "jpeg" || name == "jpg") {
        // The smallest of the reader's own reductions that fits; the picture
        // is then read at that size (or the smaller one asked for).
        for (int denominator : {2, 4, 8}) {
            // Rounded up as in setDecodeSize(). For 8000x6000 half size is 4000x3000, 12,000,000
            // pixels and under the ceiling of 16,777,216, so the bound is 3999 wide and the result
            // 3999x2999.
            const QSize reduced((full.width() + denominator - 1) / denominator,
                                (full.height() + denominator - 1) / denominator);
            if (qint64(reduced.width()) * reduced.height() <= kMaxDecodedPixels) {
                // Just under the reduction, so that the reader picks it.
                bound = QSize(reduced.width() - 1, 1);
                break;
            }
        }
    } else if (name == "png") {
        // With width w the area is w * w * ratio, hence the square root. For 10000x5000 the ratio
        // is 0.5, which gives a width of 5792 and a height of 2896.
        const double ratio = double(full.height()) / full.width();
        bound = QSize(int(std::floor(std::sqrt(double(kMaxDecodedPixels) / ratio))), 1);
    }
    if (!bound.isValid() || bound.width() < 1)
        return {};
    // At least one pixel narrower than the full picture, because setDecodeSize() treats an equal
    // width as not smaller.
    const int width = std::min({bound.width(), scaled.width(), full.width() - 1});
    // Rounded down so that the height cannot push the area over the bound or lower the JPEG
    // reduction ratio.
    const int height = std::max(1, int(std::floor(double(full.height()) * width / full.width())));
    return {width, height};
}

// Has a side effect: a smaller size is set on the reader even when the answer is false, so the
// caller must not read after a refusal.
bool ZelImageCache::setDecodeSize(QImageReader &reader, QSize full, QSize scaled)
{
    if (!full.isValid() || full.isEmpty())
        return false;
    // Multiplied as 64-bit values, since the product of two int sides can overflow an int.
    const qint64 fullPixels = qint64(full.width()) * full.height();
    const bool smaller = scaled.isValid() && !scaled.isEmpty() && scaled.width() < full.width() &&
                         scaled.height() <= full.height();
    if (!smaller)
        return fullPixels <= kMaxDecodedPixels;
    reader.setScaledSize(scaled);
    if (fullPixels > kMaxSourcePixels)
        return false;
    // What the format's reader allocates: PNG is read row by row into the
    // small picture; JPEG is decoded at 1/2, 1/4 or 1/8 of its size, then
    // scaled; the others are decoded whole, then scaled.
    const QByteArray format = reader.format().toLower();
    QSize decoded = full;
    if (format == "png") {
        decoded = scaled;
    } else if (format == "jpeg" || format == "jpg") {
        // The smaller ratio decides, so neither side is decoded below the requested size. From
        // 4000x3000 to 900x675 it is about 4.4, so the picture is decoded at a quarter, 1000x750.
        const double ratio = std::min(double(full.width()) / scaled.width(),
                                      double(full.height()) / scaled.height());
        const int denominator = ratio >= 8 ? 8 : ratio >= 4 ? 4 : ratio >= 2 ? 2 : 1;
        decoded = QSize((full.width() + denominator - 1) / denominator,
                        (full.height() + denominator - 1) / denominator);
    }
    return qint64(decoded.width()) * decoded.height() <= kMaxDecodedPixels;
}

// Does not enforce the budget itself; fetch() trims after the waiters have had their chance to
// hold the image.
void ZelImageCache::insert(const Key &key, const QImage &image)
{
    // An older image under the key goes first, so its bytes and its place in the list are not
    // counted twice.
    if (auto it = m_entries.find(key); it != m_entries.end())
        erase(it);
    m_lru.push_front(key);
    Entry entry{image, image.sizeInBytes(), m_lru.begin()};
    m_bytes += entry.bytes;
    m_entries.emplace(key, std::move(entry));
    Q_EMIT bytesChanged(m_bytes);
}

// Emits no signal, so callers report the new total once they are done.
void ZelImageCache::erase(std::map<Key, Entry>::iterator it)
{
    m_bytes -= it->second.bytes;
    // The list position is stored in the entry, so it must be used before the entry is erased.
    m_lru.erase(it->second.lru);
    m_entries.erase(it);
}

// Splicing moves the node within the list without invalidating iterators, so the position stored
// in the entry stays valid.
void ZelImageCache::touch(Entry &entry)
{
    m_lru.splice(m_lru.begin(), m_lru, entry.lru);
}

void ZelImageCache::hold(const Key &key)
{
    ++m_holds[key];
}

void ZelImageCache::release(const Key &key)
{
    auto it = m_holds.find(key);
    // A release without a matching hold is ignored, so the count cannot become negative.
    if (it == m_holds.end())
        return;
    if (--it->second <= 0)
        m_holds.erase(it);
    // The image may have been kept over budget only by this hold, so the budget is enforced again
    // now.
    trim();
}

int ZelImageCache::holders(const Key &key) const
{
    const auto it = m_holds.find(key);
    return it == m_holds.end() ? 0 : it->second;
}

void ZelImageCache::setBudget(qint64 bytes)
{
    // A negative budget counts as 0, which keeps only images that are held.
    m_budget = std::max<qint64>(0, bytes);
    trim();
}

// Walks from the least recently used end towards the front and stops once the total fits. Held
// images are passed over, so the total can stay above the budget.
void ZelImageCache::trim()
{
    const qint64 before = m_bytes;
    auto it = m_lru.end();
    while (m_bytes > m_budget && it != m_lru.begin()) {
        --it;
        const Key key = *it;
        if (holders(key) > 0)
            continue;
        // Erasing invalidates only this element: step past it first.
        auto entry = m_entries.find(key);
        ++it;
        erase(entry);
    }
    if (m_bytes != before)
        Q_EMIT bytesChanged(m_bytes);
}

void ZelImageCache::clear()
{
    const qint64 before = m_bytes;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // Taken before erase(), which invalidates the iterator to the removed entry.
        auto next = std::next(it);
        if (holders(it->first) == 0)
            erase(it);
        it = next;
    }
    if (m_bytes != before)
        Q_EMIT bytesChanged(m_bytes);
}

void ZelImageCache::abortLoads()
{
    // Queued, as the cap's refusal is: an abort finishes its reply, and with
    // it a load's coroutine, which must not run inside the caller's signal.
    for (QNetworkReply *reply : m_inFlight->replies)
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

void ZelImageCache::closeSession()
{
    // A missing token is stored as an empty string rather than left unset, so the session still
    // counts as closed.
    m_closedSession = Config::sessionToken().value_or(QString());
    abortLoads();
}

bool ZelImageCache::sessionClosed() const
{
    if (!m_closedSession)
        return false;
    const QString token = Config::sessionToken().value_or(QString());
    // After a session with token A is closed, no token or A still means closed, while a different
    // token B opens the network again.
    return token.isEmpty() || token == *m_closedSession;
}

void ZelImageCache::resetForTest()
{
    m_closedSession.reset();
    // Entries hold positions in the recency list, so both are emptied together along with the byte
    // total.
    m_entries.clear();
    m_lru.clear();
    m_holds.clear();
    m_bytes = 0;
    m_budget = kDefaultBudgetBytes;
    m_maxDownload = kDefaultMaxDownloadBytes;
    m_network->deleteLater();
    m_network = new QNetworkAccessManager(this);
}

ZelImageHold::ZelImageHold(ZelImageCache::Key key)
    : m_key(std::move(key))
{
    ZelImageCache::instance().hold(*m_key);
}

// Moving an optional leaves the source engaged, so the key is exchanged for none; otherwise both
// holds would release it.
ZelImageHold::ZelImageHold(ZelImageHold &&other) noexcept
    : m_key(std::exchange(other.m_key, std::nullopt))
{}

ZelImageHold &ZelImageHold::operator=(ZelImageHold &&other) noexcept
{
    // Without this check a self-assignment would release the key and end up holding nothing.
    if (this != &other) {
        reset();
        m_key = std::exchange(other.m_key, std::nullopt);
    }
    return *this;
}

ZelImageHold::~ZelImageHold()
{
    reset();
}

void ZelImageHold::reset()
{
    // The key is cleared before the release runs, so each hold is given back once, even if reset()
    // is called again or the destructor follows.
    if (m_key)
        ZelImageCache::instance().release(*std::exchange(m_key, std::nullopt));
}

} // namespace zel
