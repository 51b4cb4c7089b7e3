#pragma once

#include "core/app_settings.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace zel {

// One push message delivered while the client is in the background.
struct RemoteMessage
{
    QString messageId;
    QVariantMap data;
};

using BackgroundMessageHandler = std::function<QCoro::Task<>(RemoteMessage)>;

// The SDK facade: holds the application settings and runs the start-up.
class ZelvaroSdk
{
public:
    static ZelvaroSdk &instance();

    // Stores the settings at once, then runs initializeApp. The background
    // handler is accepted and not registered anywhere.
    QCoro::Task<> initialize(AppSettings settings,
                             BackgroundMessageHandler backgroundMessageHandler = {},
                             bool setupFromBackground = false);

    // Throws std::logic_error when read before initialize.
    const AppSettings &appSettings() const;
    bool hasAppSettings() const { return m_appSettings.has_value(); }

    QCoro::Task<> backgroundPushHandler(RemoteMessage message);

    // Stores settings without running the start-up (tests of address builders).
    void setAppSettingsForTest(std::optional<AppSettings> settings)
    {
        m_appSettings = std::move(settings);
    }

private:
    ZelvaroSdk() = default;
    std::optional<AppSettings> m_appSettings;
};

} // namespace zel
