#pragma once

#include "core/app_settings.h"
#include "core/zelvaro_sdk.h"

namespace zel_app {

// The settings of this application: title, default server (a build setting,
// overridden at run time by ZELVARO_SERVER) and the two themes.
zel::AppSettings getAppSettings();

// The application's background-message entry.
QCoro::Task<> backgroundPushHandler(zel::RemoteMessage message);

} // namespace zel_app
