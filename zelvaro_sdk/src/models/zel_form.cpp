#include "models/zel_form.h"

namespace zel {

// "color" (a hexadecimal colour) and a field's "title" belong to the wire
// format, but nothing keeps them and reading them cannot fail.

ZelForm ZelForm::fromJson(const Json &json)
{
    ZelForm f;
    f.id = jr::lenientInt(json, "id", 0);
    f.title = jr::textForm(json, "title");
    return f;
}

std::optional<ZelFormField> ZelFormField::fromJson(const Json &json)
{
    ZelFormField f;
    f.id = jr::textForm(json, "id");
    if (f.id.isEmpty())
        return std::nullopt;
    f.fieldClass = jr::textForm(json, "class");
    return f;
}

} // namespace zel
