#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace zel {

class AppLocalizations;

// How a what's-new page is illustrated.
enum class WhatsNewArt { icon, theme, inbox, swipe, callDevices, wideScreens };

// One page of a release note: catalogue texts, an icon and an illustration.
struct WhatsNewPage
{
    using Text = QString (AppLocalizations::*)() const;
    Text title;
    Text body;
    QString icon;
    WhatsNewArt art = WhatsNewArt::icon;
};

struct ReleaseNote
{
    QString version;
    QList<WhatsNewPage> pages;
};

// The notes compiled into the client.
const QList<ReleaseNote> &releaseNotes();

// The highest note not above the current version (any note when the version
// is unknown or does not parse).
std::optional<ReleaseNote> newestNote(const std::optional<QString> &currentVersion,
                                      const QList<ReleaseNote> &notes = releaseNotes());

enum class WhatsNewReason { noVersion, noNote, alreadySeen, updateGate, callActive, show };
QString whatsNewReasonName(WhatsNewReason reason);

struct WhatsNewDecision
{
    WhatsNewReason reason = WhatsNewReason::noNote;
    // Only with show.
    std::optional<ReleaseNote> note;
    QString toString() const;
};

WhatsNewDecision decideWhatsNew(bool callActive, const std::optional<QString> &lastSeenVersion,
                                const std::optional<QString> &currentVersion, bool updateGate,
                                const QList<ReleaseNote> &notes = releaseNotes());

} // namespace zel
