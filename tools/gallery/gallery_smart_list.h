#pragma once

class QWidget;

namespace zel::gallery {

// The smart list page: 300 items over 10 days, scrolled so that a day label is
// pinned over its rows, with the scroll-back button shown.
QWidget *smartListPage();

} // namespace zel::gallery
