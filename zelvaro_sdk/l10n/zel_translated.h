#pragma once

#include <functional>

class QWidget;

namespace zel {

class AppLocalizations;

namespace ZelL10nContext {
// Keeps texts of a widget in the language in force: `apply` sets them now
// and again whenever a language change reaches the widget. For views that
// set catalogue texts once, where they are built.
void translated(QWidget *widget, std::function<void(const AppLocalizations &)> apply);
} // namespace ZelL10nContext

} // namespace zel
