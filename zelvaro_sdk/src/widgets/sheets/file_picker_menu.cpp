/*
 * Shows a two-entry bottom menu and runs the pick that belongs to the chosen entry. The single and
 * multiple variants share the menu and differ in the coroutine they hand to it, which awaits the
 * picker service and then calls back. Everything runs detached, so the callback comes after the
 * public functions have returned.
 */
#include "file_picker_menu.h"

#include "bottom_action_sheet.h"
#include "core/ui/file_picker_service.h"
#include "utils/detached.h"
#include "zel_icon_assets.h"
#include "zel_l10n.h"
#include "zel_localization_scope.h"

#include "app_localizations.h"

#include <QPointer>

namespace zel {

namespace {
using Callback = std::function<void(QList<FilePickerResult>)>;

// The parameters are taken by value so that they live in the coroutine's frame while the picker is
// open. The callback runs even if the context widget has gone meanwhile, so it must not count on
// that widget.
QCoro::Task<> pickInto(QPointer<QWidget> context, bool gallery, Callback callback)
{
    FilePickerService picker = FilePickerService::of(context);
    // Two plain statements, not one conditional expression: g++ 12 destroys
    // the awaited result of a `c ? co_await a : co_await b` twice.
    QList<FilePickerResult> results;
    if (gallery)
        results = co_await picker.galleryMedias();
    else
        results = co_await picker.storageFiles();
    if (callback)
        callback(std::move(results));
}

QCoro::Task<> pickOneInto(QPointer<QWidget> context, bool gallery,
                          std::function<void(FilePickerResult)> callback)
{
    FilePickerService picker = FilePickerService::of(context);
    FilePickerResult result;
    if (gallery)
        result = co_await picker.galleryMedia();
    else
        result = co_await picker.storageFile();
    // Calling an empty std::function would throw, so a missing callback just discards the result.
    if (callback)
        callback(std::move(result));
}
// The two entries, Gallery and File; the chosen one runs its pick.
void showGalleryOrFileMenu(QWidget *contextWidget,
                           std::function<QCoro::Task<>(QPointer<QWidget>, bool gallery)> pick)
{
    // The entry may be chosen long after this function returned, so the actions hold a QPointer,
    // which turns null if the widget is destroyed, and their own copy of pick.
    QPointer<QWidget> context(contextWidget);
    const AppLocalizations &t =
        contextWidget ? ZelL10nContext::l10n(contextWidget) : ZelL10n::current();
    MenuItem gallery;
    gallery.title = t.filePickerGallery();
    gallery.svgIcon = zelIconPath("files__file_image.svg");
    gallery.action = [context, pick] {
        detached(pick(context, true), QStringLiteral("file_picker_gallery"));
    };
    MenuItem file;
    file.title = t.filePickerFile();
    file.svgIcon = zelIconPath("files__file.svg");
    file.action = [context, pick] {
        detached(pick(context, false), QStringLiteral("file_picker_file"));
    };
    detached(showBottomMenu(contextWidget, {gallery, file}), QStringLiteral("file_picker_menu"));
}
} // namespace

void showFilePickerMenu(QWidget *contextWidget, std::function<void(FilePickerResult)> callback)
{
    // The lambda is not a coroutine itself; it passes copies on to one. If it awaited, its
    // captures would have to outlive the wait along with the lambda.
    showGalleryOrFileMenu(contextWidget, [callback](QPointer<QWidget> context, bool gallery) {
        return pickOneInto(context, gallery, callback);
    });
}

void showFilePickerMenuMulti(QWidget *contextWidget, Callback callback)
{
    showGalleryOrFileMenu(contextWidget, [callback](QPointer<QWidget> context, bool gallery) {
        return pickInto(context, gallery, callback);
    });
}

} // namespace zel
