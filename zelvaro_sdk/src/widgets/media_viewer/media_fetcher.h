#pragma once

#include <QNetworkRequest>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace zel {

class MediaStore;

// Downloads one media file into a media store, on the thread it is moved to,
// with a network of its own. The first request asks for the whole file as
// one byte range: a server that answers it with its part (206) can be asked
// for any other part later, and fetchFrom moves the download to where a
// reader needs bytes. When one download reaches the end, the next starts at
// the first gap (after the reader first), until the whole file is there.
//
// Any refusal, broken transfer or stall ends it all: the store fails and
// failed() is told.
class MediaFetcher : public QObject
{
    Q_OBJECT
public:
    // A reader this close ahead of the running download waits for it rather
    // than starting another.
    static constexpr qint64 kNearBytes = 1024 * 1024;

    // `request` carries the session's headers; it is sent as it is, with a range added.
    MediaFetcher(QNetworkRequest request, std::shared_ptr<MediaStore> store, int stallMs);
    ~MediaFetcher() override;

    // Called on the reader's thread once it has taken what arrived() told.
    void arrivalTaken() { m_arrivalTold = false; }

public Q_SLOTS:
    void start();
    // A reader needs the bytes from `at` (a server answering ranges only).
    void fetchFrom(qint64 at);
    // Ends the download and lets go of the network.
    void stop();

Q_SIGNALS:
    // The server answered with the file: its size (-1 unknown) and whether
    // parts of it can be asked for.
    void head(qint64 total, bool ranges);
    // Bytes were stored; told again only after arrivalTaken().
    void arrived();
    // The whole file is there.
    void complete();
    void failed();

private:
    void request(qint64 from);
    void dropReply();
    void onHead();
    void onReadyRead();
    void onFinished();
    void fetchNext();
    void fail();

    QNetworkRequest m_request;
    std::shared_ptr<MediaStore> m_store;
    int m_stallMs;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    // Where the running download was asked to start, and where its next byte goes.
    qint64 m_from = 0;
    qint64 m_at = 0;
    bool m_headSeen = false;
    // Known from the first answer.
    bool m_started = false;
    qint64 m_total = -1;
    bool m_ranges = false;
    bool m_over = false;
    std::atomic_bool m_arrivalTold = false;
};

} // namespace zel
