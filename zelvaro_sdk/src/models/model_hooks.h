#pragma once

#include <QString>

#include <functional>

namespace zel {

// What the records need from the floors above them, passed in by those floors
// instead of reached for: the configuration installs the download address of
// a stored file, analytics the report of an identifier of an unexpected JSON
// type, the core the one-line preview of the message markup. Until one is
// installed, a file has no address, nothing is reported and a preview is the
// text as it is.
class ModelHooks
{
public:
    // The download address of a stored file of a bucket; throws
    // std::invalid_argument for a name that addresses no file.
    using FileUrl = std::function<QString(const QString &fileName, const QString &bucket)>;
    // A record's field met an identifier of another JSON type (reported once per
    // model, field and type by the record).
    using TypeMismatch =
        std::function<void(const QString &model, const QString &field, const QString &type)>;

    // The one-line plain-text preview of a text in the message markup.
    using MarkupPreview = std::function<QString(const QString &text)>;

    static void setFileUrl(FileUrl fileUrl);
    static QString fileUrl(const QString &fileName, const QString &bucket);

    static void setTypeMismatchReporter(TypeMismatch report);
    static void reportTypeMismatch(const QString &model, const QString &field, const QString &type);

    static void setMarkupPreview(MarkupPreview preview);
    static QString markupPreview(const QString &text);
};

} // namespace zel
