#pragma once

#include <QCoroTask>
#include <QSettings>
#include <QString>

#include <optional>
#include <utility>

namespace zel {

class AppDatabase;

// The preferences of the session and the interface that outlive a restart,
// kept in the user's preferences file. Keys of other areas share the same file
// and are left alone here.
class Storage
{
public:
    static constexpr const char *kDeviceId = "deviceId";
    static constexpr const char *kSelectedWorkspace = "selected_workspace";
    static constexpr const char *kHomeTab = "selected_home_tab";
    static constexpr const char *kTheme = "theme";
    static constexpr const char *kLanguage = "language";
    static constexpr const char *kPush = "push";
    static constexpr const char *kCallTitle = "call_title";

    // The process-wide preferences file (INI, per user).
    static QSettings &settings();
    // The process-wide local database, created on first use and never closed.
    static AppDatabase &db();

    static QCoro::Task<QString> deviceIdGet();

    // (workspace identifier, site); two empty texts when nothing is stored or
    // the stored value cannot be decoded.
    static QCoro::Task<std::pair<QString, QString>> selectedWorkspaceGet();
    static QCoro::Task<void> selectedWorkspaceSet(QString workspaceId, QString site);
    static QCoro::Task<void> selectedWorkspaceDel();

    static QCoro::Task<std::optional<QString>> homeTabGet();
    static QCoro::Task<void> homeTabSet(QString tab);

    static QCoro::Task<std::optional<QString>> themeGet();
    static QCoro::Task<void> themeSet(QString theme);

    static QCoro::Task<std::optional<QString>> languageGet();
    static QCoro::Task<void> languageSet(QString tag);
    static QCoro::Task<void> languageClear();

    static QCoro::Task<std::optional<bool>> pushGet();
    static QCoro::Task<void> pushSet(bool enabled);

    static QCoro::Task<std::optional<QString>> callTitleGetAndDel();

    // Ends the session's preferences: the selected workspace, the home tab, the
    // push switch and the call title. The device, theme and language stay.
    static QCoro::Task<void> logout();

private:
    static std::optional<QString> text(const char *key);
    static void put(const char *key, const QVariant &value);
    static void remove(const char *key);
    // Logs an undecodable value once per key and process.
    static void reportUndecodable(const char *key, const QString &why);
};

} // namespace zel
