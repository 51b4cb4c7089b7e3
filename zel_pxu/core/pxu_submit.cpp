/*
 * Assembles the JSON of a submit. The two table helpers wrap a pressed cell or row as button data,
 * buildSubmitMap sets such data beside the ids and the form's values, and submitMapForLog derives
 * a reduced copy for printing. The functions keep no state.
 */
#include "core/pxu_submit.h"

namespace pxu {

QString ZelPxuActionSubmit::toString() const
{
    return QStringLiteral("ZelPxuActionSubmit(data:") + textForm(data) + QLatin1Char(')');
}

Json buildSubmitMap(const QString &page, const QString &formId, const QString &sectionId,
                    const QString &buttonId, const Json &buttonData, const Json &data)
{
    Json out = Json::object();
    out["page"] = page.toStdString();
    out["formId"] = formId.toStdString();
    out["sectionId"] = sectionId.toStdString();
    out["buttonId"] = buttonId.toStdString();
    out["buttonData"] = buttonData.is_null() ? Json::object() : buttonData;
    // Anything but a map, a list for example, gives way to an empty map here, while buttonData
    // above is replaced only when it is null.
    out["data"] = data.is_object() ? data : Json::object();
    return out;
}

Json tableButtonData(const Json &row, const Json &col)
{
    Json value = Json::object();
    value["row"] = row;
    value["col"] = col;
    Json out = Json::object();
    out["action"] = "button";
    out["value"] = value;
    return out;
}

Json tableRowData(const Json &row)
{
    Json value = Json::object();
    value["row"] = row;
    Json out = Json::object();
    out["action"] = "row";
    out["value"] = value;
    return out;
}

Json submitMapForLog(const Json &submit)
{
    Json out = submit;
    Json keys = Json::array();
    if (const Json *data = member(submit, "data"); data && data->is_object())
        for (auto it = data->begin(); it != data->end(); ++it)
            keys.push_back(it.key());
    // Set even when the submit has no "data" map; the log then shows an empty list.
    out["data"] = keys;
    return out;
}

} // namespace pxu
