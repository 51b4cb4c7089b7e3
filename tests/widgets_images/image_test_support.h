#pragma once

// Pictures made on the spot for the image tests, as bytes and as "data:"
// addresses, and a load through the shared image cache that waits for its end.

#include "zel_image_cache.h"

#include <QBuffer>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>

#include <optional>

namespace zeltest {

inline QByteArray pngBytes(int width, int height, QColor color = QColor(40, 120, 200))
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// A picture of one colour in any format Qt writes ("JPEG", "BMP"); a mono
// picture for "BMP1", one bit per pixel.
inline QByteArray imageBytes(int width, int height, const char *format,
                             QColor color = QColor(40, 120, 200))
{
    const bool mono = qstrcmp(format, "BMP1") == 0;
    QImage image(width, height, mono ? QImage::Format_Mono : QImage::Format_RGB32);
    if (mono)
        image.fill(1);
    else
        image.fill(color);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, mono ? "BMP" : format);
    return buffer.data();
}

inline QString dataAddress(const QByteArray &bytes, const char *type = "image/png")
{
    return QStringLiteral("data:") + QLatin1String(type) + QStringLiteral(";base64,") +
           QString::fromLatin1(bytes.toBase64());
}

inline QString pngAddress(int width, int height, QColor color = QColor(40, 120, 200))
{
    return dataAddress(pngBytes(width, height, color));
}

// Loads through the shared cache and waits for the outcome.
inline zel::ZelImageLoad loadNow(const QString &address, std::optional<int> width = std::nullopt)
{
    return QCoro::waitFor(zel::ZelImageCache::instance().load(address, width));
}

} // namespace zeltest
