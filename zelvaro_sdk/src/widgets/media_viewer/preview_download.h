#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

class QNetworkAccessManager;

namespace zel {

// The body of a file a viewer shows, or why there is none.
struct PreviewDownload
{
    enum class Outcome { ok, tooLarge, httpStatus, network };
    Outcome outcome = Outcome::network;
    int status = 0;
    QByteArray body;
    bool ok() const { return outcome == Outcome::ok; }
};

// Fetches a file for a preview through the request factory: the session token
// goes only to its own site and only same-origin redirects are followed. The
// transfer stops as soon as more than `cap` bytes are announced or arrive; a
// status outside 2xx is a failure whatever its body.
class PreviewDownloader
{
public:
    static constexpr qint64 kTextCapBytes = 16LL * 1024 * 1024;
    static constexpr qint64 kPdfCapBytes = 100LL * 1024 * 1024;
    static constexpr int kTransferTimeoutMs = 30000;

    static QCoro::Task<PreviewDownload> fetch(QString url, qint64 cap);

    // Ends every transfer under way (tests, between cases); a media stream
    // has a network of its own and ends with its viewer.
    static void resetForTest();

    // The one network of the viewers' downloads.
    static QNetworkAccessManager &network();
};

} // namespace zel
