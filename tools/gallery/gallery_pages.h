#pragma once

#include "zel_theme.h"

#include <QImage>
#include <QStringList>

class QWidget;

namespace zel::gallery {

// The component pages of the gallery, by name: tokens, type_scale, shadows, kit,
// list_kit, letter_avatars, toasts, skeletons, floating_window, smart_list,
// workspace_sidebar, …, bottom_sheet, modal_popup, file_previews, screen_share.
QStringList pageNames();
// Builds a page's content (without theme); null for an unknown name.
QWidget *buildPage(const QString &name);
// Renders a page in a brightness, offscreen, into an image.
QImage renderPage(const QString &name, ZelBrightness brightness);

} // namespace zel::gallery
