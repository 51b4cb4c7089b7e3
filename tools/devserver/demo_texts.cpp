/*
 * Turns the embedded JSON fixture into a list of demo texts, parsed on the first call to
 * demoTexts() and shared from then on.
 */
#include "demo_texts.h"

#include "demo_texts_data.h"

#include <nlohmann/json.hpp>

namespace zeldev {

QList<DemoText> parseDemoTexts(const QByteArray &json)
{
    // The last argument turns exceptions off; malformed text gives a discarded value, tested
    // below.
    const auto doc = nlohmann::ordered_json::parse(json.constData(), json.constData() + json.size(),
                                                   nullptr, false);
    QList<DemoText> out;
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("texts") ||
        !doc["texts"].is_array())
        return out;
    for (const auto &entry : doc["texts"]) {
        if (!entry.is_object())
            continue;
        // A missing member or one that is not a string gives a null QString, and the entry is
        // still kept.
        auto text = [&entry](const char *key) {
            const auto it = entry.find(key);
            return it != entry.end() && it->is_string()
                       ? QString::fromStdString(it->get<std::string>())
                       : QString();
        };
        out.append(DemoText{text("id"), text("kind"), text("title"), text("text")});
    }
    return out;
}

QList<DemoText> demoTexts()
{
    static const QList<DemoText> texts = parseDemoTexts(QByteArray(kDemoTextsJson));
    return texts;
}

} // namespace zeldev
