#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace zel {

// The current site, the session token and every server address built from
// them. Without a current site every builder uses the default server address
// of the AppSettings, which the SDK facade passes in (setBaseUrlSource).
class Config
{
public:
    static std::optional<QString> currentSite();
    static void setCurrentSite(std::optional<QString> site);
    static std::optional<QString> sessionToken();
    // The token is also registered as a secret, so no log line can print it.
    static void setSessionToken(std::optional<QString> token);
    static bool hasSession();

    // The default server address: read from the application settings, which
    // live above the wire. The SDK facade sets it when it is first used.
    static void setBaseUrlSource(std::function<QString()> source);
    // Throws std::logic_error before ZelvaroSdk::initialize stored the settings.
    static QString apiBaseUrl();
    static QString apiCurrentUrl();
    static QString apiRPC(const std::optional<QString> &site = std::nullopt);
    static QString apiRest(const QString &path);
    static QString apiOld(const QString &path);
    // Values put into a path are percent-encoded as one segment; "", "." and
    // ".." throw std::invalid_argument. A file name is encoded segment by segment.
    static QString pathSegment(const QString &value);
    static QString fileUrl(const QString &fileName, const QString &bucket);
    static QString actorUrl(const QString &workspaceId, const QString &actorId, bool isChat);

    // The identifier of this installation, which the storage above the wire
    // keeps and passes in (setDeviceIdSource) when it is linked in. Throws
    // std::logic_error without one.
    static void setDeviceIdSource(std::function<QCoro::Task<QString>()> source);
    static QCoro::Task<QString> deviceId();

    // The application's version text, read once.
    static QCoro::Task<QString> getAppVersion();

    // Back to the state of a fresh process (tests).
    static void resetForTest();
};

} // namespace zel
