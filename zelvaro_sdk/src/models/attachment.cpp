/*
 * Builds attachments from JSON, from a local file about to be sent, or from a ready image address,
 * and derives what a view shows for them. The address is worked out on the first call of url() and
 * kept, unless a factory has already set it. The icon is chosen from the MIME type alone, never
 * from the file name.
 */
#include "models/attachment.h"

#include "models/model_hooks.h"
#include "utils/clock.h"

#include <stdexcept>

namespace zel {

namespace {
qint64 nowSeconds()
{
    return Clock::system().now().toSecsSinceEpoch();
}
} // namespace

Attachment Attachment::fromJson(const Json &json)
{
    static constexpr const char *model = "Attachment";
    Attachment a;
    a.id = jr::strictInt(json, "id", -1, model);
    a.title = jr::strictText(json, "title", {}, model);
    a.type = jr::strictText(json, "type", {}, model);
    a.size = jr::strictInt(json, "size", -1, model);
    a.bucket = jr::strictText(json, "bucket", {}, model);
    a.fileName = jr::strictText(json, "fileName", {}, model);
    // Looked up separately because the fallback is the current time, not a constant. JSON without
    // createdAt therefore gets a new time on each read.
    const Json *created = jr::find(json, "createdAt");
    a.createdAt =
        jr::isMissing(created) ? nowSeconds() : jr::strictInt(json, "createdAt", 0, model);
    return a;
}

Attachment Attachment::sending(const QString &localPath)
{
    Attachment a;
    a.createdAt = nowSeconds();
    a.path = localPath;
    return a;
}

Attachment Attachment::imageByUrl(const QString &address)
{
    Attachment a;
    a.title = QStringLiteral("Image");
    a.type = QStringLiteral("image/png");
    a.createdAt = nowSeconds();
    // Fills the cache of url() in advance, so fileName and bucket are never consulted. The type is
    // image/png whatever the address serves, which gives the image icon.
    a.m_url = address;
    return a;
}

QString Attachment::url() const
{
    // Once set, the address no longer follows changes to fileName or bucket. The empty result of a
    // refused name is kept as well, so that name is not tried again; any other exception leaves
    // the cache unset and reaches the caller.
    if (!m_url) {
        try {
            m_url = ModelHooks::fileUrl(fileName, bucket);
        } catch (const std::invalid_argument &) {
            // A name such as "" or ".." addresses no file of the bucket.
            m_url = QString();
        }
    }
    return *m_url;
}

FileGlyph Attachment::iconData() const
{
    // The three prefix tests accept any subtype, such as image/svg+xml. Comparison is
    // case-sensitive, so "Image/PNG" falls through to the generic icon.
    if (type.startsWith(QLatin1String("image/")))
        return FileGlyph::image;
    if (type.startsWith(QLatin1String("video/")))
        return FileGlyph::videoCamera;
    if (type.startsWith(QLatin1String("audio/")))
        return FileGlyph::audioTrack;
    // From here on the whole type must match: "text/plain; charset=utf-8" does not count as
    // text/plain and ends as a generic file.
    if (type == QLatin1String("application/pdf"))
        return FileGlyph::pdfDocument;
    if (type == QLatin1String("application/zip") || type == QLatin1String("application/x-tar") ||
        type == QLatin1String("application/x-rar-compressed"))
        return FileGlyph::archive;
    if (type == QLatin1String("text/plain"))
        return FileGlyph::textDocument;
    if (type == QLatin1String("text/html"))
        return FileGlyph::globe;
    if (type == QLatin1String("application/msword") ||
        type == QLatin1String(
                    "application/vnd.openxmlformats-officedocument.wordprocessingml.document"))
        return FileGlyph::textDocument;
    if (type == QLatin1String("application/vnd.ms-excel") ||
        type == QLatin1String("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"))
        return FileGlyph::table;
    // Also the result for an empty type.
    return FileGlyph::genericFile;
}

} // namespace zel
