/*
 * Answers permission calls with "granted" without asking the system. Missing arguments end in
 * "argument_error", and unknown methods are reported as not implemented.
 */
#include "permissions_plugin.h"

namespace zel_plugins {

void PermissionsPlugin::registerWith(engine::PluginRegistrar *registrar)
{
    install(registrar, QStringLiteral("zelvaro/permissions"), std::make_unique<PermissionsPlugin>());
}

void PermissionsPlugin::handle(const engine::MethodCall &call,
                               std::unique_ptr<engine::MethodResult> result)
{
    if (call.method == QLatin1String("checkPermissionStatus")) {
        if (stringArg(call.arguments, "permission").isEmpty()) {
            result->error(QStringLiteral("argument_error"), QStringLiteral("No permission named"));
            return;
        }
        result->success(engine::Value("granted"));
    } else if (call.method == QLatin1String("requestPermissions")) {
        const engine::Value *names = call.arguments.find("permissions");
        const auto *list = names ? names->get<engine::ValueList>() : nullptr;
        // Only a missing list is an error; an empty one passes and is answered with an empty map.
        if (!list) {
            result->error(QStringLiteral("argument_error"), QStringLiteral("No permissions listed"));
            return;
        }
        engine::ValueMap statuses;
        for (const auto &name : *list) {
            // Entries that are not strings are skipped, so ["camera", 3] yields just {"camera":
            // "granted"}.
            if (name.type() == engine::Value::Type::String)
                statuses.emplace_back(name, engine::Value("granted"));
        }
        result->success(engine::Value(std::move(statuses)));
    } else {
        result->notImplemented();
    }
}

} // namespace zel_plugins
