#pragma once

class QWidget;

namespace zel::gallery {

// The notification centre under "All workspaces": two workspaces grouped by
// day, read and unread rows; beside it the notification settings with a
// muted kind.
QWidget *notificationsPage();

} // namespace zel::gallery
