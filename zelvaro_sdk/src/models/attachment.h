#pragma once

#include "models/json_read.h"
#include "models/smart_list_item.h"

#include <QString>

#include <optional>

namespace zel {

// The glyph a file row shows for the file's kind.
enum class FileGlyph {
    image,
    videoCamera,
    audioTrack,
    pdfDocument,
    archive,
    textDocument,
    globe,
    table,
    genericFile
};

// An uploaded file (or one being uploaded) and its download address.
class Attachment : public SmartListItem
{
public:
    qint64 id = -1;
    QString title;
    QString type; // MIME type
    qint64 size = -1;
    QString bucket;
    QString fileName;
    qint64 createdAt = 0; // seconds since the Unix epoch
    QString path;         // local file of an upload in progress

    // Throws ModelTypeError when a key has the wrong JSON type.
    static Attachment fromJson(const Json &json);
    static Attachment sending(const QString &localPath);
    static Attachment imageByUrl(const QString &address);

    // The download address, built on first use and kept: later changes of the
    // current site do not move it. Empty when the stored name cannot form a path.
    QString url() const;
    FileGlyph iconData() const;
    QString getID() const override { return QString::number(id); }
    int compareTo(const Attachment &other) const { return newestFirst(createdAt, other.createdAt); }

private:
    mutable std::optional<QString> m_url;
};

} // namespace zel
