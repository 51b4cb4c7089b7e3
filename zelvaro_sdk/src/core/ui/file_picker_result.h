#pragma once

#include <QString>

#include <optional>

namespace zel {

// The kind of a file, for choosing a preview: an image, a video frame or a glyph.
enum class FilePickerType { image, video, audio, pdf, text, undefined };

QString filePickerTypeName(FilePickerType type);

// The kind by the file name's extension (from the last dot of the base name,
// in lower case). A name never gives audio.
FilePickerType pathToType(const QString &path);
// The kind by a MIME type, first match: image/, video/, audio/, then exactly
// application/pdf, text/plain, text/html or text/csv.
FilePickerType mimeTypeToType(const QString &mimeType);

// One picked file: its path (none when nothing usable was picked), its size
// in bytes and its kind, taken from the path when the result is made.
struct FilePickerResult
{
    std::optional<QString> file;
    qint64 size = 0;
    FilePickerType type = FilePickerType::undefined;

    static FilePickerResult of(std::optional<QString> file, qint64 size);
    // The size as the shared file-size formatter writes it.
    QString humanSize() const;
    // The base name of the path; empty without a file.
    QString name() const;
    bool operator==(const FilePickerResult &) const = default;
};

} // namespace zel
