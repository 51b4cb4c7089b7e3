#pragma once

#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

#include <list>
#include <map>
#include <memory>
#include <optional>

class QImageReader;
class QNetworkAccessManager;

namespace zel {

enum class ZelImageFailure { none, refusedAddress, tooLarge, network, httpStatus, undecodable };

// How a decode that would pass the cache's pixel ceiling ends: refused, or
// read smaller (a viewer wants the most of a large photo it can have).
enum class ZelDecodeFit { refuse, shrink };

// The outcome of one image load; never an exception, so views simply draw it.
struct ZelImageLoad
{
    QImage image;
    ZelImageFailure failure = ZelImageFailure::none;
    bool ok() const { return failure == ZelImageFailure::none; }
};

// The process's network image cache. Loads go through the request factory
// (the session token only to its own site, same-origin redirects only) and
// only to the addresses ImageAddress allows; a download or inline image larger
// than the download cap is refused. Decoded images are kept in memory up to a
// byte budget: an image a view shows is held, and one no view holds any more
// is dropped, oldest first, as soon as the budget is exceeded.
class ZelImageCache : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kDefaultBudgetBytes = 64LL * 1024 * 1024;
    static constexpr qint64 kDefaultMaxDownloadBytes = 10LL * 1024 * 1024;
    // The user's own attachments (downloads of the signed-in site's files)
    // may be as large as the viewers take any attachment; pictures from other
    // hosts keep the download cap above.
    static constexpr qint64 kAttachmentMaxDownloadBytes = 100LL * 1024 * 1024;
    // A decode that would make a larger picture is refused before it starts
    // (about 64 MB as ARGB). A picture read smaller than it is counts at the
    // size its format decodes it to.
    static constexpr qint64 kMaxDecodedPixels = 16LL * 1024 * 1024;
    // Larger pictures are refused even when they would be read small: reading
    // them still takes the time of every pixel.
    static constexpr qint64 kMaxSourcePixels = 16 * kMaxDecodedPixels;
    static constexpr int kTransferTimeoutMs = 30000;

    struct Key
    {
        QString address;
        int decodeWidth = 0; // 0: the image's own size
        ZelDecodeFit fit = ZelDecodeFit::refuse;
        bool operator==(const Key &) const = default;
        bool operator<(const Key &o) const
        {
            if (decodeWidth != o.decodeWidth)
                return decodeWidth < o.decodeWidth;
            if (fit != o.fit)
                return fit < o.fit;
            return address < o.address;
        }
    };

    static ZelImageCache &instance();

    // The image at an address, decoded at most decodeWidth pixels wide (never
    // wider than it is). Concurrent loads of one key share one request. With
    // ZelDecodeFit::shrink a picture that would pass kMaxDecodedPixels at that
    // width is read as large as stays within it, instead of refused.
    QCoro::Task<ZelImageLoad> load(QString address, std::optional<int> decodeWidth,
                                   ZelDecodeFit fit = ZelDecodeFit::refuse);
    // The cached image of a key, without loading; marks it recently used.
    std::optional<QImage> cached(const Key &key);
    static Key keyOf(const QString &address, std::optional<int> decodeWidth,
                     ZelDecodeFit fit = ZelDecodeFit::refuse);

    // A view holds the image it shows; a held image is never dropped.
    void hold(const Key &key);
    void release(const Key &key);
    int holders(const Key &key) const;

    bool contains(const Key &key) const { return m_entries.count(key) > 0; }
    qsizetype count() const { return qsizetype(m_entries.size()); }
    qint64 bytes() const { return m_bytes; }
    qint64 budget() const { return m_budget; }
    void setBudget(qint64 bytes);
    qint64 maxDownloadBytes() const { return m_maxDownload; }
    void setMaxDownloadBytes(qint64 bytes) { m_maxDownload = bytes; }
    // The cap of one address: kAttachmentMaxDownloadBytes (never less than
    // the download cap) for a file of the signed-in site's download folders,
    // the download cap for anything else.
    qint64 maxDownloadBytesOf(const QUrl &url) const;
    // Decodes bytes as a raster image (no vector formats: an outside SVG could
    // name local files); a null image when they are not one or are too large.
    static QImage decode(const QByteArray &bytes, int decodeWidth,
                         ZelDecodeFit fit = ZelDecodeFit::refuse);
    // Asks the reader for a picture of `scaled` (when smaller than `full`, the
    // picture's own size) and tells whether that decode stays within
    // kMaxDecodedPixels: JPEG and PNG are read small, any other format whole
    // and scaled afterwards.
    static bool setDecodeSize(QImageReader &reader, QSize full, QSize scaled);
    // The largest size at most `scaled` whose decode of `full` in `format`
    // stays within kMaxDecodedPixels; invalid when there is none (a format
    // read whole, or a picture past kMaxSourcePixels).
    static QSize sizeWithinCeiling(const QByteArray &format, QSize full, QSize scaled);

    // Drops every image no view holds.
    void clear();
    // Stops every download under way; their loads end as network failures.
    // A session that ends sends nothing more, not even a request still queued
    // behind the others to the same server.
    void abortLoads();
    // The session that signs out sends nothing more: its downloads under way
    // are stopped, and from now until another session begins (a token other
    // than the one that ends) a load from the network ends at once as a
    // network failure, without a request. Screens that close or rebuild while
    // signing out would otherwise start loads that leave with the old session.
    void closeSession();
    bool sessionClosed() const;
    // Back to a fresh cache with the default limits and a new transport (tests).
    void resetForTest();

Q_SIGNALS:
    // The memory in use changed (an image came or went).
    void bytesChanged(qint64 bytes);

private:
    ZelImageCache();
    ~ZelImageCache() override;
    struct InFlight;

    struct Entry
    {
        QImage image;
        qint64 bytes = 0;
        std::list<Key>::iterator lru;
    };

    QCoro::Task<> fetch(Key key);
    QCoro::Task<ZelImageLoad> download(QString address, int decodeWidth, ZelDecodeFit fit);
    void insert(const Key &key, const QImage &image);
    void erase(std::map<Key, Entry>::iterator it);
    void touch(Entry &entry);
    void trim();

    QNetworkAccessManager *m_network;
    std::map<Key, Entry> m_entries;
    std::list<Key> m_lru;                 // front: most recently used
    std::unique_ptr<InFlight> m_inFlight; // loads under way, by key
    std::map<Key, int> m_holds;           // views that hold a key, whether it is loaded or not
    qint64 m_bytes = 0;
    qint64 m_budget = kDefaultBudgetBytes;
    qint64 m_maxDownload = kDefaultMaxDownloadBytes;
    std::optional<QString> m_closedSession; // the token of the session that ended
};

// Holds one cached image for as long as it lives (a view's member).
class ZelImageHold
{
public:
    ZelImageHold() = default;
    explicit ZelImageHold(ZelImageCache::Key key);
    ZelImageHold(ZelImageHold &&other) noexcept;
    ZelImageHold &operator=(ZelImageHold &&other) noexcept;
    ZelImageHold(const ZelImageHold &) = delete;
    ZelImageHold &operator=(const ZelImageHold &) = delete;
    ~ZelImageHold();

    void reset();
    bool isHeld() const { return m_key.has_value(); }

private:
    std::optional<ZelImageCache::Key> m_key;
};

} // namespace zel
