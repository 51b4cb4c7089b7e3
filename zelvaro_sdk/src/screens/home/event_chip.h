#pragma once

#include "models/json_read.h"
#include "models/smart_list_type.h"

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace zel {

class AppLocalizations;
class ZelActor;

// One filter chip of the home lists (and of the search screen's scopes). The
// home list sends its server filters with the page requests.
struct EventChip
{
    // English fallback label; it also names the chip in analytics.
    QString name;
    std::function<std::optional<QString>(const AppLocalizations &)> labelOf;
    std::optional<QString> reactionName;
    std::optional<QString> streamId;
    std::optional<Json> filter;
    bool starred = false;
    bool all = false;
    std::optional<QString> value;
    std::optional<QString> icon;
    std::optional<QColor> color;
    std::function<void()> action;
    bool manageStreams = false;

    // The localised label; the name when there is no label or it gives none.
    QString label(const AppLocalizations &l10n) const;
    // What tells chips apart: a stream chip by its stream, any other by its
    // name. Two streams may share a title, and are still two selections.
    QString key() const;
    // The analytics filter id: "manage_streams", "stream", or the name in lower
    // case with blanks as "_".
    QString filterId() const;
};

// The fixed chips of a list, "All" first.
QList<EventChip> homeEventsChips();
QList<EventChip> homeChatsChips();
QList<EventChip> homeChipsFor(SmartListType type);
// A chip for a starred stream actor.
EventChip homeStreamChip(const ZelActor &stream);
// The icon-only chip that opens the streams dialog.
EventChip homeManageStreamsChip(std::function<void()> action);
// The server filter that selects a list's streams.
Json homeStreamsQuery(SmartListType type);

} // namespace zel
