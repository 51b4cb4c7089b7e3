#pragma once

#include "core/ui/file_picker_result.h"

#include <QList>

#include <functional>

class QWidget;

namespace zel {

// Offers "Gallery" (several photos or videos) and "File" (several files from
// storage) in the bottom action sheet and hands the picked list to the
// callback, empty when the user cancelled. Returns at once.
void showFilePickerMenuMulti(QWidget *context,
                             std::function<void(QList<FilePickerResult>)> callback);

// The same menu for one photo or video ("Gallery") or one file ("File"); a
// cancelled pick still calls back, with the empty result.
void showFilePickerMenu(QWidget *context, std::function<void(FilePickerResult)> callback);

} // namespace zel
