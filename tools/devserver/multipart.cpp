/*
 * Cuts a form-data body into parts by byte search alone. The boundary comes from the Content-Type
 * header, then a position moves from delimiter to delimiter, and the headers and data of each part
 * are taken from between two of them. The loop succeeds only at the closing delimiter; leaving it
 * any other way sets *error and returns an empty list, so a caller never sees half a body.
 */
#include "multipart.h"

namespace zeldev {

namespace {
QString dispositionValue(const QByteArray &header, const QByteArray &key)
{
    // key="value" inside a Content-Disposition header
    const QByteArray needle = key + "=\"";
    qsizetype at = 0;
    while ((at = header.indexOf(needle, at)) >= 0) {
        // The character before the match tells name=" from the tail of filename=": in
        // `filename="a"; name="b"` the first hit follows an "e" and is passed over.
        if (at == 0 || header[at - 1] == ' ' || header[at - 1] == ';') {
            const qsizetype start = at + needle.size();
            const qsizetype end = header.indexOf('"', start);
            if (end < 0)
                return {};
            return QString::fromUtf8(header.mid(start, end - start));
        }
        at += needle.size();
    }
    return {};
}
} // namespace

QList<MultipartPart> parseMultipart(const QByteArray &contentType, const QByteArray &body,
                                    QString *error)
{
    QList<MultipartPart> parts;
    const qsizetype b = contentType.indexOf("boundary=");
    if (!contentType.toLower().startsWith("multipart/form-data") || b < 0) {
        *error = QStringLiteral("Expected multipart/form-data with a boundary");
        return parts;
    }
    QByteArray boundary = contentType.mid(b + 9).split(';').value(0).trimmed();
    // The size check keeps a lone quote, which both starts and ends the value, from counting as a
    // pair.
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() > 1)
        boundary = boundary.mid(1, boundary.size() - 2);
    if (boundary.isEmpty() || boundary.size() > 200) {
        *error = QStringLiteral("Bad boundary");
        return parts;
    }
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0) {
        *error = QStringLiteral("No parts");
        return parts;
    }
    for (;;) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            return parts;
        if (body.mid(pos, 2) != "\r\n")
            break;
        pos += 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", pos);
        if (headEnd < 0)
            break;
        MultipartPart part;
        for (const QByteArray &line : body.mid(pos, headEnd - pos).split('\n')) {
            const QByteArray l = line.trimmed();
            const QByteArray lower = l.toLower();
            if (lower.startsWith("content-disposition:")) {
                part.name = dispositionValue(l, "name");
                const QString file = dispositionValue(l, "filename");
                // A part that has a filename, even an empty one, must get a non-null fileName,
                // because null marks a plain field.
                if (l.contains("filename=\""))
                    part.fileName = file.isNull() ? QStringLiteral("") : file;
            } else if (lower.startsWith("content-type:")) {
                part.contentType = l.mid(13).trimmed();
            }
        }
        const qsizetype next = body.indexOf(QByteArray("\r\n" + delimiter), headEnd + 4);
        if (next < 0)
            break;
        // With headEnd at 60 and next at 69, the data starts at 64 and is 5 bytes long.
        part.data = body.mid(headEnd + 4, next - headEnd - 4);
        parts.append(part);
        // Steps over the CRLF only, so that pos is on the delimiter the loop skips first.
        pos = next + 2;
    }
    *error = QStringLiteral("Malformed multipart body");
    return {};
}

} // namespace zeldev
