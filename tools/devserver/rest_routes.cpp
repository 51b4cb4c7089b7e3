// The legacy REST paths under "/api/1.0" (answers in a "data" envelope), the
// multipart upload, downloads, avatars and the analytics capture sink.
#include "content_encoding.h"
#include "dev_server.h"
#include "multipart.h"
#include "records.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QRegularExpression>

#include <optional>
#include <utility>

namespace zeldev {

namespace {
// An analytics batch holds at most a few hundred small events.
constexpr qint64 kAnalyticsBodyLimit = 8 * 1024 * 1024;

// An explicit httpStatus other than 200 wins, and the reason is consulted only when none was set.
// A reason of "accessDenied" with httpStatus 200 gives 403, but with httpStatus 409 it gives 409.
int statusForReason(const RpcError &e)
{
    if (e.httpStatus != 200)
        return e.httpStatus;
    if (e.reason == QLatin1String("notFound") || e.reason == QLatin1String("methodNotFound"))
        return 404;
    if (e.reason == QLatin1String("accessDenied"))
        return 403;
    if (e.reason == QLatin1String("invalidParams"))
        return 400;
    // A reason with no branch above answers 400, the same as "invalidParams", so a new reason
    // needs its own branch if clients must tell it apart.
    return 400;
}

// Writes the message twice: at the top level, where the other errors of these handlers carry it,
// and inside "error" beside the reason.
HttpResponse restError(const RpcError &e)
{
    return HttpResponse::json(statusForReason(e), Json{{"message", e.message.toStdString()},
                                                       {"error",
                                                        {{"message", e.message.toStdString()},
                                                         {"reason", e.reason.toStdString()}}}});
}

// A stored file name: letters, digits, dot, dash and underscore, not starting
// with a dot; nothing that could leave the files folder.
bool safeFileName(const QString &name)
{
    // The first character class has no dot, and the rest may add 199 characters. A name such as
    // "a..b" fits the pattern, so the separate test for ".." is what refuses it.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]{0,199}$"));
    return pattern.match(name).hasMatch() && !name.contains(QLatin1String(".."));
}
// The first and last byte of a single "bytes=" range within a file of `size`
// bytes ("a-b", "a-" or the suffix "-n"), or none when it asks for nothing there.
std::optional<std::pair<qint64, qint64>> byteRange(const QByteArray &header, qint64 size)
{
    // A list such as "bytes=0-1,5-9" does not match, so it gives none, just like a malformed
    // header.
    static const QRegularExpression pattern(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
    const QRegularExpressionMatch m = pattern.match(QString::fromLatin1(header.trimmed()));
    // The bare "bytes=-" matches the pattern with both numbers empty and is refused here. Eighteen
    // digits fit in a qint64, so toLongLong below cannot overflow.
    if (!m.hasMatch() || (m.capturedLength(1) == 0 && m.capturedLength(2) == 0) ||
        m.capturedLength(1) > 18 || m.capturedLength(2) > 18)
        return std::nullopt;
    qint64 first = 0;
    // Stays as it is for "a-" and for a suffix range, which both run to the end of the file.
    qint64 last = size - 1;
    if (m.capturedLength(1) == 0) {
        const qint64 suffix = m.captured(2).toLongLong();
        if (suffix == 0)
            return std::nullopt;
        // For a file of 1000 bytes "-200" gives 800 to 999. A suffix longer than the file, such as
        // "-5000", is held at 0 and takes the whole file.
        first = std::max<qint64>(0, size - suffix);
    } else {
        first = m.captured(1).toLongLong();
        // An end past the file is cut back: "900-5000" of 1000 bytes becomes 900 to 999.
        if (m.capturedLength(2) > 0)
            last = std::min(last, m.captured(2).toLongLong());
    }
    // Refuses a start at or past the end ("1000-" of 1000 bytes) and a reversed pair such as
    // "5-3". With an empty file first is 0 and size is 0, so no range is ever satisfiable.
    if (first >= size || first > last)
        return std::nullopt;
    return std::make_pair(first, last);
}
} // namespace

// Checks the session, turns the HTTP method and path segments into an RPC method name with params,
// runs it through callMethod and reshapes the result as wrap says. The transcript note under
// "reactions/comment" is the exception: it is stored, pushed and answered inside its branch.
HttpResponse DevServer::handleRest(const HttpRequest &request)
{
    CallContext ctx{*this, m_store};
    ctx.site = site();
    // Also fills ctx.sessionHash, so this must run before ctx is handed to callMethod. A user id
    // of 0 means the header named no user.
    ctx.userId = userForAuthorization(request.header("authorization"), &ctx.sessionHash);
    if (ctx.userId == 0)
        return HttpResponse::json(401, Json{{"message", "Not authorized"}});
    // The prefix is nine characters long, so "/api/1.0/forms/12" gives the segments "forms" and
    // "12".
    const QStringList seg = request.path.mid(9).split(QLatin1Char('/')); // after "/api/1.0/"
    // Refuses "forms//12" and a trailing slash alike, so the branches below may take a segment as
    // an id without testing it for emptiness.
    for (const QString &s : seg) {
        if (s.isEmpty())
            return HttpResponse::json(404, Json{{"message", "Not found"}});
    }
    const QByteArray &m = request.method;
    Json body = Json::object();
    // With no body an empty object remains, so the branches can read fields with defaults. The
    // check covers every HTTP method: a GET with a body that is not an object gets 400 too.
    if (!request.body.isEmpty()) {
        body = Json::parse(request.body.toStdString(), nullptr, false);
        if (body.is_discarded() || !body.is_object())
            return HttpResponse::json(400, Json{{"message", "Body must be a JSON object"}});
    }
    // Gives an empty string for an unknown actor. The transcript branch uses that as its test of
    // whether the actor exists.
    auto actorAcc = [&](const QString &actorId) {
        return m_store.scalar(QStringLiteral("SELECT acc_id FROM actors WHERE id = ?"), {actorId})
            .value_or(QString())
            .toString();
    };
    auto q = [&](const char *key) { return request.query.queryItemValue(QLatin1String(key)); };
    // A missing or non-numeric value gives the fallback, so "limit=abc" reads as 100 in the
    // templates route.
    auto qInt = [&](const char *key, qint64 fallback) {
        bool ok = false;
        const qint64 v = q(key).toLongLong(&ok);
        return ok ? v : fallback;
    };
    QString method;
    Json params;
    // Data puts the result under "data" as it is, List puts an array there, and Whole sends the
    // result with no envelope.
    enum class Wrap { Data, List, Whole } wrap = Wrap::Data;
    const qsizetype n = seg.size();
    // Routes are told apart by HTTP method, segment count and leading words. The count is tested
    // before seg is indexed, which keeps seg[1] and later within the list.
    if (m == "GET" && n == 3 && seg[0] == QLatin1String("forms") &&
        seg[1] == QLatin1String("templates")) {
        method = q("formTypes") == QLatin1String("system") ? QStringLiteral("form/system/list")
                                                           : QStringLiteral("form/list");
        params = {{"accId", seg[2].toStdString()},
                  {"limit", qInt("limit", 100)},
                  {"offset", qInt("offset", 0)}};
        wrap = Wrap::List;
    } else if (m == "GET" && n == 2 && seg[0] == QLatin1String("forms")) {
        // A segment that is not a number leaves ok false and the query runs with id 0. Testing ok
        // together with the account gives the same 404 for a bad id and an unknown form. The
        // lookup is needed because the path carries no account.
        bool ok = false;
        const qint64 formId = seg[1].toLongLong(&ok);
        const QString acc =
            m_store.scalar(QStringLiteral("SELECT acc_id FROM forms WHERE id = ?"), {formId})
                .value_or(QString())
                .toString();
        if (!ok || acc.isEmpty())
            return HttpResponse::json(404, Json{{"message", "Form not found"}});
        method = QStringLiteral("form/get");
        params = {{"accId", acc.toStdString()}, {"formId", formId}};
    } else if (m == "GET" && n == 2 && seg[0] == QLatin1String("edge_types")) {
        method = QStringLiteral("edge_type/get");
        // The segment is the account; the type name is fixed. With Wrap::List a result without a
        // "list" member still reaches the client as an array of one.
        params = {{"accId", seg[1].toStdString()}, {"name", "hierarchy"}};
        wrap = Wrap::List;
    } else if (m == "POST" && n == 3 && seg[0] == QLatin1String("actors") &&
               seg[1] == QLatin1String("link")) {
        method = QStringLiteral("edge/create");
        params = body;
        // Set after the body is copied, so the account in the path replaces any "accId" the body
        // carries.
        params["accId"] = seg[2].toStdString();
    } else if (m == "DELETE" && n == 3 && seg[0] == QLatin1String("actors") &&
               seg[1] == QLatin1String("link")) {
        // The path names only the edge, so its account comes from the stored row.
        const QString acc =
            m_store.scalar(QStringLiteral("SELECT acc_id FROM edges WHERE id = ?"), {seg[2]})
                .value_or(QString())
                .toString();
        if (acc.isEmpty())
            return HttpResponse::json(404, Json{{"message", "Edge not found"}});
        method = QStringLiteral("edge/delete");
        params = {{"accId", acc.toStdString()}, {"edgeId", seg[2].toStdString()}};
    } else if (m == "GET" && n == 3 && seg[0] == QLatin1String("graph") &&
               seg[1] == QLatin1String("linked_actors")) {
        method = QStringLiteral("graph/get");
        params = {{"accId", actorAcc(seg[2]).toStdString()}, {"actorId", seg[2].toStdString()}};
    } else if (n == 5 && seg[0] == QLatin1String("pages") && (m == "GET" || m == "POST")) {
        // Every query value is passed on as a string. For a repeated key the last one wins:
        // "a=1&a=2" gives {"a": "2"}.
        Json query = Json::object();
        for (const auto &item : request.query.queryItems(QUrl::FullyDecoded))
            query[item.first.toStdString()] = item.second.toStdString();
        params = {{"accId", seg[1].toStdString()},
                  {"ref", seg[2].toStdString()},
                  {"envTitle", seg[3].toStdString()},
                  {"page", seg[4].toStdString()},
                  {"query", query}};
        // The call's context travels as the base64 of its JSON text; one that
        // does not decode to an object is refused.
        const QByteArray contextHeader = request.header("vexmora-context");
        if (!contextHeader.isEmpty()) {
            // With this option a bad character makes the decoding fail instead of being skipped.
            // The result then tests false, and context stays null.
            const auto decoded = QByteArray::fromBase64Encoding(
                contextHeader, QByteArray::AbortOnBase64DecodingErrors);
            const Json context = decoded
                                     ? Json::parse(decoded.decoded.toStdString(), nullptr, false)
                                     : Json(nullptr);
            if (!decoded || !context.is_object())
                return HttpResponse::json(400, Json{{"message", "Malformed page context"}});
            params["context"] = context;
        }
        if (m == "POST") {
            // Body fields only fill names that are still free, so the account, ref, page and query
            // from the URL win. A "context" in the body counts only when the header gave none.
            for (auto it = body.begin(); it != body.end(); ++it) {
                if (!params.contains(it.key()))
                    params[it.key()] = it.value();
            }
        }
        method = m == "GET" ? QStringLiteral("page/get") : QStringLiteral("page/send");
        wrap = Wrap::Whole;
    } else if (m == "GET" && n == 4 && seg[0] == QLatin1String("pages")) {
        method = QStringLiteral("page/config/get");
        params = {{"accId", seg[1].toStdString()},
                  {"ref", seg[2].toStdString()},
                  {"envTitle", seg[3].toStdString()}};
    } else if (m == "GET" && n == 2 && seg[0] == QLatin1String("applications")) {
        method = QStringLiteral("application/get");
        params = {{"accId", actorAcc(seg[1]).toStdString()}, {"actorId", seg[1].toStdString()}};
    } else if (m == "POST" && n == 3 && seg[0] == QLatin1String("reactions") &&
               seg[1] == QLatin1String("comment")) {
        // The parent reaction supplies the account and the root actor, which the path does not
        // carry. The new comment then points back to it through "parentId".
        QSqlQuery r = m_store.exec(
            QStringLiteral("SELECT acc_id, root_actor_id FROM reactions WHERE id = ?"), {seg[2]});
        if (!r.next()) {
            // A meeting's transcript note names the meeting's actor: it
            // becomes a transcription line of that meeting.
            if (q("sipTranscription") != QLatin1String("true") || actorAcc(seg[2]).isEmpty())
                return HttpResponse::json(404, Json{{"message", "Reaction not found"}});
            // This branch never reaches callMethod, so access to the actor is tested here, before
            // anything is stored.
            if (!m_store.scalar(
                    QStringLiteral("SELECT 1 FROM access WHERE actor_id = ? AND user_id = ?"),
                    {seg[2], ctx.userId}))
                return HttpResponse::json(403, Json{{"message", "No access to the actor"}});
            // A missing description becomes "" and is refused, since a transcription line needs
            // text. The ordinary comment further down accepts an empty string.
            const Json text = body.value("description", Json(""));
            if (!text.is_string() || text.get<std::string>().empty())
                return HttpResponse::json(400, Json{{"message", "description must be a text"}});
            const qint64 now = nowSeconds();
            // The same fields as the lines RoomHub::control stores for captions, so both kinds
            // read alike in the table and in the push.
            const Json line{
                {"reactionId", newId().toStdString()},
                {"userId", ctx.userId},
                {"saId", 0},
                {"timestamp", now},
                {"text", text},
                {"userNick", userRecord(m_store, ctx.userId).value("nick", Json("User"))}};
            // The values are positional: actor id, time, JSON text. They must follow the column
            // order of the table.
            m_store.exec(QStringLiteral("INSERT INTO transcriptions VALUES (?, ?, ?)"),
                         {seg[2], now, DevStore::dump(line)});
            pushToUsers(actorUserIds(m_store, seg[2]),
                        Json{{"type", "sipTranscription"},
                             {"payload",
                              {{"model", {{"id", seg[2].toStdString()}}},
                               {"extra", {{"list", Json::array({line})}}}}}});
            return HttpResponse::json(200, Json{{"data", line}});
        }
        method = QStringLiteral("reaction/create");
        params = {{"accId", r.value(0).toString().toStdString()},
                  {"rootActorId", r.value(1).toString().toStdString()},
                  {"type", "comment"},
                  {"description", body.value("description", Json(""))},
                  {"parentId", seg[2].toStdString()},
                  {"data", {{"sipTranscription", q("sipTranscription") == QLatin1String("true")}}},
                  {"with", Json::array({"user"})}};
        // The default covers only a missing field. A number or an object in the body passes
        // through value() unchanged and is caught here.
        if (!params["description"].is_string())
            return HttpResponse::json(400, Json{{"message", "description must be a string"}});
    } else {
        return HttpResponse::json(404, Json{{"message", "Not found"}});
    }
    RpcError failure;
    Json result = callMethod(ctx, method, params, false, &failure);
    // An empty reason is the sign of success, so a failing call has to set one for its error to
    // reach the client.
    if (!failure.reason.isEmpty())
        return restError(failure);
    // Tested after the failure check, so a refused deletion still answers with its error body.
    if (method == QLatin1String("edge/delete")) {
        // The service answers a removed link with no content.
        HttpResponse gone;
        gone.status = 204;
        return gone;
    }
    if (wrap == Wrap::Whole)
        return HttpResponse::json(200, result);
    // A result {"list": [a, b]} is sent as {"data": [a, b]}; any other result x is sent as
    // {"data": [x]}.
    if (wrap == Wrap::List)
        return HttpResponse::json(200, Json{{"data", result.is_object() && result.contains("list")
                                                         ? result["list"]
                                                         : Json::array({result})}});
    // The result holds the form one level down; it is lifted out so that "data" is the form
    // itself.
    if (method == QLatin1String("form/get"))
        result = result["form"];
    return HttpResponse::json(200, Json{{"data", result}});
}

// Every check, membership included, comes before the file is written, so a refused upload leaves
// neither a file nor a row. The file is stored before its row.
HttpResponse DevServer::handleUpload(const HttpRequest &request)
{
    if (request.method != "POST")
        return HttpResponse::json(405, Json{{"message", "Use POST"}});
    const qint64 userId = userForAuthorization(request.header("authorization"));
    if (userId == 0)
        return HttpResponse::json(401, Json{{"message", "Not authorized"}});
    QString error;
    const QList<MultipartPart> parts =
        parseMultipart(request.header("content-type"), request.body, &error);
    if (!error.isEmpty())
        return HttpResponse::json(400, Json{{"message", error.toStdString()}});
    QString accId;
    const MultipartPart *file = nullptr;
    // A null file name marks a plain field, so a file part called "accId" is not taken for the
    // account. If a name is repeated the last part wins. The pointer refers into parts, which must
    // outlive it.
    for (const MultipartPart &p : parts) {
        if (p.name == QLatin1String("accId") && p.fileName.isNull())
            accId = QString::fromUtf8(p.data);
        else if (p.name == QLatin1String("file") && !p.fileName.isNull())
            file = &p;
    }
    if (accId.isEmpty() || !file)
        return HttpResponse::json(400,
                                  Json{{"message", "Need the field accId and the file part file"}});
    if (!m_store.scalar(QStringLiteral("SELECT 1 FROM members WHERE acc_id = ? AND user_id = ?"),
                        {accId, userId}))
        return HttpResponse::json(403, Json{{"message", "No access to workspace"}});
    // The stored name is ours; the client's name is only a title.
    QString title = QFileInfo(file->fileName).fileName().left(255);
    // Taking the file name drops any folders: "a/b.txt" gives "b.txt", while "dir/" gives nothing
    // and falls back to "file".
    if (title.isEmpty())
        title = QStringLiteral("file");
    // The text after the last dot, at most ten characters: "report.tar.gz" gives "gz". A suffix
    // with other characters than letters and digits is dropped, though the title keeps it.
    QString suffix = QFileInfo(title).suffix().left(10);
    static const QRegularExpression alnum(QStringLiteral("^[A-Za-z0-9]*$"));
    if (!alnum.match(suffix).hasMatch())
        suffix.clear();
    // The name has to pass safeFileName, or handleDownload would answer 400 for the stored file.
    const QString stored = newId() + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    QFile out(QDir(filesDir()).filePath(stored));
    // A short write counts as a failure as well, so no row is made for a truncated file.
    if (!out.open(QIODevice::WriteOnly) || out.write(file->data) != file->data.size())
        return HttpResponse::json(500, Json{{"message", "Cannot store the file"}});
    out.close();
    QString type = QString::fromLatin1(file->contentType);
    if (type.isEmpty())
        type = QStringLiteral("application/octet-stream");
    // The bucket 'files' decides which download path finds the row: handleDownload with sip false.
    m_store.exec(
        QStringLiteral("INSERT INTO attachments (acc_id, owner_id, title, type, size, bucket, "
                       "file_name, created_at) VALUES (?, ?, ?, ?, ?, 'files', ?, ?)"),
        {accId, userId, title, type, file->data.size(), stored, nowSeconds()});
    // Reads the id of the latest insert on this connection, so no other insert may come between
    // the two statements.
    const qint64 id =
        m_store.scalar(QStringLiteral("SELECT last_insert_rowid()")).value().toLongLong();
    return HttpResponse::json(200, attachmentById(m_store, id));
}

// Serves one attachment after checking the session, the name, the row and the membership in that
// order. The sip flag selects both the depth of the name in the path and the bucket searched.
HttpResponse DevServer::handleDownload(const HttpRequest &request, bool sip)
{
    if (request.method != "GET")
        return HttpResponse::json(405, Json{{"message", "Use GET"}});
    const qint64 userId = userForAuthorization(request.header("authorization"));
    if (userId == 0)
        return HttpResponse::json(401, Json{{"message", "Not authorized"}});
    // The leading slash makes section 0 empty. No end is given, so extra slashes stay in the name
    // and safeFileName refuses them.
    const QString name = request.path.section(QLatin1Char('/'), sip ? 5 : 4);
    if (!safeFileName(name))
        return HttpResponse::json(400, Json{{"message", "Bad file name"}});
    // The comparison in brackets yields 0 or 1 and is matched against sip, so a 'livekit' file is
    // found only with sip true and any other bucket only with sip false.
    QSqlQuery q = m_store.exec(
        QStringLiteral("SELECT type, acc_id FROM attachments WHERE file_name = ? AND (bucket = "
                       "'livekit') = ?"),
        {name, sip});
    if (!q.next())
        return HttpResponse::json(404, Json{{"message", "File not found"}});
    if (!m_store.scalar(QStringLiteral("SELECT 1 FROM members WHERE acc_id = ? AND user_id = ?"),
                        {q.value(1), userId}))
        return HttpResponse::json(403, Json{{"message", "No access to this file"}});
    const QFileInfo file(QDir(filesDir()).filePath(name));
    // A row may outlive its file on disk; that answers the same 404 as an unknown name.
    if (!file.isFile() || !file.isReadable())
        return HttpResponse::json(404, Json{{"message", "File not found"}});
    // Sent from disk as the client takes it, whole or the one range asked for.
    const qint64 size = file.size();
    HttpResponse r;
    r.contentType = q.value(0).toString().toLatin1();
    r.headers.append({QByteArray("Accept-Ranges"), QByteArray("bytes")});
    r.bodyFile = file.filePath();
    r.fileLength = size;
    if (request.hasHeader("range")) {
        const std::optional<std::pair<qint64, qint64>> range =
            byteRange(request.header("range"), size);
        // Whatever byteRange cannot use, malformed headers included, is answered with 416 and the
        // file's real size, not with the whole file.
        if (!range) {
            HttpResponse refused = HttpResponse::json(416, Json{{"message", "Bad range"}});
            refused.headers.append(
                {QByteArray("Content-Range"), "bytes */" + QByteArray::number(size)});
            return refused;
        }
        r.status = 206;
        r.fileOffset = range->first;
        // Both ends are inclusive, hence the one: "bytes=0-99" sends 100 bytes.
        r.fileLength = range->second - range->first + 1;
        const QByteArray first = QByteArray::number(range->first);
        const QByteArray last = QByteArray::number(range->second);
        r.headers.append({QByteArray("Content-Range"),
                          "bytes " + first + '-' + last + '/' + QByteArray::number(size)});
    }
    return r;
}

HttpResponse DevServer::handleAvatar(const HttpRequest &request)
{
    // "/api/1.0/avatars/{workspace}/{user}/{size}"; avatars are public like the
    // service's, so image loaders need no session.
    const QStringList seg = request.path.mid(17).split(QLatin1Char('/'));
    bool ok = false;
    // value(1) gives an empty string when segments are missing, so the conversion fails instead of
    // reading past the list. The size test below then protects seg[2]. The workspace segment is
    // not used.
    const qint64 userId = seg.value(1).toLongLong(&ok);
    if (seg.size() != 3 || !ok)
        return HttpResponse::json(404, Json{{"message", "Not found"}});
    // Only the start of the segment counts: "350x350" gives 350, and anything that does not begin
    // with "350" gives 52.
    const int size = seg[2].startsWith(QLatin1String("350")) ? 350 : 52;
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared first; the corners outside the circle
    // stay transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A stable colour per user: no process-seeded hash.
    painter.setBrush(QColor::fromHsv(int((userId * 47) % 360), 140, 210));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(image.rect());
    // The painter must let go of the image before it is saved.
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    HttpResponse r;
    r.contentType = "image/png";
    r.body = buffer.data();
    return r;
}

// Decodes the batch, then stores its text with the request path and the time. The events
// themselves are not parsed here.
HttpResponse DevServer::handleAnalytics(const HttpRequest &request)
{
    if (request.method != "POST")
        return HttpResponse::json(405, Json{{"message", "Use POST"}});
    // The capture client compresses its batches: the sink keeps what was meant.
    const DecodedBody decoded =
        decodeContent(request.header("content-encoding"), request.body, kAnalyticsBodyLimit);
    // Each outcome but ok returns, so the insert below sees only fully decoded bytes.
    switch (decoded.outcome) {
    case DecodedBody::Outcome::ok:
        break;
    case DecodedBody::Outcome::unsupported:
        return HttpResponse::json(415, Json{{"message", "Unsupported content encoding"}});
    case DecodedBody::Outcome::malformed:
        return HttpResponse::json(400, Json{{"message", "The body does not match its encoding"}});
    case DecodedBody::Outcome::tooLarge:
        return HttpResponse::json(413, Json{{"message", "Request body too large"}});
    }
    m_store.exec(QStringLiteral("INSERT INTO analytics (path, body, received_at) VALUES (?, ?, ?)"),
                 {request.path, QString::fromUtf8(decoded.bytes), nowSeconds()});
    return HttpResponse::json(200, Json{{"status", 1}});
}

} // namespace zeldev
