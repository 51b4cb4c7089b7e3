/*
 * Undoes a request body's Content-Encoding. decodeContent picks the case by the trimmed,
 * lower-cased header value: the body is passed through, inflated by gunzip, or reported as
 * unsupported. gunzip inflates in chunks through a fixed buffer and checks the size limit before
 * it keeps each one. The caller reads `outcome` first, as `bytes` is filled only when that is ok.
 */
#include "content_encoding.h"

#include <zlib.h>

namespace zeldev {

namespace {
// An empty body is malformed, because inflate can make no progress on it.
DecodedBody gunzip(const QByteArray &body, qint64 maxBytes)
{
    DecodedBody result;
    z_stream stream{};
    // 15 window bits, +16: a gzip wrapper only.
    if (inflateInit2(&stream, 15 + 16) != Z_OK) {
        result.outcome = DecodedBody::Outcome::malformed;
        return result;
    }
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.constData()));
    stream.avail_in = uInt(body.size());
    char chunk[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        rc = inflate(&stream, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        const qsizetype produced = qsizetype(sizeof chunk - stream.avail_out);
        // Checked before appending, so the result never exceeds the limit, while a body of exactly
        // maxBytes passes. With a limit of 20000, a first chunk of 16384 is kept and a second full
        // one is refused.
        if (result.bytes.size() + produced > maxBytes) {
            rc = Z_MEM_ERROR;
            result.outcome = DecodedBody::Outcome::tooLarge;
            break;
        }
        result.bytes.append(chunk, produced);
        // Input used up without the end of the stream: the body was cut.
        if (rc == Z_OK && stream.avail_in == 0 && stream.avail_out != 0)
            rc = Z_BUF_ERROR;
    }
    // Bytes after the end of the gzip member are not part of a valid body.
    const bool trailing = rc == Z_STREAM_END && stream.avail_in != 0;
    inflateEnd(&stream);
    // Only an outcome that is still ok can turn into malformed, so tooLarge is kept.
    if (result.outcome == DecodedBody::Outcome::ok && (rc != Z_STREAM_END || trailing))
        result.outcome = DecodedBody::Outcome::malformed;
    // Drops what was inflated before the failure, so no caller can use half a body.
    if (result.outcome != DecodedBody::Outcome::ok)
        result.bytes.clear();
    return result;
}
} // namespace

DecodedBody decodeContent(const QByteArray &contentEncoding, const QByteArray &body,
                          qint64 maxBytes)
{
    const QByteArray encoding = contentEncoding.trimmed().toLower();
    if (encoding.isEmpty() || encoding == "identity") {
        DecodedBody result;
        result.bytes = body;
        return result;
    }
    if (encoding == "gzip" || encoding == "x-gzip")
        return gunzip(body, maxBytes);
    DecodedBody result;
    result.outcome = DecodedBody::Outcome::unsupported;
    return result;
}

} // namespace zeldev
