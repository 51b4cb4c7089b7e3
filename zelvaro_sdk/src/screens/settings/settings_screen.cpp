/*
 * Hosts the settings list and carries out its actions. Session changes, settings changes, a new
 * language and the two background loads all end in rebuild, which gathers the current values into
 * a fresh SettingsBody and swaps it for the old one. Row callbacks open routes, change settings or
 * start coroutines for logout and the call report. Those coroutines can outlive the screen, so
 * they hold it through a QPointer or leave it alone after waiting. The free functions hold the
 * logout dialog and the report sequence.
 */
#include "screens/settings/settings_screen.h"

#include "api/config.h"
#include "app_localizations.h"
#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/callkit/engine/call_kit.h"
#include "core/global_provider.h"
#include "core/routing/app_route.h"
#include "core/storage/app_database.h"
#include "core/storage/storage.h"
#include "core/ui/one_shot.h"
#include "providers/settings_notifier.h"
#include "providers/zel.h"
#include "screens/settings/review_controller.h"
#include "screens/settings/settings_body.h"
#include "screens/settings/whats_new_controller.h"
#include "utils/app_toast.h"
#include "utils/detached.h"
#include "utils/logger.h"
#include "zel_localization_scope.h"
#include "zel_modal_sheet.h"
#include "zel_page.h"

#include "theme/zel_theme_context.h"
#include <QCoroSignal>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zel {

namespace {
constexpr int kLogoutBoxWidth = 400;
// Applied on both sides, it leaves 400 - 2 * 24 = 352 pixels of the box width for the texts and
// buttons.
constexpr int kLogoutBoxPadding = 24;
} // namespace

// Opens the dialog, suspends until it is gone and returns true just for the "Log out" button. The
// context widget is used before the wait and not after it, so it may disappear while the dialog is
// open.
QCoro::Task<bool> confirmLogout(QWidget *context)
{
    ZelAnalytics::instance().track(ZelEvents::logoutConfirm(QStringLiteral("shown")));
    const AppLocalizations &l10n = ZelL10nContext::l10n(context);
    // The kit's dialog: a rounded box on the raised surface over the window's
    // barrier; Escape and a click on the barrier close it like Cancel.
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("logoutConfirmDialog"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(kLogoutBoxPadding, kLogoutBoxPadding, kLogoutBoxPadding,
                               kLogoutBoxPadding);
    column->setSpacing(16);
    auto *title = zelMakeLabel(l10n.settingsLogOutConfirmTitle());
    title->setObjectName(QStringLiteral("logoutConfirmTitle"));
    title->setAccessibleDescription(QStringLiteral("heading"));
    title->setWordWrap(true);
    zelStyleLabel(title, ZelThemeContext::zelText(context).headlineSmall,
                  ZelThemeContext::zel(context).textPrimary);
    auto *body = zelMakeLabel(l10n.settingsLogOutConfirmBody());
    body->setObjectName(QStringLiteral("logoutConfirmBody"));
    body->setWordWrap(true);
    zelStyleLabel(body, ZelThemeContext::zelText(context).bodyMedium,
                  ZelThemeContext::zel(context).textSecondary);
    column->addWidget(title);
    column->addWidget(body);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto *cancel = new QPushButton(l10n.commonCancel());
    cancel->setObjectName(QStringLiteral("logoutCancel"));
    cancel->setProperty("zelFlat", true);
    auto *confirm = new QPushButton(l10n.settingsLogOut());
    confirm->setObjectName(QStringLiteral("logoutConfirm"));
    confirm->setProperty("zelFilled", true);
    confirm->setProperty("zelDanger", true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addSpacing(8);
    column->addLayout(buttons);

    ZelModalSheet::Options options;
    options.centeredSize = QSize(kLogoutBoxWidth, 0);
    options.draggable = false;
    QPointer<ZelModalSheet> sheet = ZelModalSheet::open(context, box, options);
    // The answer arrives through a one-shot: it also fires when the box goes
    // with its window. Any way of closing other than "Log out" counts as "no".
    OneShot answered;
    // Shared between the click handler and this coroutine, so the flag stays valid whichever of
    // them ends first.
    auto confirmed = std::make_shared<bool>(false);
    if (sheet) {
        QObject::connect(cancel, &QPushButton::clicked, sheet.data(), &ZelModalSheet::dismiss);
        // The flag must be set before dismiss: closing fires the one-shot, and the waiting code
        // then reads the flag.
        QObject::connect(confirm, &QPushButton::clicked, sheet.data(),
                         [sheet, confirmed]() mutable {
                             *confirmed = true;
                             if (sheet)
                                 sheet->dismiss();
                         });
        QObject::connect(sheet.data(), &ZelModalSheet::closed,
                         [answered]() mutable { answered.fire(); });
        QObject::connect(sheet.data(), &QObject::destroyed,
                         [answered]() mutable { answered.fire(); });
        // The safe answer has the keyboard first.
        cancel->setFocus(Qt::OtherFocusReason);
    } else {
        // With no sheet there is nothing that could answer, so the wait is released here and the
        // result stays false.
        answered.fire();
    }
    auto wait = answered.wait();
    co_await std::move(wait);
    ZelAnalytics::instance().track(ZelEvents::logoutConfirm(
        *confirmed ? QStringLiteral("confirmed") : QStringLiteral("cancelled")));
    co_return *confirmed;
}

// Writes the snapshot as one log line of key=value pairs in key order: a=1 and b=true give "call
// diagnostic report a=1 b=true". A value that QVariant can't turn into a string, such as a nested
// map, leaves nothing after the equals sign. There is nothing to wait for; co_return is what makes
// this a coroutine.
QCoro::Task<> sendCallDiagnostics()
{
    const QVariantMap snapshot = CallKit::instance().diagnosticSnapshot();
    QStringList pairs;
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it)
        pairs << it.key() + QLatin1Char('=') + it.value().toString();
    // The report's trace: the snapshot holds no secret (no token, no address).
    slog().info(QStringLiteral("call diagnostic report ") + pairs.join(QLatin1Char(' ')));
    co_return;
}

// Runs send, then after, then shows the toast, each step waiting for the one before. Either
// function may be empty and is then skipped. An exception from one of them ends the sequence, so
// no toast claims success.
QCoro::Task<> reportCallIssueWithConfirmation(QWidget *context,
                                              std::function<QCoro::Task<>()> after,
                                              std::function<QCoro::Task<>()> send)
{
    QPointer<QWidget> host(context);
    // Read before the first suspension, because the context may be gone afterwards.
    const QString message = ZelL10nContext::l10n(context).settingsDiagnosticSent();
    if (send) {
        auto sending = send();
        co_await std::move(sending);
    }
    if (after) {
        auto afterStep = after();
        co_await std::move(afterStep);
    }
    if (host && host->window())
        AppToast::toast(host, message);
}

SettingsScreen::SettingsScreen(QWidget *parent)
    : ZelWidget(parent)
    , m_content(new QWidget)
{
    setObjectName(QStringLiteral("SettingsScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_content);
    m_content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto *contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    ZelPage::Options options;
    options.title = ZelL10nContext::l10n(this).settingsTitle();
    // SettingsBody brings its own large title, so the page goes without an app bar.
    options.withAppBar = false;
    options.maxWidth = 640;
    options.keyboardPadding = true;
    layout->addWidget(new ZelPage(scroll, options));

    connect(&zelNotifier(), &Zel::changed, this, &SettingsScreen::rebuild);
    connect(&GlobalProvider::instance().read<Settings>(), &Settings::changed, this,
            &SettingsScreen::rebuild);
    // The list appears at once without count and version; each load below rebuilds it when its
    // value arrives.
    rebuild();
    detached(loadCount(), QStringLiteral("settings_workspaces_count"));
    detached(loadVersion(), QStringLiteral("settings_version"));
}

QCoro::Task<> SettingsScreen::loadCount()
{
    // The screen can be destroyed during the wait, so members may be touched only after this
    // pointer has been checked.
    QPointer<SettingsScreen> self(this);
    try {
        auto all = Storage::db().getWorkspacesAll();
        const auto rows = co_await std::move(all);
        if (!self)
            co_return;
        m_count = int(rows.size());
        rebuild();
    } catch (...) {
        // The row just shows no value.
    }
}

QCoro::Task<> SettingsScreen::loadVersion()
{
    QPointer<SettingsScreen> self(this);
    auto read = Config::getAppVersion();
    const QString text = co_await std::move(read);
    if (!self)
        co_return;
    // "1.0.67+77" reads "1.0.67 (77)"; without a build number only the version.
    const qsizetype plus = text.indexOf(QLatin1Char('+'));
    // For "1.0.67+77" the plus is at index 6: left(6) gives "1.0.67" and mid(7) gives "77".
    m_version =
        plus < 0 ? text
                 : text.left(plus) + QStringLiteral(" (") + text.mid(plus + 1) + QLatin1Char(')');
    rebuild();
}

// The list takes its strings while being constructed, so a new language needs a new list.
void SettingsScreen::retranslate()
{
    rebuild();
}

void SettingsScreen::rebuild()
{
    const ZelState &session = zelNotifier().state();
    const ZelSettings &prefs = GlobalProvider::instance().read<Settings>().state();
    SettingsBody::Input in;
    // Without a user the id stays 0 and the name and login stay empty; without a workspace the
    // list falls back to its generic title.
    if (session.user) {
        in.saId = session.user->saId;
        in.name = session.user->nick;
        in.login = session.user->login;
    }
    if (session.workspace)
        in.workspaceName = session.workspace->name;
    // A push setting that was never stored counts as off.
    in.pushOn = prefs.isPushEnabled.value_or(false);
    in.dark = prefs.brightness == ZelBrightness::dark;
    in.version = m_version;
    in.workspacesCount = m_count;
    QPointer<SettingsScreen> self(this);
    in.onWorkspace = [] { Routes::workspaces.push(); };
    in.onPushChange = [](bool on) {
        ZelAnalytics::instance().track(ZelEvents::settingChanged(
            QStringLiteral("notifications"), on ? QStringLiteral("on") : QStringLiteral("off")));
        Settings &settings = GlobalProvider::instance().read<Settings>();
        // The new value is the opposite of the live setting, while the argument feeds the event.
        // With push off, the switch passes true and setPush also gets true.
        detached(settings.setPush(!settings.state().isPushEnabled.value_or(false)),
                 QStringLiteral("settings_push"));
    };
    in.onDarkChange = [](bool on) {
        ZelAnalytics::instance().track(ZelEvents::settingChanged(
            QStringLiteral("dark_theme"), on ? QStringLiteral("on") : QStringLiteral("off")));
        detached(GlobalProvider::instance().read<Settings>().toggleTheme(),
                 QStringLiteral("settings_theme"));
    };
    in.onReportCallProblem = [self] {
        if (self)
            detached(self->reportCallProblem(), QStringLiteral("settings_report_call"));
    };
    in.onAccount = [] { Routes::settingsAccount.push(); };
    in.onLogout = [self] {
        if (self)
            detached(self->logout(), QStringLiteral("settings_logout"));
    };
    in.onNotificationSettings = [] { Routes::settingsNotifications.push(); };
    in.onWhatsNew = [self] {
        if (self)
            detached(appWhatsNew().showFromSettings(self), QStringLiteral("settings_whats_new"));
    };
    in.onLanguage = [] { Routes::settingsLanguage.push(); };

    auto *next = new SettingsBody(std::move(in));
    if (m_body) {
        // The layout hands back the old item, which is deleted here. The old body is hidden now
        // and destroyed later from the event loop, since one of its own handlers may still be
        // running.
        delete m_content->layout()->replaceWidget(m_body, next);
        m_body->hide();
        m_body->deleteLater();
    } else {
        m_content->layout()->addWidget(next);
    }
    // Added to a shown screen, a new child stays hidden until shown.
    if (m_content->isVisible())
        next->show();
    // Updated after the swap, which needs the old pointer, and before the signal, so listeners
    // find the new body.
    m_body = next;
    Q_EMIT rebuilt();
}

// Logs out only if the user agreed and the screen still exists. Nothing of the screen is used
// after the second wait, as it may not survive the end of the session.
QCoro::Task<> SettingsScreen::logout()
{
    QPointer<SettingsScreen> self(this);
    auto ask = confirmLogout(this);
    const bool confirmed = co_await std::move(ask);
    if (!confirmed || !self)
        co_return;
    auto out = zelNotifier().logout();
    co_await std::move(out);
}

QCoro::Task<> SettingsScreen::reportCallProblem()
{
    // The argument order is not the running order: the diagnostics, passed last, run first, and
    // the review controller is told afterwards.
    auto report = reportCallIssueWithConfirmation(
        this, [] { return appReview().issueReported(); }, [] { return sendCallDiagnostics(); });
    co_await std::move(report);
}

} // namespace zel
