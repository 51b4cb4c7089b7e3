#pragma once

class QWidget;

namespace zel::gallery {

// The overlay menu page: a list of rows under a quick-action host with one
// row's context menu open (emoji bar above, entries below).
QWidget *menusPage();

} // namespace zel::gallery
