#pragma once

#include "models/json_read.h"

#include <QString>

#include <optional>

namespace zel {

// A form template as "form/list" lists it.
struct ZelForm
{
    qint64 id = 0;
    QString title;

    static ZelForm fromJson(const Json &json);
    bool operator==(const ZelForm &) const = default;
};

// A field of a form template that search filters offer.
struct ZelFormField
{
    QString id;
    QString fieldClass; // the wire key "class"

    // Absent for an entry without an identifier.
    static std::optional<ZelFormField> fromJson(const Json &json);
    bool isSearchable() const { return fieldClass == QLatin1String("edit"); }
    bool operator==(const ZelFormField &) const = default;
};

} // namespace zel
