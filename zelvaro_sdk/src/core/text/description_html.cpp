#include "core/text/description_html.h"

#include "api/config.h"
#include "core/text/bb_code.h"
#include "models/model_hooks.h"

#include <stdexcept>

namespace zel {

namespace {

// The records preview the message markup through the markup's converter.
[[maybe_unused]] const bool kMarkupPreviewPassedToRecords = [] {
    ModelHooks::setMarkupPreview([](const QString &text) { return bbCodeToPreview(text); });
    return true;
}();

} // namespace

QString descriptionBbCodeToHtml(const QString &text)
{
    return bbCodeToHtml(text, []() -> QString {
        try {
            return Config::apiCurrentUrl() + QLatin1String("/api/1.0/download");
        } catch (const std::logic_error &) {
            // No settings yet (before start-up): relative addresses load nothing.
            return QString();
        }
    });
}

} // namespace zel
