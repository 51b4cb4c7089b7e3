/*
 * Reads the server's configuration into a struct and fills in avatar addresses from it. The
 * selected workspace is not part of the struct: avatar asks a process-wide reader on each call, so
 * a change of workspace shows in the next address.
 */
#include "api/rpc/api_config.h"

#include "api/http/url_path.h"

namespace zel {

namespace {

std::function<std::optional<QString>()> &selectedWorkspaceReader()
{
    static std::function<std::optional<QString>()> reader;
    return reader;
}

void replaceFirst(QString &text, QLatin1String placeholder, const QString &value)
{
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0)
        text.replace(at, placeholder.size(), value);
}

} // namespace

ApiConfig ApiConfig::fromJson(const Json &json)
{
    static constexpr const char *model = "ApiConfig";
    ApiConfig c;
    c.avatarPath = jr::requiredText(json, "avatarPath", model);
    c.systemUserAvatar = jr::strictText(json, "systemUserAvatar", {}, model);
    c.supportEmail = jr::strictText(json, "supportEmail", {}, model);
    c.widgetAiConsoleRef = jr::strictText(json, "widgetAiConsoleRef", {}, model);
    // The flags are optional: when they are absent or not an object, aiAgent is false.
    const Json *flags = jr::find(json, "featureFlags");
    c.aiAgent = flags && flags->is_object() && jr::trueFlag(*flags, "aiAgent");
    c.realtimeApi = jr::requiredText(json, "realtimeApi", model);
    c.maxFileSize = jr::strictInt(json, "maxFileSize", 0, model);
    c.livekitUrl = jr::requiredText(json, "livekitUrl", model);
    c.saUrl = jr::requiredText(json, "saUrl", model);
    return c;
}

void ApiConfig::setSelectedWorkspaceReader(std::function<std::optional<QString>()> reader)
{
    selectedWorkspaceReader() = std::move(reader);
}

QString ApiConfig::avatar(qint64 userId) const
{
    QString path = avatarPath;
    // The size goes first, so a workspace identifier holding "52x52" stays untouched. Encoding
    // turns braces into "%7B" and "%7D", so an identifier cannot bring in a placeholder.
    replaceFirst(path, QLatin1String("52x52"), QStringLiteral("350x350"));
    const auto &reader = selectedWorkspaceReader();
    const std::optional<QString> workspace = reader ? reader() : std::nullopt;
    // "global" stands in for an absent identifier only; an empty one makes encodePathSegment
    // throw.
    replaceFirst(path, QLatin1String("{workspaceId}"),
                 encodePathSegment(workspace.value_or(QStringLiteral("global"))));
    replaceFirst(path, QLatin1String("{userId}"), encodePathSegment(QString::number(userId)));
    return path;
}

} // namespace zel
