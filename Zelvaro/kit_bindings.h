#pragma once

namespace zel_app {

// Points the core's small hooks at the design kit's views (toasts, the actor menu).
void bindKitServices();

} // namespace zel_app
