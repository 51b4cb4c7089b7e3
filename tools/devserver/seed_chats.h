#pragma once

class QString;

namespace zeldev {

class DevStore;

// Demo chats for the message views in the demo workspace: one where Alice has
// 45 unread messages, one long thread of 500 entries of every kind ending
// in one of each thing the message views draw, and a frozen one. Deterministic apart from times,
// which are relative to now.
void seedDemoChats(DevStore &store, const QString &filesDir);

} // namespace zeldev
