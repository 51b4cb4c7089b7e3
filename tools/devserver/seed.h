#pragma once

#include <QString>

namespace zeldev {

class DevStore;

// The demo organisation: users with avatars, two workspaces with groups, the
// system forms, a few hundred events and chats spread over the last year,
// messages with markup and attachments, links, notifications and a script.
// Deterministic apart from times, which are relative to now.
void seedDemo(DevStore &store, const QString &filesDir);

} // namespace zeldev
