#include "screens/notifications/notification_settings_screen.h"

#include "api/api_failure.h"
#include "api/rpc/rpc_notification.h"
#include "app_localizations.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "kit_empty_state.h"
#include "kit_icon_badge.h"
#include "kit_large_title.h"
#include "kit_list_group.h"
#include "kit_list_row.h"
#include "kit_skeleton_rows.h"
#include "providers/async_lock.h"
#include "providers/zel.h"
#include "screens/notifications/notification_texts.h"
#include "screens/workspaces/streams_dialog.h"
#include "utils/app_toast.h"
#include "utils/clock.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "widgets/actor_row/zel_date_skeletons.h"
#include "zel_icon.h"
#include "zel_localization_scope.h"
#include "zel_page.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zel {

namespace {

const QString kIcons = QStringLiteral("packages/zelvaro_sdk/assets/icons/");
const QString kTag = QStringLiteral("[notification settings] ");

struct KindRowSpec
{
    NotificationKind kind;
    const char *icon;
    QString (AppLocalizations::*title)() const;
    QString (AppLocalizations::*description)() const;
};

const QList<KindRowSpec> &kindRowSpecs()
{
    static const QList<KindRowSpec> specs = {
        {NotificationKind::global, "general__notification.svg",
         &AppLocalizations::notificationsKindGlobal,
         &AppLocalizations::notificationsKindGlobalDesc},
        {NotificationKind::globalCalls, "communication__phone.svg",
         &AppLocalizations::notificationsKindCalls, &AppLocalizations::notificationsKindCallsDesc},
        {NotificationKind::globalEvents, "general__calendar_check.svg",
         &AppLocalizations::notificationsKindEvents,
         &AppLocalizations::notificationsKindEventsDesc},
        {NotificationKind::globalEventsExe, "interface__pen.svg",
         &AppLocalizations::notificationsKindEventsExe,
         &AppLocalizations::notificationsKindEventsExeDesc},
        {NotificationKind::globalChats, "communication__comment_dots.svg",
         &AppLocalizations::notificationsKindChats, &AppLocalizations::notificationsKindChatsDesc},
        {NotificationKind::globalActors, "general__apps.svg",
         &AppLocalizations::notificationsKindActors,
         &AppLocalizations::notificationsKindActorsDesc},
    };
    return specs;
}

const KindRowSpec &specOf(NotificationKind kind)
{
    for (const KindRowSpec &spec : kindRowSpecs()) {
        if (spec.kind == kind)
            return spec;
    }
    return kindRowSpecs().first();
}

QString kindAnalyticsType(NotificationKind kind)
{
    switch (kind) {
    case NotificationKind::global:
        return QStringLiteral("all");
    case NotificationKind::globalCalls:
        return QStringLiteral("calls");
    case NotificationKind::globalEvents:
        return QStringLiteral("events");
    case NotificationKind::globalEventsExe:
        return QStringLiteral("events_exe");
    case NotificationKind::globalChats:
        return QStringLiteral("chats");
    case NotificationKind::globalActors:
        return QStringLiteral("actors");
    }
    return {};
}

QString muteChoiceText(MuteChoice choice, const AppLocalizations &l10n)
{
    switch (choice) {
    case MuteChoice::hour:
        return l10n.notificationsMuteHour();
    case MuteChoice::threeHours:
        return l10n.notificationsMuteThreeHours();
    case MuteChoice::day:
        return l10n.notificationsMuteDay();
    case MuteChoice::forever:
        return l10n.notificationsMuteForever();
    }
    return {};
}

QString noteOf(const std::optional<NotificationMute> &mute, const QDateTime &now,
               const AppLocalizations &l10n)
{
    if (!mute)
        return {};
    if (!mute->until)
        return l10n.notificationsOff();
    const QDateTime end = mute->until->toLocalTime();
    const QString time = notificationClock(end);
    if (end.date() == now.toLocalTime().date())
        return l10n.notificationsOffUntil(time);
    QString date = ZelDateSkeletons::format(QStringLiteral("MMMd"), end);
    date.replace(QChar(0x202F), QLatin1Char(' '));
    return l10n.notificationsOffUntilDate(date, time);
}

QLabel *plain(const QString &text = {})
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

const QList<MuteChoice> &allMuteChoices()
{
    static const QList<MuteChoice> choices = {MuteChoice::hour, MuteChoice::threeHours,
                                              MuteChoice::day, MuteChoice::forever};
    return choices;
}

std::optional<qint64> muteChoiceMinutes(MuteChoice choice)
{
    switch (choice) {
    case MuteChoice::hour:
        return 60;
    case MuteChoice::threeHours:
        return 180;
    case MuteChoice::day:
        return 1440;
    case MuteChoice::forever:
        return std::nullopt;
    }
    return std::nullopt;
}

QString muteChoiceAnalyticsValue(MuteChoice choice)
{
    switch (choice) {
    case MuteChoice::hour:
        return QStringLiteral("1h");
    case MuteChoice::threeHours:
        return QStringLiteral("3h");
    case MuteChoice::day:
        return QStringLiteral("1d");
    case MuteChoice::forever:
        return QStringLiteral("forever");
    }
    return {};
}

// ---- kind row ----

NotificationKindRow::NotificationKindRow(NotificationKind kind,
                                         std::optional<NotificationMute> mute, bool enabled,
                                         QDateTime now,
                                         std::function<void(std::optional<MuteChoice>)> onChange,
                                         QWidget *parent)
    : ZelWidget(parent)
    , m_kind(kind)
    , m_mute(std::move(mute))
    , m_enabled(enabled)
    , m_title(plain())
    , m_chip(plain())
    , m_note(plain())
    , m_description(plain())
    , m_notify(plain())
    , m_switch(new StreamSwitch(!m_mute))
    , m_menuButton(new QToolButton)
    , m_menu(new QMenu(this))
{
    const QString name = notificationKindName(kind);
    setObjectName(QStringLiteral("notif-setting-") + name);
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    const KindRowSpec &spec = specOf(kind);
    const QString title = (l10n.*spec.title)();
    m_title->setText(title);
    m_description->setText((l10n.*spec.description)());
    m_chip->setText(m_mute ? l10n.notificationsDisabled() : l10n.notificationsActive());
    m_chip->setObjectName(QStringLiteral("notif-chip-") + name);
    m_chip->setWordWrap(false);
    m_note->setText(noteOf(m_mute, now, l10n));
    m_note->setObjectName(QStringLiteral("notif-note-") + name);
    m_note->setVisible(!m_note->text().isEmpty());
    m_notify->setText(l10n.notificationsNotify());
    m_notify->setWordWrap(false);
    m_switch->setObjectName(QStringLiteral("notif-notify-") + name);
    m_switch->setAccessibleName(l10n.notificationsNotifyLabel(title));
    m_switch->setEnabled(enabled);
    m_menuButton->setObjectName(QStringLiteral("notif-mute-") + name);
    m_menuButton->setToolTip(l10n.notificationsMuteFor(title));
    auto *timer = new ZelIcon(kIcons + QStringLiteral("custom_icons__timer.svg"), 20);
    timer->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *timerBox = new QHBoxLayout(m_menuButton);
    timerBox->setContentsMargins(0, 0, 0, 0);
    timerBox->addWidget(timer, 0, Qt::AlignCenter);
    m_menuButton->setMinimumSize(36, 36);
    m_menuButton->setAutoRaise(true);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setMenu(m_menu);
    m_menuButton->setEnabled(enabled);
    for (MuteChoice choice : allMuteChoices()) {
        QAction *action = m_menu->addAction(muteChoiceText(choice, l10n));
        connect(action, &QAction::triggered, this, [onChange, choice] { onChange(choice); });
    }
    if (m_mute) {
        QAction *on = m_menu->addAction(l10n.notificationsTurnBackOn());
        connect(on, &QAction::triggered, this, [onChange] { onChange(std::nullopt); });
    }
    connect(m_switch, &StreamSwitch::toggleRequested, this, [onChange](bool checked) {
        onChange(checked ? std::nullopt : std::optional<MuteChoice>(MuteChoice::forever));
    });

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(12);
    auto *badge = new KitIconBadge(kIcons + QString::fromLatin1(spec.icon), ZelColor(0xFF2970FF),
                                   ZelColor(0x1F2970FF));
    if (!enabled) {
        auto *half = new QGraphicsOpacityEffect(badge);
        half->setOpacity(0.5);
        badge->setGraphicsEffect(half);
    }
    row->addWidget(badge, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(m_title);
    auto *status = new QHBoxLayout;
    status->setSpacing(8);
    status->addWidget(m_chip);
    status->addWidget(m_note, 1);
    column->addLayout(status);
    column->addWidget(m_description);
    auto *controls = new QHBoxLayout;
    controls->addStretch(1);
    controls->addWidget(m_notify);
    controls->addWidget(m_switch);
    controls->addWidget(m_menuButton);
    column->addLayout(controls);
    row->addLayout(column, 1);
}

void NotificationKindRow::setNow(const QDateTime &now)
{
    const QString note = noteOf(m_mute, now, ZelL10nContext::l10n(this));
    if (m_note->text() != note)
        m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
}

void NotificationKindRow::applyTheme()
{
    const ZelColors &c = zel();
    QFont title = zelText().bodyLarge.font();
    title.setWeight(QFont::DemiBold);
    m_title->setFont(title);
    m_description->setFont(zelText().bodySmall.font());
    m_note->setFont(zelText().bodySmall.font());
    const ZelStatusColors &tone = m_mute ? c.neutral : c.success;
    m_chip->setStyleSheet(
        QStringLiteral(
            "QLabel { color: %1; background: %2; border-radius: 8px; padding: 2px 8px; }")
            .arg(tone.text.q().name(), tone.subtle.q().name()));
    auto colour = [](QLabel *label, const ZelColor &color) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, color.q());
        label->setPalette(pal);
    };
    colour(m_title, c.textPrimary);
    colour(m_description, c.textSecondary);
    colour(m_note, c.textSecondary);
    colour(m_notify, m_enabled ? c.textPrimary : c.textDisabled);
}

// ---- screen ----

NotificationSettingsScreen::NotificationSettingsScreen(QWidget *parent)
    : NotificationSettingsScreen(std::make_shared<RpcNotificationSettingsApi>(), nullptr, parent)
{}

NotificationSettingsScreen::NotificationSettingsScreen(std::shared_ptr<NotificationSettingsApi> api,
                                                       Clock *clock, QWidget *parent)
    : ZelWidget(parent)
    , m_api(std::move(api))
    , m_clock(clock ? clock : &Clock::system())
    , m_chain(std::make_shared<AsyncLock>())
{
    setObjectName(QStringLiteral("NotificationSettingsScreen"));
    auto *body = new QWidget;
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    // The page's background shows through in either theme (setWidget turns
    // the body's own fill on).
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    ZelPage::Options options;
    options.withAppBar = false;
    options.maxWidth = 640;
    auto *page = new ZelPage(scroll, options);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);
    rebuild();
    detached(load(), QStringLiteral("notification_settings_load"));
    armTimer();
}

NotificationSettingsScreen::~NotificationSettingsScreen()
{
    if (m_timer)
        m_clock->cancelTimer(m_timer);
}

QString NotificationSettingsScreen::current() const
{
    const auto &ws = zelNotifier().state().workspace;
    return ws ? ws->id : QString();
}

void NotificationSettingsScreen::armTimer()
{
    m_timer = m_clock->startTimer(kRebuildMs, [this] {
        m_timer = 0;
        if (!updateInPlace())
            rebuild();
        armTimer();
    });
}

bool NotificationSettingsScreen::kindEnabled(const ZelNotificationSettings &settings,
                                             NotificationKind kind, const QDateTime &now)
{
    if (kind == NotificationKind::global)
        return true;
    if (settings.muteOf(NotificationKind::global, now))
        return false;
    if (kind == NotificationKind::globalEventsExe)
        return settings.muteOf(NotificationKind::globalEvents, now).has_value();
    return true;
}

QCoro::Task<> NotificationSettingsScreen::load(bool quiet)
{
    QPointer<NotificationSettingsScreen> self(this);
    if (!quiet && !m_loading) {
        m_loading = true;
        rebuild();
    }
    auto api = m_api;
    std::optional<ZelNotificationSettings> reply;
    try {
        auto task = api->get(current());
        reply = co_await std::move(task);
    } catch (...) {
        if (!self)
            co_return;
        slog().info(kTag + QStringLiteral("load failed: ") + errorText(std::current_exception()));
        self->m_loading = false;
        self->rebuild();
        co_return;
    }
    if (!self || (quiet && self->m_pending > 0))
        co_return;
    self->m_settings = std::move(reply);
    self->m_loading = false;
    // A quiet reload that finds what shows already leaves the widgets be.
    if (!self->updateInPlace())
        self->rebuild();
}

bool NotificationSettingsScreen::updateInPlace()
{
    if (!m_settings || !m_content || m_kindRows.isEmpty())
        return false;
    const ZelNotificationSettings &s = *m_settings;
    QList<bool> channels;
    for (NotificationChannel channel : allNotificationChannels())
        channels << s.isChannelOn(channel);
    if (channels != m_channelsShown)
        return false;
    const QDateTime now = m_clock->now().toLocalTime();
    for (const QPointer<NotificationKindRow> &row : std::as_const(m_kindRows)) {
        if (!row || !row->shows(s.muteOf(row->kind(), now), kindEnabled(s, row->kind(), now)))
            return false;
    }
    for (const QPointer<NotificationKindRow> &row : std::as_const(m_kindRows))
        row->setNow(now);
    return true;
}

void NotificationSettingsScreen::setChannel(NotificationChannel channel, bool enable)
{
    if (!m_settings)
        return;
    ZelAnalytics::instance().track(ZelEvents::notifSettingChanged(
        channel == NotificationChannel::email ? QStringLiteral("email")
                                              : QStringLiteral("mob_push"),
        enable));
    auto api = m_api;
    const QString accId = current();
    write(
        [api, accId, channel, enable]() -> QCoro::Task<> {
            auto task = api->setChannel(accId, channel, enable);
            co_await std::move(task);
        },
        m_settings->withChannel(channel, enable),
        [channel, enable](const ZelNotificationSettings &s) {
            return s.withChannel(channel, !enable);
        });
}

void NotificationSettingsScreen::setMute(NotificationKind kind, std::optional<MuteChoice> choice)
{
    if (!m_settings)
        return;
    const QList<ZelStoredMute> remembered = m_settings->mutes.value(kind);
    ZelAnalytics::instance().track(ZelEvents::notifSettingChanged(
        kindAnalyticsType(kind), !choice,
        choice ? std::optional<QString>(muteChoiceAnalyticsValue(*choice)) : std::nullopt));
    std::optional<ZelStoredMute> stored;
    if (choice)
        stored = ZelStoredMute{m_clock->now().toSecsSinceEpoch(),
                               muteChoiceMinutes(*choice).value_or(0)};
    auto api = m_api;
    const QString accId = current();
    std::function<QCoro::Task<>()> call;
    if (!choice) {
        call = [api, accId, kind]() -> QCoro::Task<> {
            auto task = api->unmute(accId, kind);
            co_await std::move(task);
        };
    } else {
        const std::optional<qint64> minutes = muteChoiceMinutes(*choice);
        call = [api, accId, kind, minutes]() -> QCoro::Task<> {
            auto task = api->mute(accId, kind, minutes);
            co_await std::move(task);
        };
    }
    write(std::move(call), m_settings->withMute(kind, stored),
          [kind, remembered](const ZelNotificationSettings &s) {
              ZelNotificationSettings copy = s;
              copy.mutes.insert(kind, remembered);
              return copy;
          });
}

void NotificationSettingsScreen::write(std::function<QCoro::Task<>()> call,
                                       ZelNotificationSettings show, Undo undo)
{
    // Light haptic feedback has no counterpart on the desktop.
    m_settings = std::move(show);
    rebuild();
    ++m_pending;
    detached(runWrite(std::move(call), std::move(undo)),
             QStringLiteral("notification_settings_write"));
}

QCoro::Task<> NotificationSettingsScreen::runWrite(std::function<QCoro::Task<>()> call, Undo undo)
{
    QPointer<NotificationSettingsScreen> self(this);
    // The chain outlives the screen: writes already queued still run.
    const std::shared_ptr<AsyncLock> chain = m_chain;
    auto acquire = chain->acquire();
    AsyncLock::Guard turn = co_await std::move(acquire);
    bool failed = false;
    try {
        auto task = call();
        co_await std::move(task);
    } catch (...) {
        failed = true;
        slog().info(kTag + QStringLiteral("write failed: ") + errorText(std::current_exception()));
    }
    turn.release();
    if (!self)
        co_return;
    if (failed && self->m_settings) {
        self->m_settings = undo(*self->m_settings);
        self->rebuild();
        AppToast::toast(self, ZelL10nContext::l10n(self).notificationsSaveFailed());
    }
    if (--self->m_pending == 0)
        detached(self->load(true), QStringLiteral("notification_settings_reload"));
}

NotificationKindRow *NotificationSettingsScreen::kindRow(NotificationKind kind) const
{
    return m_content ? m_content->findChild<NotificationKindRow *>(
                           QStringLiteral("notif-setting-") + notificationKindName(kind))
                     : nullptr;
}

StreamSwitch *NotificationSettingsScreen::channelSwitch(NotificationChannel channel) const
{
    QWidget *row = channelRow(channel);
    return row ? row->findChild<StreamSwitch *>() : nullptr;
}

QWidget *NotificationSettingsScreen::channelRow(NotificationChannel channel) const
{
    return m_content ? m_content->findChild<QWidget *>(QStringLiteral("notif-channel-") +
                                                       notificationChannelName(channel))
                     : nullptr;
}

void NotificationSettingsScreen::retranslate()
{
    rebuild();
}

void NotificationSettingsScreen::rebuild()
{
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    // A switch of the old content may be the one whose event leads here.
    if (m_content) {
        m_content->hide();
        m_body->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_kindRows.clear();
    m_channelsShown.clear();
    m_content = new QWidget;
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 32);
    column->setSpacing(12);
    column->addWidget(new KitLargeTitle(l10n.notificationsSettingsTitle()));
    const auto &ws = zelNotifier().state().workspace;
    auto *intro =
        plain(ws && !ws->name.isEmpty() ? l10n.notificationsSettingsIntroWorkspace(ws->name)
                                        : l10n.notificationsSettingsIntro());
    intro->setObjectName(QStringLiteral("notif-settings-intro"));
    intro->setContentsMargins(16, 0, 16, 0);
    intro->setFont(zelText().bodyMedium.font());
    QPalette pal = intro->palette();
    pal.setColor(QPalette::WindowText, zel().textSecondary.q());
    intro->setPalette(pal);
    column->addWidget(intro);

    if (!m_settings) {
        if (m_loading) {
            auto *skeleton = new KitSkeletonRows(6, 30, true);
            skeleton->setObjectName(QStringLiteral("notif-settings-loading"));
            column->addWidget(skeleton);
        } else {
            auto *retry = new QPushButton(l10n.commonRetry());
            retry->setObjectName(QStringLiteral("notif-settings-retry"));
            connect(retry, &QPushButton::clicked, this, [this] {
                ZelAnalytics::instance().track(ZelEvents::uiErrorState(
                    QStringLiteral("notification_settings"), QStringLiteral("retry")));
                detached(load(), QStringLiteral("notification_settings_load"));
            });
            auto *panel =
                new KitEmptyState(kIcons + QStringLiteral("interface__attention_circle.svg"),
                                  l10n.notificationsSettingsLoadFailed(),
                                  l10n.notificationsCheckConnection(), retry, true);
            panel->setObjectName(QStringLiteral("notif-settings-error"));
            column->addWidget(panel, 0, Qt::AlignHCenter);
        }
    } else {
        const QDateTime now = m_clock->now().toLocalTime();
        const ZelNotificationSettings &s = *m_settings;
        const bool globalMuted = s.muteOf(NotificationKind::global, now).has_value();
        auto row = [&](NotificationKind kind) -> QWidget * {
            auto *made = new NotificationKindRow(
                kind, s.muteOf(kind, now), kindEnabled(s, kind, now), now,
                [this, kind](std::optional<MuteChoice> choice) { setMute(kind, choice); });
            m_kindRows << made;
            return made;
        };
        column->addWidget(new KitListGroup(QString(), QString(), {row(NotificationKind::global)}));
        column->addWidget(new KitListGroup(
            l10n.notificationsByType(), l10n.notificationsByTypeFooter(),
            {row(NotificationKind::globalCalls), row(NotificationKind::globalEvents),
             row(NotificationKind::globalEventsExe), row(NotificationKind::globalChats),
             row(NotificationKind::globalActors)}));
        std::vector<QWidget *> channels;
        for (NotificationChannel channel : allNotificationChannels()) {
            const bool on = s.isChannelOn(channel);
            m_channelsShown << on;
            auto *toggle = new StreamSwitch(on);
            toggle->setEnabled(!globalMuted);
            connect(toggle, &StreamSwitch::toggleRequested, this,
                    [this, channel](bool value) { setChannel(channel, value); });
            KitListRow::Options o;
            const bool email = channel == NotificationChannel::email;
            o.iconPath = kIcons + (email ? QStringLiteral("communication__email.svg")
                                         : QStringLiteral("custom_icons__mobile_phone.svg"));
            o.title = email ? l10n.notificationsChannelEmail() : l10n.notificationsChannelPush();
            o.subtitle =
                email ? l10n.notificationsChannelEmailDesc() : l10n.notificationsChannelPushDesc();
            o.trailing = toggle;
            if (!globalMuted)
                o.onTap = [this, channel, on] { setChannel(channel, !on); };
            auto *channelRow = new KitListRow(o);
            channelRow->setObjectName(QStringLiteral("notif-channel-") +
                                      notificationChannelName(channel));
            channelRow->setEnabled(!globalMuted);
            channels.push_back(channelRow);
        }
        column->addWidget(new KitListGroup(l10n.notificationsChannels(),
                                           l10n.notificationsChannelsFooter(), channels));
    }
    column->addStretch(1);
    m_body->addWidget(m_content);
}

} // namespace zel
