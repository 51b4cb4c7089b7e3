/*
 * Parses a workspace's system forms and finds the ones the client needs by their titles, not by
 * type or reference. All three form lookups share one helper and differ in how they treat absence:
 * Events is mandatory and throws, while Streams and Scripts return no value.
 */
#include "models/zel_selected_workspace.h"

#include <stdexcept>

namespace zel {

namespace {

// The comparison is exact and case-sensitive, so "events" does not match "Events". Among forms
// with equal titles the first in list order wins.
std::optional<qint64> firstTitled(const QList<SystemForm> &forms, QLatin1String title)
{
    for (const SystemForm &f : forms) {
        if (f.title == title)
            return f.id;
    }
    return std::nullopt;
}

} // namespace

SystemForm SystemForm::fromJson(const Json &json)
{
    static constexpr const char *model = "SystemForm";
    SystemForm f;
    // Identifier, title and type must be present; `ref` and `picture` may be absent.
    f.id = jr::requiredInt(json, "id", model);
    f.ref = jr::optionalText(json, "ref", model);
    f.title = jr::requiredText(json, "title", model);
    f.type = jr::requiredText(json, "type", model);
    f.picture = jr::optionalText(json, "picture", model);
    f.collapsed = jr::trueFlag(json, "collapsed");
    f.isDefault = jr::trueFlag(json, "isDefault");
    return f;
}

ZelSelectedWorkspace ZelSelectedWorkspace::fromWorkspace(QString id, QString name,
                                                         std::shared_ptr<const ApiConfig> config,
                                                         QList<SystemForm> systemForms)
{
    return ZelSelectedWorkspace{std::move(id), std::move(name), std::move(config),
                                std::move(systemForms)};
}

qint64 ZelSelectedWorkspace::formIdEvents() const
{
    if (const auto id = firstTitled(systemForms, QLatin1String("Events")))
        return *id;
    // The number of forms in the message tells an empty list from one that merely lacks this
    // title.
    throw std::logic_error("system form Events not found among " +
                           std::to_string(systemForms.size()) + " system forms");
}

std::optional<qint64> ZelSelectedWorkspace::formIdStreams() const
{
    return firstTitled(systemForms, QLatin1String("Streams"));
}

std::optional<qint64> ZelSelectedWorkspace::formIdScripts() const
{
    return firstTitled(systemForms, QLatin1String("Scripts"));
}

} // namespace zel
