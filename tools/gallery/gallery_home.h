#pragma once

class QWidget;

namespace zel::gallery {

// The home screen's events list with demo data, the header and the tab bar.
QWidget *homePage();

} // namespace zel::gallery
