#pragma once

#include "core/ui/file_picker_result.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace zel {

// Lets the user choose files to attach: from storage, or photos and videos
// from the gallery (after the photo-library permission). It asks the file
// selection plug-in for the dialog and measures what was picked on a worker.
// Cancelling is not a failure: an empty result or an empty list.
class FilePickerService
{
public:
    static constexpr const char *kChannel = "zelvaro/file_selector";

    // A picker bound to the calling view; explanations of a refused
    // permission show only while the view is there.
    static FilePickerService of(QWidget *context);

    QCoro::Task<FilePickerResult> storageFile();
    QCoro::Task<QList<FilePickerResult>> storageFiles();
    QCoro::Task<FilePickerResult> galleryMedia();
    QCoro::Task<QList<FilePickerResult>> galleryMedias();

    // The extensions of the gallery's single filter group.
    static const QStringList &galleryExtensions();

private:
    explicit FilePickerService(QWidget *context)
        : m_context(context)
    {}
    QCoro::Task<QStringList> pick(bool multiple, bool gallery);
    QCoro::Task<bool> photosAllowed(QString explanation);
    QPointer<QWidget> m_context;
};

// The sizes of files in bytes, read on a worker (0 for a missing file).
QCoro::Task<QList<qint64>> measureFiles(QStringList paths);

} // namespace zel
