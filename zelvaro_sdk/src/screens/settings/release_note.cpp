/*
 * Holds the built-in release notes and decides whether one of them should be shown now.
 * decideWhatsNew parses the running version, takes the best note from newestNote and compares it
 * with the last version seen, then lets the update gate or a call hold it back. The decision
 * depends on its arguments alone and stores nothing, so recording a note as seen is up to the
 * caller.
 */
#include "screens/settings/release_note.h"

#include "app_localizations.h"
#include "screens/settings/app_version.h"

namespace zel {

namespace {
QString icon(const char *name)
{
    return QStringLiteral("packages/zelvaro_sdk/assets/icons/") + QLatin1String(name);
}
} // namespace

const QList<ReleaseNote> &releaseNotes()
{
    // Titles and bodies are member pointers, not text, so the list is built once and each text is
    // resolved on the AppLocalizations object it is called with.
    static const QList<ReleaseNote> notes{
        {QStringLiteral("1.0.49"),
         {
             {&AppLocalizations::whatsNew149LookTitle, &AppLocalizations::whatsNew149LookBody,
              icon("general__mode_light.svg"), WhatsNewArt::theme},
             {&AppLocalizations::whatsNew149InboxTitle, &AppLocalizations::whatsNew149InboxBody,
              icon("general__notification.svg"), WhatsNewArt::inbox},
             {&AppLocalizations::whatsNew149SwipeTitle, &AppLocalizations::whatsNew149SwipeBody,
              icon("custom_icons__read_all.svg"), WhatsNewArt::swipe},
             {&AppLocalizations::whatsNew149DevicesTitle, &AppLocalizations::whatsNew149DevicesBody,
              icon("media__headphone.svg"), WhatsNewArt::callDevices},
             {&AppLocalizations::whatsNew149WideTitle, &AppLocalizations::whatsNew149WideBody,
              icon("custom_icons__columns.svg"), WhatsNewArt::wideScreens},
         }},
    };
    return notes;
}

std::optional<ReleaseNote> newestNote(const std::optional<QString> &currentVersion,
                                      const QList<ReleaseNote> &notes)
{
    const std::optional<AppVersion> current = AppVersion::tryParse(currentVersion);
    std::optional<ReleaseNote> best;
    std::optional<AppVersion> bestVersion;
    for (const ReleaseNote &note : notes) {
        const std::optional<AppVersion> v = AppVersion::tryParse(note.version);
        // A note whose version does not parse is skipped. With current 1.0.49-rc1 the note 1.0.49
        // is skipped too, because the labelled version sorts lower.
        if (!v || (current && *current < *v))
            continue;
        // The comparison is strict, so of two notes with equal versions the earlier in the list
        // stays.
        if (!bestVersion || *bestVersion < *v) {
            best = note;
            bestVersion = v;
        }
    }
    return best;
}

QString whatsNewReasonName(WhatsNewReason reason)
{
    switch (reason) {
    case WhatsNewReason::noVersion:
        return QStringLiteral("noVersion");
    case WhatsNewReason::noNote:
        return QStringLiteral("noNote");
    case WhatsNewReason::alreadySeen:
        return QStringLiteral("alreadySeen");
    case WhatsNewReason::updateGate:
        return QStringLiteral("updateGate");
    case WhatsNewReason::callActive:
        return QStringLiteral("callActive");
    case WhatsNewReason::show:
        return QStringLiteral("show");
    }
    return {};
}

QString WhatsNewDecision::toString() const
{
    QString text = QStringLiteral("WhatsNewDecision(") + whatsNewReasonName(reason);
    if (note)
        text += QLatin1Char(' ') + note->version;
    return text + QLatin1Char(')');
}

WhatsNewDecision decideWhatsNew(bool callActive, const std::optional<QString> &lastSeenVersion,
                                const std::optional<QString> &currentVersion, bool updateGate,
                                const QList<ReleaseNote> &notes)
{
    if (!AppVersion::tryParse(currentVersion))
        return {WhatsNewReason::noVersion, std::nullopt};
    const std::optional<ReleaseNote> note = newestNote(currentVersion, notes);
    if (!note)
        return {WhatsNewReason::noNote, std::nullopt};
    // A last seen version that is missing or does not parse counts as nothing seen.
    const std::optional<AppVersion> seen = AppVersion::tryParse(lastSeenVersion);
    // The note's version can be dereferenced because newestNote returns only notes that parse.
    // Seen 1.0.48 lets note 1.0.49 through; seen 1.0.49 or higher stops it.
    if (seen && !(*seen < *AppVersion::tryParse(note->version)))
        return {WhatsNewReason::alreadySeen, std::nullopt};
    // The temporary obstacles come last, so these two reasons mean that an unseen note exists and
    // is only held back.
    if (updateGate)
        return {WhatsNewReason::updateGate, std::nullopt};
    if (callActive)
        return {WhatsNewReason::callActive, std::nullopt};
    return {WhatsNewReason::show, note};
}

} // namespace zel
