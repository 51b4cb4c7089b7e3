#pragma once

#include "core/pxu_json.h"

#include <QString>

#include <vector>

namespace pxu {

// What a table cell shows.
struct PxuTableCell
{
    enum class Kind { text, button, copy };
    Kind kind = Kind::text;
    QString title;       // text: the BBCode title; button and copy: their title
    QString icon;        // button: the package icon name
    QString copyValue;   // copy: what goes on the clipboard
    bool enabled = true; // button: false when its "visibility" is "disabled"
    bool shown = true;   // copy: only when its "visibility" is "visible"
    Json column;         // the column's "value" ("" when absent)
    QString error;       // button: a fault of this cell alone (its "extra" is no map)
};

struct PxuTableRow
{
    Json value; // the row's "value" ("" when absent)
    bool clickable = false;
    std::vector<PxuTableCell> cells; // one per shown column
};

// The table read from "head" and "body": the shown columns and each row's
// cells matched to them. Raises PxuTypeError for a body entry that is not a
// map, a row without an "options" list, or a "button"/"copy" that is no map.
struct PxuTableModel
{
    std::vector<Json> columns; // the head entries whose "visibility" is "visible"
    std::vector<PxuTableRow> rows;

    static PxuTableModel read(const Json &head, const Json &body);
    // The first option whose "value" equals the column value; nullptr when none.
    static const Json *matchOption(const Json &options, const Json &columnValue);
};

} // namespace pxu
