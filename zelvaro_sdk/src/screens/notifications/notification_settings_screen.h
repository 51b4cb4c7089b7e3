#pragma once

#include "models/zel_notification_settings.h"
#include "zel_widget.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace zel {

class AsyncLock;
class Clock;
class NotificationSettingsApi;
class StreamSwitch;

// The entries of a kind's mute menu, in menu order.
enum class MuteChoice { hour, threeHours, day, forever };
const QList<MuteChoice> &allMuteChoices();
// Minutes passed to the server and stored as snooze; none for forever.
std::optional<qint64> muteChoiceMinutes(MuteChoice choice);
QString muteChoiceAnalyticsValue(MuteChoice choice);

// One kind's row: icon, title, status chip and note, description, and the
// "Notify" switch with the mute menu. The callback gets a choice, or none to unmute.
class NotificationKindRow : public ZelWidget
{
    Q_OBJECT
public:
    NotificationKindRow(NotificationKind kind, std::optional<NotificationMute> mute, bool enabled,
                        QDateTime now, std::function<void(std::optional<MuteChoice>)> onChange,
                        QWidget *parent = nullptr);

    StreamSwitch *notifySwitch() const { return m_switch; }
    QToolButton *menuButton() const { return m_menuButton; }
    QMenu *menu() const { return m_menu; }
    QLabel *chip() const { return m_chip; }
    QLabel *note() const { return m_note; }
    bool isActive() const { return !m_mute; }
    NotificationKind kind() const { return m_kind; }
    // Whether the row shows this state; then only its time text may change.
    bool shows(const std::optional<NotificationMute> &mute, bool enabled) const
    {
        return m_mute == mute && m_enabled == enabled;
    }
    // The note's time text at another moment ("Off until 14:00").
    void setNow(const QDateTime &now);

protected:
    void applyTheme() override;

private:
    NotificationKind m_kind;
    std::optional<NotificationMute> m_mute;
    bool m_enabled;
    QLabel *m_title;
    QLabel *m_chip;
    QLabel *m_note;
    QLabel *m_description;
    QLabel *m_notify;
    StreamSwitch *m_switch;
    QToolButton *m_menuButton;
    QMenu *m_menu;
};

// The route screen "/settings/notifications": for the selected workspace,
// whether each of six kinds notifies or how long it is muted, and the two
// delivery channels. A change shows at once and is written in the background,
// one write after another; a failed write undoes only itself; after the last
// write the settings are reloaded quietly. Every 30 s its times move on in place;
// only a change of what shows builds the rows anew.
class NotificationSettingsScreen : public ZelWidget
{
    Q_OBJECT
public:
    static constexpr qint64 kRebuildMs = 30'000;

    explicit NotificationSettingsScreen(QWidget *parent = nullptr);
    NotificationSettingsScreen(std::shared_ptr<NotificationSettingsApi> api, Clock *clock,
                               QWidget *parent = nullptr);
    ~NotificationSettingsScreen() override;

    const std::optional<ZelNotificationSettings> &settings() const { return m_settings; }
    bool isLoading() const { return m_loading; }
    int pendingWrites() const { return m_pending; }
    NotificationKindRow *kindRow(NotificationKind kind) const;
    StreamSwitch *channelSwitch(NotificationChannel channel) const;
    QWidget *channelRow(NotificationChannel channel) const;
    // Whether a kind's row is enabled under the given settings at a moment.
    static bool kindEnabled(const ZelNotificationSettings &settings, NotificationKind kind,
                            const QDateTime &now);

    void setChannel(NotificationChannel channel, bool enable);
    void setMute(NotificationKind kind, std::optional<MuteChoice> choice);

protected:
    void retranslate() override;

private:
    using Undo = std::function<ZelNotificationSettings(const ZelNotificationSettings &)>;
    QCoro::Task<> load(bool quiet = false);
    void write(std::function<QCoro::Task<>()> call, ZelNotificationSettings show, Undo undo);
    QCoro::Task<> runWrite(std::function<QCoro::Task<>()> call, Undo undo);
    void rebuild();
    // Brings the shown rows to the time and settings of now without making
    // them anew (an open menu stays open, focus stays); false when what
    // shows changed shape, so only a rebuild can show it.
    bool updateInPlace();
    void armTimer();
    QString current() const;

    std::shared_ptr<NotificationSettingsApi> m_api;
    Clock *m_clock;
    std::shared_ptr<AsyncLock> m_chain;
    quint64 m_timer = 0;
    std::optional<ZelNotificationSettings> m_settings;
    bool m_loading = true;
    int m_pending = 0;
    QVBoxLayout *m_body;
    QWidget *m_content = nullptr;
    QList<QPointer<NotificationKindRow>> m_kindRows; // of the content built from settings
    QList<bool> m_channelsShown;                     // the channels' states they were built with
};

} // namespace zel
