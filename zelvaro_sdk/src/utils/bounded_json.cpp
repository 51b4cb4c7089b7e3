#include "utils/bounded_json.h"

namespace zel {

Json parseJsonBounded(std::string_view text, int maxDepth)
{
    bool tooDeep = false;
    // The parser gives a new container the number of containers already open
    // as its depth, so the outermost one starts at 0. Once too deep, nothing
    // more is kept: the result is thrown away anyway.
    auto check = [&tooDeep, maxDepth](int depth, Json::parse_event_t event, Json &) {
        if ((event == Json::parse_event_t::object_start ||
             event == Json::parse_event_t::array_start) &&
            depth >= maxDepth)
            tooDeep = true;
        return !tooDeep;
    };
    Json value = Json::parse(text.begin(), text.end(), check, false);
    if (tooDeep)
        return Json(Json::value_t::discarded);
    return value;
}

} // namespace zel
