// Route and deep-link parsing: a link the system or a text hands over, read
// by the client's own pattern table, and a pattern of the input's own (its
// first line) matched against the rest.
#include "core/routing/app_links/app_links_service.h"
#include "fuzz_support.h"
#include "parse_route.h"

#include <stdexcept>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zelfuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    static zel::AppLinksService *service = new zel::AppLinksService;
    try {
        (void)service->recognise(text);
    } catch (const std::invalid_argument &) {
    }
    const qsizetype newline = text.indexOf(u'\n');
    if (newline >= 0) {
        parse_route::ParseRoute matcher;
        matcher.registerRouter(text.left(newline));
        try {
            (void)matcher.matchRoute(text.mid(newline + 1));
        } catch (const std::invalid_argument &) {
        }
    }
    (void)parse_route::pathSegments(text);
    return 0;
}
