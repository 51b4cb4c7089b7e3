#pragma once

class QWidget;

namespace zel::gallery {

// The search screen twice, side by side: results of all three kinds for a
// query, and the recent searches of an empty query.
QWidget *searchPage();

} // namespace zel::gallery
