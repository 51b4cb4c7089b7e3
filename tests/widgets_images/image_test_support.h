#pragma once

// Pictures made on the spot for the image tests, as bytes and as "data:" addresses.

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QString>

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

inline QString dataAddress(const QByteArray &bytes, const char *type = "image/png")
{
    return QStringLiteral("data:") + QLatin1String(type) + QStringLiteral(";base64,") +
           QString::fromLatin1(bytes.toBase64());
}

inline QString pngAddress(int width, int height, QColor color = QColor(40, 120, 200))
{
    return dataAddress(pngBytes(width, height, color));
}

} // namespace zeltest
