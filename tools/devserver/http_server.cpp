/*
 * Accepts TCP or TLS connections and runs HTTP/1.1 over each, one request at a time. A connection
 * moves from reading the head to reading or draining the body, then stays busy until its replier
 * writes the answer; finishExchange() then returns it to the head state for the next request.
 * Bodies in memory go out in one write, while bodies from disk and endless ones are fed by
 * pumpFile() as the socket empties. An upgrade leaves this path: its handler takes the socket away
 * or refuses it. TLS settings must be set before listen(), which picks the kind of server.
 */
#include "http_server.h"

#include <QFile>
#include <QSslServer>
#include <QSslSocket>
#include <QUrl>

namespace zeldev {

namespace {
// Counts the bytes before the blank line that ends the head; the four bytes of that ending come on
// top.
constexpr qint64 kMaxHeadBytes = 32 * 1024;
// A refused body up to this size is read and thrown away so that the connection can be kept. A
// larger one is refused at once and the connection closed.
constexpr qint64 kMaxDrainBytes = 256 * 1024 * 1024;
// A body from disk goes out a chunk at a time, and only while less than the
// low-water mark waits in the socket: a slow reader holds the server back
// instead of the whole file piling up in memory.
constexpr qint64 kFileChunkBytes = 64 * 1024;
// The mark is checked before a chunk is added, so just under 256 KiB waiting plus one 64 KiB chunk
// bounds what queues up, at just under 320 KiB.
constexpr qint64 kFileLowWaterBytes = 256 * 1024;
constexpr int kPaceTicksPerSecond = 20;

// Hands out connections as TLS sockets that never start encryption, so both
// modes share one connection class.
class PlainServer : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        // The socket takes over the descriptor. Only a socket that accepted it may join the
        // pending queue that listen() empties.
        if (socket->setSocketDescriptor(descriptor))
            addPendingConnection(socket);
        else
            delete socket;
    }
};
} // namespace

QByteArray statusText(int status)
{
    switch (status) {
    case 101:
        return "Switching Protocols";
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    // A status not listed still needs some reason phrase for the status line, so 418 goes out as
    // "418 Status".
    default:
        return "Status";
    }
}

HttpReplier::HttpReplier(HttpConnection *connection)
    : m_connection(connection)
{}

// The guarded pointer is null once the connection is gone, so an answer that comes after the peer
// left is dropped. Clearing it afterwards makes a second answer through the same replier do
// nothing. The other ways to answer keep the same rule.
void HttpReplier::send(const HttpResponse &response)
{
    if (m_connection)
        m_connection->write(response, HttpConnection::Ending::Whole);
    m_connection.clear();
}

void HttpReplier::cut(const HttpResponse &response)
{
    if (m_connection)
        m_connection->write(response, HttpConnection::Ending::Cut);
    m_connection.clear();
}

void HttpReplier::stallBody(const HttpResponse &response)
{
    if (m_connection)
        m_connection->write(response, HttpConnection::Ending::Stall);
    m_connection.clear();
}

void HttpReplier::endless(const HttpResponse &start, qint64 declaredLength)
{
    if (m_connection)
        m_connection->writeEndless(start, declaredLength);
    m_connection.clear();
}

// True while an answer can still be given: it turns false after the first answer as well as when
// the connection object is destroyed.
bool HttpReplier::connected() const
{
    return m_connection;
}

HttpServer::HttpServer(QObject *parent)
    : QObject(parent)
{}

HttpServer::~HttpServer() = default;

void HttpServer::setTls(const QSslConfiguration &config)
{
    m_tls = config;
}

bool HttpServer::listen(const QString &host, quint16 port)
{
    // Listening again replaces the old listener. Connections already accepted live on, since each
    // one has made itself the parent of its socket.
    delete m_server;
    if (m_tls) {
        auto *tls = new QSslServer(this);
        // In milliseconds: a peer has ten seconds to complete the TLS handshake.
        tls->setHandshakeTimeout(10000);
        tls->setSslConfiguration(*m_tls);
        m_server = tls;
    } else {
        m_server = new PlainServer(this);
    }
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket *s = m_server->nextPendingConnection()) {
            auto *ssl = qobject_cast<QSslSocket *>(s);
            if (!ssl) {
                s->deleteLater();
                continue;
            }
            // Not leaked: the connection is a child of this server and deletes itself when its
            // socket disconnects.
            new HttpConnection(this, ssl);
        }
    });
    return m_server->listen(QHostAddress(host), port);
}

quint16 HttpServer::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

QString HttpServer::errorString() const
{
    return m_server ? m_server->errorString() : QStringLiteral("not listening");
}

HttpConnection::HttpConnection(HttpServer *server, QSslSocket *socket)
    : QObject(server)
    , m_server(server)
    , m_socket(socket)
{
    // Takes the socket over from the listening server that created it, so it now lives as long as
    // this connection unless takeSocket() gives it away.
    socket->setParent(this);
    connect(socket, &QSslSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(socket, &QSslSocket::disconnected, this, &QObject::deleteLater);
    // Both signals are needed because pumpFile() counts plain and encrypted bytes still waiting.
    // With TLS, room appears only when the encrypted ones leave.
    connect(socket, &QSslSocket::bytesWritten, this, &HttpConnection::pumpFile);
    connect(socket, &QSslSocket::encryptedBytesWritten, this, &HttpConnection::pumpFile);
    // Covers errors that leave the socket unconnected. If the disconnected signal comes as well,
    // the second deleteLater() is harmless.
    connect(socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (m_socket && m_socket->state() == QAbstractSocket::UnconnectedState)
            deleteLater();
    });
    // Data that came before the signals were connected would raise no new readyRead. The queued
    // call handles it after the constructor has returned.
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &HttpConnection::onReadyRead, Qt::QueuedConnection);
}

HttpConnection::~HttpConnection() = default;

// Runs the state machine over whatever has arrived and returns when more bytes are needed or an
// answer is pending. It loops because one read may hold the rest of a body and the start of the
// next request.
void HttpConnection::onReadyRead()
{
    if (!m_socket)
        return;
    for (;;) {
        // While an answer is owed, further bytes stay in the socket, which keeps answers in the
        // order of their requests.
        if (m_state == State::Busy)
            return;
        if (m_state == State::Head) {
            // Peeks instead of reading, so an incomplete head stays whole for the next call and an
            // upgrade request can be handed on with its head unread.
            const QByteArray peeked = m_socket->peek(kMaxHeadBytes + 4);
            const qsizetype end = peeked.indexOf("\r\n\r\n");
            if (end < 0) {
                if (peeked.size() > kMaxHeadBytes)
                    writeRaw("HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\n"
                             "Connection: close\r\n\r\n",
                             true);
                return;
            }
            m_request = HttpRequest();
            // Splitting at the line feed leaves a carriage return on each line, which trimmed()
            // removes.
            const QList<QByteArray> lines = peeked.left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            bool ok = first.size() == 3 && first[2].startsWith("HTTP/1.");
            if (ok) {
                m_request.method = first[0];
                m_request.target = first[1];
                // The target is only a path and query, so a placeholder host completes it into a
                // URL that QUrl can parse. Targets that do not start with a slash are refused.
                const QUrl url = QUrl::fromEncoded("http://h" + first[1]);
                ok = first[1].startsWith('/') && url.isValid();
                m_request.path = url.path(QUrl::FullyDecoded);
                m_request.query = QUrlQuery(url);
            }
            for (qsizetype i = 1; ok && i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                // Refuses a line with no colon and one with an empty name, where the colon is at
                // index 0.
                if (colon <= 0) {
                    ok = false;
                    break;
                }
                m_request.headers.append(
                    {line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
            }
            // Includes the blank line. It is kept as a member because refuse() consumes the head
            // of an upgrade later.
            m_pendingHeadLength = end + 4;
            if (!ok) {
                m_socket->read(m_pendingHeadLength);
                write(HttpResponse::json(400, Json{{"message", "Malformed HTTP request"}}),
                      Ending::Whole);
                m_keepAlive = false;
                return;
            }
            // Connections persist unless the peer asks to close, and this is decided anew for each
            // request.
            m_keepAlive = m_request.header("connection").toLower() != "close";
            if (m_request.header("upgrade").toLower() == "websocket" && m_server->m_upgrade) {
                // Busy before the call, so bytes that follow are not parsed as another request.
                // The handler may take the socket, hence the return straight after it.
                m_state = State::Busy;
                m_server->m_upgrade(m_request, this);
                return;
            }
            m_socket->read(m_pendingHeadLength);
            // The end of such a body is not known here, and its bytes would be read as the next
            // head. The connection therefore closes after the answer; a bad Content-Length is
            // treated the same way.
            if (m_request.hasHeader("transfer-encoding")) {
                m_state = State::Busy;
                m_keepAlive = false;
                write(HttpResponse::json(411, Json{{"message", "Chunked bodies are not accepted"}}),
                      false);
                return;
            }
            bool lengthOk = true;
            const qint64 length = m_request.hasHeader("content-length")
                                      ? m_request.header("content-length").toLongLong(&lengthOk)
                                      : 0;
            if (!lengthOk || length < 0) {
                m_state = State::Busy;
                m_keepAlive = false;
                write(HttpResponse::json(400, Json{{"message", "Bad Content-Length"}}), false);
                return;
            }
            // With no limit function the limit is 1 MiB. A 2 MiB body is then drained and answered
            // with 413 on a connection that can stay open, while a 300 MiB one is over the drain
            // limit and gets its 413 at once.
            const qint64 limit =
                m_server->m_bodyLimit ? m_server->m_bodyLimit(m_request.path) : 1024 * 1024;
            m_bodyLeft = length;
            if (length > limit) {
                if (length > kMaxDrainBytes) {
                    m_state = State::Busy;
                    m_keepAlive = false;
                    write(HttpResponse::json(413, Json{{"message", "Request body too large"}}),
                          false);
                    return;
                }
                m_state = State::Drain;
            } else {
                // Safe to reserve in one go because the length has already been checked against
                // the limit. A length of 0 passes straight through to dispatch().
                m_request.body.reserve(length);
                m_state = State::Body;
            }
        }
        if (m_state == State::Body || m_state == State::Drain) {
            if (m_bodyLeft > 0) {
                const QByteArray chunk = m_socket->read(m_bodyLeft);
                m_bodyLeft -= chunk.size();
                if (m_state == State::Body)
                    m_request.body += chunk;
            }
            if (m_bodyLeft > 0)
                return;
            if (m_state == State::Drain) {
                m_state = State::Busy;
                write(HttpResponse::json(413, Json{{"message", "Request body too large"},
                                                   {"error",
                                                    {{"message", "Request body too large"},
                                                     {"data", {{"reason", "tooLarge"}}}}}}),
                      false);
                // If the connection is kept, write() has set the state back to Head and the loop
                // reads on; otherwise the state is still Busy and the loop returns.
                continue;
            }
            dispatch();
        }
    }
}

void HttpConnection::dispatch()
{
    // Must come before the handler runs: a handler that answers at once makes finishExchange() set
    // the state to Head, and setting Busy later would block the connection.
    m_state = State::Busy;
    auto replier = std::make_shared<HttpReplier>(this);
    if (m_server->m_handler)
        m_server->m_handler(m_request, replier);
    else
        replier->send(HttpResponse::json(404, Json{{"message", "Not found"}}));
}

void HttpConnection::write(const HttpResponse &given, Ending ending)
{
    const bool cut = ending == Ending::Cut;
    if (!m_socket)
        return;
    HttpResponse response = given;
    std::unique_ptr<QFile> file;
    if (!response.bodyFile.isEmpty()) {
        file = std::make_unique<QFile>(response.bodyFile);
        // Checked before the head is built, so an unreadable file can still become a proper 500
        // answer.
        if (!file->open(QIODevice::ReadOnly) || !file->seek(response.fileOffset)) {
            response = HttpResponse::json(500, Json{{"message", "File unreadable"}});
            file.reset();
        } else if (ending != Ending::Whole) {
            // Cut and stalled answers are for small files: send them from memory.
            response.body = file->read(response.fileLength);
            file.reset();
        }
    }
    const qint64 length = file ? response.fileLength : response.body.size();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                      statusText(response.status) + "\r\n";
    head += "Content-Type: " + response.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    for (const auto &h : response.headers)
        head += h.first + ": " + h.second + "\r\n";
    const bool close = cut || !m_keepAlive;
    head += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    head += "\r\n";
    if (cut || ending == Ending::Stall) {
        // The head declares the full length but only half follows: 2 bytes of a 5-byte body. A
        // stall never reaches finishExchange(), so the connection stays Busy and reads no further
        // request.
        writeRaw(head + response.body.left(response.body.size() / 2), cut);
        return;
    }
    if (file) {
        m_socket->write(head);
        m_file = std::move(file);
        m_fileLeft = length;
        m_closeAfterFile = close;
        // At 100000 bytes a second, each 50 ms tick allows 5000 bytes. The minimum of 1 keeps
        // rates below 20 from rounding to 0 and never finishing.
        m_paceBytes = std::max<qint64>(1, response.bytesPerSecond / kPaceTicksPerSecond);
        if (response.bytesPerSecond > 0) {
            if (!m_pace) {
                m_pace = new QTimer(this);
                connect(m_pace, &QTimer::timeout, this, &HttpConnection::pace);
            }
            // Grants the first tick's share now, so the body starts without waiting for the timer.
            m_budget = m_paceBytes;
            m_pace->start(1000 / kPaceTicksPerSecond);
        }
        pumpFile();
        return;
    }
    m_socket->write(head + response.body);
    if (close) {
        // Qt sends what is still queued before it closes, so the answer goes out whole.
        m_socket->disconnectFromHost();
        return;
    }
    finishExchange();
}

void HttpConnection::writeEndless(const HttpResponse &start, qint64 declaredLength)
{
    if (!m_socket)
        return;
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(start.status) + ' ' + statusText(start.status) + "\r\n";
    head += "Content-Type: " + start.contentType + "\r\n";
    // Zero counts as declared. The filler is not measured against this length and runs on past it.
    if (declaredLength >= 0)
        head += "Content-Length: " + QByteArray::number(declaredLength) + "\r\n";
    head += "Connection: close\r\n\r\n";
    m_state = State::Busy;
    m_endless = true;
    m_socket->write(head + start.body);
    pumpFile();
}

void HttpConnection::pumpFile()
{
    if (m_endless && m_socket) {
        // As much filler as the socket takes without piling up here.
        static const QByteArray filler(kFileChunkBytes, 'a');
        // The state check ends the loop when the peer leaves: writes to a closed socket queue
        // nothing, so the byte count alone would never stop it.
        while (m_socket->state() == QAbstractSocket::ConnectedState &&
               m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite() < kFileLowWaterBytes)
            m_socket->write(filler);
        return;
    }
    if (!m_file || !m_socket)
        return;
    // The timer outlives a paced answer but is stopped at its end, so a later file on the same
    // connection is not paced by it.
    const bool paced = m_pace && m_pace->isActive();
    while (m_fileLeft > 0 && (!paced || m_budget > 0) &&
           m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite() < kFileLowWaterBytes) {
        qint64 step = std::min(kFileChunkBytes, m_fileLeft);
        if (paced)
            step = std::min(step, m_budget);
        const QByteArray chunk = m_file->read(step);
        if (chunk.isEmpty()) {
            // The file shrank under the answer: the peer sees it end short.
            m_file.reset();
            m_state = State::Busy;
            m_socket->disconnectFromHost();
            return;
        }
        m_fileLeft -= chunk.size();
        if (paced)
            m_budget -= chunk.size();
        m_socket->write(chunk);
    }
    // Stopped by the budget or the low-water mark; the next tick or bytesWritten signal resumes
    // here.
    if (m_fileLeft > 0)
        return;
    if (m_pace)
        m_pace->stop();
    m_file.reset();
    if (m_closeAfterFile) {
        m_socket->disconnectFromHost();
        return;
    }
    finishExchange();
}

void HttpConnection::pace()
{
    // Replaces the budget instead of adding to it, so time lost to a slow reader is not made up by
    // a burst.
    m_budget = m_paceBytes;
    pumpFile();
}

void HttpConnection::writeRaw(const QByteArray &bytes, bool thenClose)
{
    if (!m_socket)
        return;
    m_socket->write(bytes);
    m_socket->flush();
    if (thenClose) {
        // The bytes written so far still go out; then the peer sees the
        // connection end with the reply unfinished.
        m_state = State::Busy;
        m_socket->disconnectFromHost();
    }
}

void HttpConnection::finishExchange()
{
    m_state = State::Head;
    m_request = HttpRequest();
    // Bytes that came while the state was Busy raise no new signal. The call is queued because
    // this may be running inside onReadyRead() already.
    if (m_socket && m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &HttpConnection::onReadyRead, Qt::QueuedConnection);
}

// The caller becomes the owner of the socket, or gets null if it was already taken. The
// connection's slots are cut and the parent cleared first, so that deleting this object does not
// touch the socket.
QSslSocket *HttpConnection::takeSocket()
{
    QSslSocket *socket = m_socket;
    m_socket = nullptr;
    if (socket) {
        socket->disconnect(this);
        socket->setParent(nullptr);
    }
    deleteLater();
    return socket;
}

void HttpConnection::refuse(const HttpResponse &response)
{
    if (!m_socket)
        return;
    // An upgrade's head was only peeked at, so it is consumed here before the refusal goes out and
    // the connection closes.
    m_socket->read(m_pendingHeadLength);
    m_keepAlive = false;
    write(response, false);
}

} // namespace zeldev
