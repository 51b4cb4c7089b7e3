/*
 * Gets paths from the file selection plug-in over a method channel, measures them and turns them
 * into results. The storage and gallery methods share the same steps: pick, then measureFiles,
 * then one result per path. The gallery ones first ask for the photo permission and go no further
 * when it is refused. They also drop the path of a file measured below one byte, which the storage
 * ones keep. The picker object must outlive the tasks it starts, since they use its members after
 * being suspended.
 */
#include "core/ui/file_picker_service.h"

#include "core/channel_call.h"
#include "core/ui/permission_service.h"
#include "zel_l10n.h"
#include "zel_localization_scope.h"

#include "app_localizations.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace zel {

// The sizes come back in the order of the paths, so callers can pair them by index. The list is
// taken by value and copied again into the lambda, so the worker never depends on the caller's
// list. Anything that is not a regular file, a directory included, counts as 0.
QCoro::Task<QList<qint64>> measureFiles(QStringList paths)
{
    QFuture<QList<qint64>> sizes = QtConcurrent::run([paths] {
        QList<qint64> out;
        for (const QString &path : paths) {
            const QFileInfo info(path);
            out << (info.isFile() ? info.size() : 0);
        }
        return out;
    });
    co_return co_await sizes;
}

FilePickerService FilePickerService::of(QWidget *context)
{
    return FilePickerService(context);
}

const QStringList &FilePickerService::galleryExtensions()
{
    static const QStringList exts = {"jpg", "jpeg", "png",  "bmp",  "webp", "gif",
                                     "tif", "tiff", "apng", "mov",  "wmv",  "mkv",
                                     "mp4", "webm", "avi",  "mpeg", "mpg"};
    return exts;
}

// Sends one "openFile" call with the flag for multiple choice and the list of type groups. That
// list is always sent, but stays empty unless the gallery is asked for. The extensions go out
// without a leading dot.
QCoro::Task<QStringList> FilePickerService::pick(bool multiple, bool gallery)
{
    engine::ValueMap args;
    args.emplace_back(engine::Value("multiple"), engine::Value(multiple));
    engine::ValueList groups;
    if (gallery) {
        engine::ValueList exts;
        for (const QString &e : galleryExtensions())
            exts.emplace_back(e);
        engine::ValueMap group;
        group.emplace_back(engine::Value("label"), engine::Value("images and videos"));
        group.emplace_back(engine::Value("extensions"), engine::Value(std::move(exts)));
        groups.emplace_back(std::move(group));
    }
    args.emplace_back(engine::Value("acceptedTypeGroups"), engine::Value(std::move(groups)));
    const engine::Value answer = co_await invokeChannelMethod(
        QString::fromLatin1(kChannel), QStringLiteral("openFile"), engine::Value(std::move(args)));
    QStringList paths;
    // An answer that is not a list leaves the paths empty, which the callers treat like a
    // cancelled dialog. Entries that give no string are skipped, so an index counts usable paths
    // only.
    if (const auto *list = answer.get<engine::ValueList>()) {
        for (const auto &v : *list) {
            const QString path = v.toQString();
            if (!path.isEmpty())
                paths << path;
        }
    }
    co_return paths;
}

QCoro::Task<bool> FilePickerService::photosAllowed(QString explanation)
{
    const PermissionStatus status = co_await PermissionService::photos();
    if (status == PermissionStatus::granted)
        co_return true;
    // The view may have gone while the permission was being awaited, so the guarded pointer is
    // tested here and not earlier. Even after the dialog was shown the answer is still no; the
    // user has to start the pick again.
    if (status == PermissionStatus::permanentlyDenied && m_context)
        co_await PermissionService::showPermissionDialog(m_context, explanation);
    co_return false;
}

QCoro::Task<FilePickerResult> FilePickerService::storageFile()
{
    const QStringList paths = co_await pick(false, false);
    if (paths.isEmpty())
        co_return FilePickerResult::of(std::nullopt, 0);
    const QStringList one{paths.first()};
    const QList<qint64> sizes = co_await measureFiles(one);
    // value(0) gives 0 if the list were empty, where at(0) would assert. An empty file is still
    // returned with its path.
    co_return FilePickerResult::of(paths.first(), sizes.value(0));
}

QCoro::Task<QList<FilePickerResult>> FilePickerService::storageFiles()
{
    const QStringList paths = co_await pick(true, false);
    const QList<qint64> sizes = co_await measureFiles(paths);
    QList<FilePickerResult> out;
    for (int i = 0; i < paths.size(); ++i)
        out << FilePickerResult::of(paths.at(i), sizes.value(i));
    co_return out;
}

QCoro::Task<FilePickerResult> FilePickerService::galleryMedia()
{
    // The text is taken out of the localizations before the first suspension and passed on by
    // value, so the reference is not used afterwards.
    const AppLocalizations &t = m_context ? ZelL10nContext::l10n(m_context) : ZelL10n::current();
    if (!co_await photosAllowed(t.shellCameraPermission()))
        co_return FilePickerResult::of(std::nullopt, 0);
    const QStringList paths = co_await pick(false, true);
    if (paths.isEmpty())
        co_return FilePickerResult::of(std::nullopt, 0);
    const QStringList one{paths.first()};
    const QList<qint64> sizes = co_await measureFiles(one);
    const qint64 size = sizes.value(0);
    // An empty file is no usable pick; the caller sees the measured size.
    if (size < 1)
        co_return FilePickerResult::of(std::nullopt, size);
    co_return FilePickerResult::of(paths.first(), size);
}

QCoro::Task<QList<FilePickerResult>> FilePickerService::galleryMedias()
{
    const AppLocalizations &t = m_context ? ZelL10nContext::l10n(m_context) : ZelL10n::current();
    if (!co_await photosAllowed(t.shellPhotosPermission()))
        co_return QList<FilePickerResult>{};
    const QStringList paths = co_await pick(true, true);
    const QList<qint64> sizes = co_await measureFiles(paths);
    QList<FilePickerResult> out;
    for (int i = 0; i < paths.size(); ++i) {
        const qint64 size = sizes.value(i);
        // An unusable file keeps its place as an entry without a path, so the list is as long as
        // the pick: sizes 5 and 0 give one entry with a path and one with none, size 0 and kind
        // undefined.
        out << FilePickerResult::of(size < 1 ? std::nullopt : std::optional(paths.at(i)), size);
    }
    co_return out;
}

} // namespace zel
