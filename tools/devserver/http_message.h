#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

namespace zeldev {

using Json = nlohmann::ordered_json;

// One parsed HTTP/1.1 request. Header names are kept in lower case.
struct HttpRequest
{
    QByteArray method;
    QByteArray target;
    QString path;
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &lowerName) const
    {
        for (const auto &h : headers) {
            if (h.first == lowerName)
                return h.second;
        }
        return {};
    }
    bool hasHeader(const QByteArray &lowerName) const
    {
        for (const auto &h : headers) {
            if (h.first == lowerName)
                return true;
        }
        return false;
    }
};

struct HttpResponse
{
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // A body sent from disk instead of `body`: `fileLength` bytes of the file
    // from `fileOffset`, read in chunks as the peer takes them.
    QString bodyFile;
    qint64 fileOffset = 0;
    qint64 fileLength = 0;
    // When above 0, a body from disk goes out at about this many bytes a
    // second (a slow link), in twentieths of it.
    qint64 bytesPerSecond = 0;

    static HttpResponse json(int status, const Json &value)
    {
        HttpResponse r;
        r.status = status;
        r.body = QByteArray::fromStdString(value.dump());
        return r;
    }
    static HttpResponse html(int status, const QByteArray &page)
    {
        HttpResponse r;
        r.status = status;
        r.contentType = "text/html; charset=utf-8";
        r.body = page;
        return r;
    }
    static HttpResponse redirect(const QByteArray &location)
    {
        HttpResponse r;
        r.status = 302;
        r.contentType = "text/html; charset=utf-8";
        r.headers.append({"Location", location});
        return r;
    }
};

QByteArray statusText(int status);

} // namespace zeldev
