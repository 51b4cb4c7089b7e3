#pragma once

namespace zel_app {

// Points the core's small hooks at the design kit's views (toasts, the actor menu),
// and ends the image loads of a session when it signs out.
void bindKitServices();

} // namespace zel_app
