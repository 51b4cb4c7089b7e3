#pragma once

#include "core/pxu_json.h"

#include <QString>

namespace pxu {

// What the form view hands to its host; a submit is the only kind.
struct ZelPxuActionSubmit
{
    // "page", "formId", "sectionId", "buttonId", "buttonData", "data", in this order.
    Json data = Json::object();

    // "ZelPxuActionSubmit(data:" + the map + ")".
    QString toString() const;
};

// The submit map, keys in wire order; buttonData none gives an empty map.
Json buildSubmitMap(const QString &page, const QString &formId, const QString &sectionId,
                    const QString &buttonId, const Json &buttonData, const Json &data);

// The extra data of the pressed control.
// A table button cell: {"action": "button", "value": {"row", "col"}}.
Json tableButtonData(const Json &row, const Json &col);
// A clickable table row: {"action": "row", "value": {"row"}}.
Json tableRowData(const Json &row);

// The submit map for a log line: "data" reduced to the list of its keys, so
// that entered values are never printed.
Json submitMapForLog(const Json &submit);

} // namespace pxu
