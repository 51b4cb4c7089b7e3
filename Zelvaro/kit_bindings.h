#pragma once

namespace zel_app {

// Points the core's small hooks at the design kit's views (toasts).
void bindKitServices();

} // namespace zel_app
