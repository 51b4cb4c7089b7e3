#pragma once

#include <QString>

namespace zeldev {

class DevStore;

// The demo organisation: users with avatars, two workspaces with groups, the
// system forms, a few hundred events and chats spread over the last year,
// messages with markup and attachments, links, notifications and a script.
// Deterministic apart from times, which are relative to now.
void seedDemo(DevStore &store, const QString &filesDir);

// The smart pages of the demo (seed_pages.cpp): the survey's pages and
// answers, a script shared with nobody, and events carrying smart forms.
void seedSmartPages(DevStore &store, qint64 now);

} // namespace zeldev
