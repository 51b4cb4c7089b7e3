#include "models/zel_actor_ref.h"

namespace zel {

ZelActorRef ZelActorRef::fromJson(const Json &json)
{
    ZelActorRef r;
    r.id = jr::textForm(json, "id", {});
    r.title = jr::textForm(json, "title", {});
    r.formTitle = jr::textForm(json, "formTitle", {});
    if (const Json *data = jr::find(json, "data"); data != nullptr && data->is_object())
        r.data = *data;
    // "ref", "formId", "picture" and "color" belong to the reference's wire
    // form; lists of references do not show them.
    return r;
}

} // namespace zel
