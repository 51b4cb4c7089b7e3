#pragma once

class QString;

namespace zeldev {

class DevStore;

// Demo files of every kind the viewers know (and some they do not) on the
// kickoff event, and an archive event of Bruno's with more than a hundred
// files that Alice may only read. Deterministic apart from times, which are
// relative to now.
void seedDemoAttachments(DevStore &store, const QString &filesDir);

// The upper bound of the text viewer plus a little: the size of the oversized log.
inline constexpr long long kDemoOversizedTextBytes = 16LL * 1024 * 1024 + 4096;

} // namespace zeldev
