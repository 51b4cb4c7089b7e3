/*
 * Writes both keys even when unset, because two nulls ask for the application's removal.
 */
#include "models/smart_form_change.h"

namespace zel {

Json SmartFormChange::toParams() const
{
    Json params = Json::object();
    params["appId"] = appId ? Json(appId->toStdString()) : Json();
    params["appSettings"] = appSettings ? appSettings->toJson() : Json();
    return params;
}

} // namespace zel
