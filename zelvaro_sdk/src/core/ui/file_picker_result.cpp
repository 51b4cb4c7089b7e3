/*
 * Sorts files into coarse kinds and builds the record of one picked file. There are two separate
 * ways to a kind, one from a path and one from a MIME type, and both fall back to undefined when
 * nothing matches. A result uses the path way, once, when it is made. Its size is taken as given,
 * so nothing here opens the file.
 */
#include "core/ui/file_picker_result.h"

#include "utils/string_extensions.h"

#include <QFileInfo>

namespace zel {

QString filePickerTypeName(FilePickerType type)
{
    switch (type) {
    case FilePickerType::image:
        return QStringLiteral("image");
    case FilePickerType::video:
        return QStringLiteral("video");
    case FilePickerType::audio:
        return QStringLiteral("audio");
    case FilePickerType::pdf:
        return QStringLiteral("pdf");
    case FilePickerType::text:
        return QStringLiteral("text");
    case FilePickerType::undefined:
        break;
    }
    return QStringLiteral("undefined");
}

FilePickerType pathToType(const QString &path)
{
    // Cutting the directories off first keeps their dots out of the search: "/a.b/readme" has no
    // extension and is undefined.
    const QString base = QFileInfo(path).fileName();
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return FilePickerType::undefined;
    // The extension keeps its dot, which is why the lists below carry one: "Photo.JPG" becomes
    // ".jpg", and "a.tar.gz" gives only ".gz", which is undefined.
    const QString ext = base.mid(dot).toLower();
    static const QStringList images = {".heic", ".jpg", ".jpeg", ".png",
                                       ".gif",  ".bmp", ".tiff", ".webp"};
    static const QStringList videos = {".mp4", ".avi", ".mov", ".mkv"};
    static const QStringList texts = {".txt", ".csv", ".html"};
    if (images.contains(ext))
        return FilePickerType::image;
    if (videos.contains(ext))
        return FilePickerType::video;
    if (ext == QLatin1String(".pdf"))
        return FilePickerType::pdf;
    if (texts.contains(ext))
        return FilePickerType::text;
    return FilePickerType::undefined;
}

FilePickerType mimeTypeToType(const QString &mimeType)
{
    if (mimeType.startsWith(QLatin1String("image/")))
        return FilePickerType::image;
    if (mimeType.startsWith(QLatin1String("video/")))
        return FilePickerType::video;
    if (mimeType.startsWith(QLatin1String("audio/")))
        return FilePickerType::audio;
    if (mimeType == QLatin1String("application/pdf"))
        return FilePickerType::pdf;
    // These are whole-string matches, so a type with parameters such as "text/plain;
    // charset=utf-8" ends as undefined.
    if (mimeType == QLatin1String("text/plain") || mimeType == QLatin1String("text/html") ||
        mimeType == QLatin1String("text/csv"))
        return FilePickerType::text;
    return FilePickerType::undefined;
}

FilePickerResult FilePickerResult::of(std::optional<QString> file, qint64 size)
{
    FilePickerResult r;
    // The kind must be read before the next line moves the path out of the parameter.
    r.type = file ? pathToType(*file) : FilePickerType::undefined;
    r.file = std::move(file);
    r.size = size;
    return r;
}

QString FilePickerResult::humanSize() const
{
    return fileSize(size);
}

QString FilePickerResult::name() const
{
    return file ? QFileInfo(*file).fileName() : QString();
}

} // namespace zel
