// The settings and language screens offscreen, with real clicks: what the
// rows show from the session, the preferences and the local database, what
// they report, and what they change.
#include "app_localizations.h"
#include "core/analytics/zel_analytics.h"
#include "core/callkit/engine/call_kit.h"
#include "core/global_provider.h"
#include "core/routing/zel_router.h"
#include "core/storage/app_database.h"
#include "core/storage/storage.h"
#include "fake_analytics_client.h"
#include "kit_check_box.h"
#include "kit_list_row.h"
#include "kit_toast.h"
#include "providers/settings_notifier.h"
#include "providers/zel.h"
#include "screens/settings/settings_account_screen.h"
#include "screens/settings/settings_body.h"
#include "screens/settings/settings_language_screen.h"
#include "screens/settings/settings_screen.h"
#include "screens/workspaces/streams_dialog.h"
#include "theme/zel_theme.h"
#include "theme/zel_theme_context.h"
#include "utils/logger.h"
#include "zel_l10n.h"
#include "zel_localization_scope.h"
#include "zel_modal_sheet.h"
#include "zel_page.h"

#include <QCheckBox>
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace zel;

namespace {
// Matches by prefix: asking for "logout" would also return the "logout_confirm" lines. Where that
// matters, a test compares whole lines.
QStringList events(const QStringList &log, const QString &name)
{
    QStringList out;
    for (const QString &line : log)
        if (line.startsWith(QStringLiteral("capture ") + name))
            out << line;
    return out;
}

// One object for the whole run, so what a test changes stays until init() resets it.
Settings &settings()
{
    return GlobalProvider::instance().read<Settings>();
}

// Puts the state in place directly, with no sign-in behind it, and replaces the previous state as
// a whole. The nick holds markup on purpose: workspaceRow checks that it is shown as typed.
void signIn(bool withWorkspace)
{
    ZelState state;
    ZelUser user;
    user.saId = 7;
    user.nick = QStringLiteral("<b>Alice</b> Martin");
    user.login = QStringLiteral("alice@example.org");
    state.user = user;
    if (withWorkspace) {
        ZelSelectedWorkspace ws;
        ws.id = QStringLiteral("ws-acme");
        ws.name = QStringLiteral("Acme");
        state.workspace = ws;
    }
    zelNotifier().setStateForTest(state);
}
} // namespace

class TestSettingsScreens : public QObject
{
    Q_OBJECT
    QStringList m_log;
    // Owns the scopes and the screen through Qt's parent chain. Pointers to them, m_l10n included,
    // are valid only until the window is replaced or reset.
    std::unique_ptr<QWidget> m_window;
    ZelLocalizationScope *m_l10n = nullptr;

    // Takes ownership of the screen and destroys the window of an earlier call. Returns null when
    // the window is not exposed in time, so callers check the result before they use it.
    template <class T> T *show(T *screen)
    {
        m_window = std::make_unique<QWidget>();
        new ZelThemeScope(m_window.get(), ZelTheme::light());
        m_l10n = new ZelLocalizationScope(m_window.get());
        // Ties the texts to the language setting, which is what lets languageScreenChoices see the
        // title change while the screen is open.
        m_l10n->follow(&settings().languageSource());
        screen->setParent(m_window.get());
        m_window->resize(480, 1000);
        // The window has no layout, so the screen gets its size by hand, the same as the window's.
        screen->setGeometry(0, 0, 480, 1000);
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            return nullptr;
        return screen;
    }

    // The message the window shows: the kit's toast, or the plain stand-in
    // when no presenter is installed.
    QString toastText() const
    {
        // The answer is empty while neither widget exists, so a caller can poll with QTRY_COMPARE
        // until the message turns up.
        if (auto *toast = m_window->findChild<KitToast *>())
            return toast->message();
        if (auto *label = m_window->findChild<QLabel *>(QStringLiteral("AppToast")))
            return label->text();
        return {};
    }

    // Looked up on every call and not kept, because the screen may rebuild its list. Null unless a
    // SettingsScreen is in the window.
    SettingsBody *body() const
    {
        auto *screen = m_window->findChild<SettingsScreen *>();
        return screen ? screen->body() : nullptr;
    }

    // Clicks at half height, 20 px from the left edge and so away from the row's trailing end. A
    // missing row is recorded as a failure, but the check returns from tap() only; the calling
    // test runs on. A SettingsScreen has to be shown first.
    void tap(const QString &row)
    {
        KitListRow *r = body()->row(row);
        QVERIFY2(r, qPrintable(row));
        QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(20, r->height() / 2));
    }

private Q_SLOTS:
    void initTestCase()
    {
        ZelAnalytics::instance().setClient(std::make_unique<FakeAnalyticsClient>(&m_log));
        QCoro::waitFor(ZelAnalytics::instance().initPosthog());
        // Pins the system language, so the tests that follow the system expect "English" on every
        // machine.
        Settings::systemLocales = [] { return QStringList{QStringLiteral("en")}; };
        // Where the rows lead, without building the screens behind them.
        QList<RouteDef> routes;
        // The paths that the tests compare with screenPath(). Each one builds an empty widget, so
        // a test sees where a row leads and nothing of the target screen.
        for (const char *path : {"/settings", "/settings/account", "/workspaces",
                                 "/settings/notifications", "/settings/language"})
            routes.append(
                {QString::fromLatin1(path), {}, [](const RoutePage &) { return new QWidget; }});
        ZelRouter::instance().setRoutes(routes);
    }
    void init()
    {
        // The stored keys go before the settings are reset and loaded again below; in the other
        // order init() could read back what an earlier test left.
        for (const char *key : {"theme", "language", "push", "review_first_seen_ms",
                                "review_last_issue_ms", "review_good_calls"})
            Storage::settings().remove(QString::fromLatin1(key));
        settings().resetForTest();
        QCoro::waitFor(settings().init());
        QCoro::waitFor(Storage::db().logout());
        // A known starting point: a test that finds another path afterwards knows that its own tap
        // led there.
        ZelRouter::instance().go(QStringLiteral("/settings"));
        signIn(true);
        // Comes last, so events captured by the steps above do not count in tests that compare the
        // whole list.
        m_log.clear();
    }
    void cleanup()
    {
        // The window goes before the locale is reset, so no open screen has to follow that change.
        // The reset also covers a test that stopped half-way with a language chosen.
        m_window.reset();
        QCoro::waitFor(settings().setLocale(std::nullopt));
    }

    // Title and value have different sources. The title is the name of the workspace in the
    // session, or "Workspace" without one; the value counts the database rows, with a singular for
    // 1 and a plural for 3.
    void workspaceRow_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("value");
        QTest::newRow("none selected, none stored") << false << 0 << "Workspace"
                                                    << "";
        QTest::newRow("one stored") << true << 1 << "Acme"
                                    << "1 workspace";
        QTest::newRow("three stored") << true << 3 << "Acme"
                                      << "3 workspaces";
    }
    void workspaceRow()
    {
        QFETCH(bool, selected);
        QFETCH(int, stored);
        QFETCH(QString, title);
        QFETCH(QString, value);
        signIn(selected);
        // The ids run from ws-0 and never equal the selected ws-acme, so the title "Acme" can only
        // come from the session.
        for (int i = 0; i < stored; ++i)
            QCoro::waitFor(Storage::db().upsertWorkspace(
                QStringLiteral("ws-%1").arg(i), QStringLiteral("W%1").arg(i),
                QStringLiteral("active"), QStringLiteral("https://zel.test")));
        auto *screen = show(new SettingsScreen);
        QVERIFY(screen);
        // The count arrives after the screen is shown and the list is rebuilt for it. Rows are
        // fetched only after this wait, since a pointer taken earlier could belong to the old
        // list.
        QTRY_VERIFY(screen->workspacesCount().has_value());
        KitListRow *row = body()->row(QStringLiteral("workspace"));
        // The rebuilt list is the one shown.
        QVERIFY(body()->isVisible());
        QVERIFY(row->isVisible());
        QCOMPARE(row->titleLabel()->text(), title);
        // A row may have no value label at all, which counts as an empty value here.
        QCOMPARE(row->valueLabel() ? row->valueLabel()->text() : QString(), value);
        // Names and logins are plain text.
        KitListRow *profile = body()->row(QStringLiteral("profile"));
        QCOMPARE(profile->titleLabel()->text(), QStringLiteral("<b>Alice</b> Martin"));
        QCOMPARE(profile->titleLabel()->textFormat(), Qt::PlainText);
        // The version is filled in later as well, so the test waits for some text first and then
        // compares it exactly.
        QTRY_VERIFY(!body()->findChild<SettingsValueText *>()->text().isEmpty());
        QCOMPARE(body()->findChild<SettingsValueText *>()->text(), QStringLiteral("1.0.67"));
        // A picture to look at; nothing compares it, and each data row overwrites the one before.
        const QString shot = QDir::temp().filePath(QStringLiteral("settings_screen.png"));
        m_window->grab().save(shot);
    }

    // "profile" and "account" open the same page but report different controls, so the route alone
    // would not tell them apart.
    void rowsReportTheirControl_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("route");
        QTest::newRow("profile") << "profile"
                                 << "/settings/account";
        QTest::newRow("account") << "account"
                                 << "/settings/account";
        QTest::newRow("workspace") << "workspace"
                                   << "/workspaces";
        QTest::newRow("notification settings") << "notification_settings"
                                               << "/settings/notifications";
    }
    void rowsReportTheirControl()
    {
        QFETCH(QString, row);
        QFETCH(QString, route);
        QVERIFY(show(new SettingsScreen));
        tap(row);
        // Compares the complete list: one tap gives exactly one event, and its control has the
        // same name as the row.
        QCOMPARE(events(m_log, "ui_control"),
                 QStringList{"capture ui_control screen=settings,control=" + row});
        QCOMPARE(ZelRouter::instance().screenPath(), route);
    }

    void languageRowReportsNothing()
    {
        QVERIFY(show(new SettingsScreen));
        KitListRow *row = body()->row(QStringLiteral("language"));
        // No language is stored after init(), so the row shows the name of the system language
        // pinned in initTestCase().
        QCOMPARE(row->valueLabel()->text(), QStringLiteral("English"));
        tap(QStringLiteral("language"));
        QVERIFY(events(m_log, "ui_control").isEmpty());
        QCOMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/settings/language"));
    }

    // Never stored: off; flipping asks for push, which changes nothing here.
    void pushSwitchNeverStored()
    {
        // "Never stored" is an empty optional, not false. The end of the test checks that it is
        // still empty.
        QVERIFY(!settings().state().isPushEnabled.has_value());
        QVERIFY(show(new SettingsScreen));
        QVERIFY(!body()->pushSwitch()->isChecked());
        // The event reports what the user asked for, "on", even though neither the setting nor the
        // switch changes.
        QTest::mouseClick(body()->pushSwitch(), Qt::LeftButton);
        QCOMPARE(events(m_log, "setting_changed"),
                 QStringList{"capture setting_changed setting=notifications,value=on"});
        // Checking that something did not happen needs a real wait: QTRY_VERIFY would succeed at
        // once, before a late write could show up.
        QTest::qWait(50);
        QVERIFY(!Storage::settings().contains(QStringLiteral("push")));
        QVERIFY(!settings().state().isPushEnabled.has_value());
        QVERIFY(!body()->pushSwitch()->isChecked());
    }

    void darkSwitchTogglesTheTheme()
    {
        QVERIFY(show(new SettingsScreen));
        QVERIFY(!body()->darkSwitch()->isChecked());
        QTest::mouseClick(body()->darkSwitch(), Qt::LeftButton);
        // The change is not complete when the click returns, so the state is polled. The stored
        // value is compared right after it and has to be written by then.
        QTRY_COMPARE(settings().state().brightness, ZelBrightness::dark);
        QCOMPARE(Storage::settings().value(QStringLiteral("theme")).toString(),
                 QStringLiteral("dark"));
        QTRY_VERIFY(body()->darkSwitch()->isChecked());
        // Tapping the row flips it back.
        tap(QStringLiteral("dark_theme"));
        QTRY_COMPARE(settings().state().brightness, ZelBrightness::light);
        // Switch and row report the same event, told apart only by the value, in the order of the
        // clicks.
        QCOMPARE(events(m_log, "setting_changed"),
                 (QStringList{"capture setting_changed setting=dark_theme,value=on",
                              "capture setting_changed setting=dark_theme,value=off"}));
    }

    // Cancel, Escape and a click on the barrier all answer "no": the steps
    // "shown" and "cancelled" and nothing else.
    void cancellingSignOutChangesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("escape") << "escape";
        QTest::newRow("barrier") << "barrier";
    }
    void cancellingSignOutChangesNothing()
    {
        QFETCH(QString, how);
        QVERIFY(show(new SettingsScreen));
        // The Escape case needs an active window, because the key is sent to the window and not to
        // a certain widget.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_log.clear();
        tap(QStringLiteral("logout"));
        // A QPointer turns null when the box is deleted, so the wait after the click can accept a
        // box that is gone as well as one that is hidden.
        QPointer<QWidget> box;
        // The macro evaluates its expression again on each try, so the assignment inside repeats
        // the lookup until the box exists.
        QTRY_VERIFY((box = m_window->findChild<QWidget *>(QStringLiteral("logoutConfirmDialog"))));
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->findChild<QLabel *>(QStringLiteral("logoutConfirmTitle"))->text(),
                 QStringLiteral("Log out?"));
        QCOMPARE(box->findChild<QLabel *>(QStringLiteral("logoutConfirmBody"))->text(),
                 QStringLiteral(
                     "You will need to sign in again to see your events, chats and meetings."));
        // Escape and the barrier click go through the native window, so Qt picks the receiver as
        // it does for real input. The point (10, 10) is outside the box: 400 px centred in 480
        // leave 40 px free on each side.
        if (how == QLatin1String("cancel"))
            QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("logoutCancel")),
                              Qt::LeftButton);
        else if (how == QLatin1String("escape"))
            QTest::keyClick(m_window->windowHandle(), Qt::Key_Escape);
        else
            QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_VERIFY(!box || !box->isVisible());
        // The second step may be captured after the box has closed, so the count is awaited before
        // the lines are compared.
        QTRY_COMPARE(events(m_log, "logout_confirm").size(), 2);
        QCOMPARE(events(m_log, "logout_confirm"),
                 (QStringList{"capture logout_confirm step=shown",
                              "capture logout_confirm step=cancelled"}));
        // Leaves time for a sign-out that must not come; the user, the route and the log are
        // checked only after it.
        QTest::qWait(50);
        QVERIFY(zelNotifier().state().user);
        QCOMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/settings"));
        QCOMPARE(events(m_log, "ui_control"),
                 QStringList{"capture ui_control screen=settings,control=logout"});
        // Needs the exact line, since the "logout_confirm" events begin with the same text.
        for (const QString &line : std::as_const(m_log))
            QVERIFY2(line != QLatin1String("capture logout"), "signed out");
    }

    // The box is the kit's dialog over the window (the client's root view
    // is a child of a window that carries no theme): it takes the page's
    // theme, sits in the middle on the raised surface with rounded corners
    // and the kit's padding over the barrier, and its buttons are the kit's.
    void signOutBoxIsTheKitsDialog()
    {
        QWidget window;
        window.resize(480, 600);
        auto *column = new QVBoxLayout(&window);
        // Without margins the page reaches the window's edge, so the pixel at (5, 5) belongs to
        // the page.
        column->setContentsMargins(0, 0, 0, 0);
        auto *page = new QWidget;
        column->addWidget(page);
        // The dark theme is set on the page only. The box hangs over the window, so it can get
        // this theme only by way of the anchor.
        new ZelThemeScope(page, ZelTheme::dark());
        auto *anchor = new QLabel(QStringLiteral("page"), page);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Taken before the box opens; the same pixel is read again later to show that the barrier
        // covers the page.
        const QColor pageColor = window.grab().toImage().pixelColor(5, 5);
        // The task is kept while the box is open and awaited only at the end, so the test can
        // inspect the box in between.
        auto answer = confirmLogout(anchor);
        QPointer<QWidget> box;
        QTRY_VERIFY((box = window.findChild<QWidget *>(QStringLiteral("logoutConfirmDialog"))));
        ZelModalSheet *sheet = ZelModalSheet::of(box);
        QVERIFY(sheet);
        QCOMPARE(ZelThemeContext::theme(box), ZelTheme::dark());
        const ZelColors &dark = ZelColors::dark();
        auto *confirm = box->findChild<QPushButton *>(QStringLiteral("logoutConfirm"));
        // Computed anew on each call, in the box's coordinates, because the button still changes
        // its size while the styling is applied.
        const auto confirmBoxNow = [&] {
            return QRect(confirm->mapTo(box, QPoint(0, 0)), confirm->size());
        };
        // Once the buttons took the kit's look, the box fits them.
        QTRY_COMPARE(box->height() - confirmBoxNow().bottom() - 1, 24);
        // In the middle of the window, 400 wide, as tall as its text.
        const QRect panel = sheet->panel()->geometry();
        QCOMPARE(panel.width(), 400);
        // QRect::center() rounds down: a panel from 40 to 439 has its centre at 239, while half of
        // 480 is 240. The tolerance of 1 allows for that.
        QVERIFY(qAbs(panel.center().x() - window.width() / 2) <= 1);
        QVERIFY(qAbs(panel.center().y() - window.height() / 2) <= 1);
        // Half of the window's 600 px, which rules out a panel stretched to the full height.
        QVERIFY(panel.height() < 300);
        // The kit's padding around the text and the buttons.
        auto *title = box->findChild<QLabel *>(QStringLiteral("logoutConfirmTitle"));
        QCOMPARE(title->mapTo(box, QPoint(0, 0)), QPoint(24, 24));
        QCOMPARE(box->width() - confirmBoxNow().right() - 1, 24);
        // A font sized in pixels reports -1 as its point size and the other way round, so one of
        // the two comparisons is enough.
        QVERIFY(title->font().pixelSize() > anchor->font().pixelSize() ||
                title->font().pointSizeF() > anchor->font().pointSizeF());
        const QImage shot = window.grab().toImage();
        shot.save(QDir::temp().filePath(QStringLiteral("zel_logout_box.png")));
        // The raised surface inside, rounded corners, the barrier outside.
        const QColor inside = shot.pixelColor(panel.left() + 30, panel.top() + 8);
        QCOMPARE(inside, dark.surfaceRaised.q());
        // One pixel in from the corner: square corners would show the surface colour here, rounded
        // ones leave it to what lies behind.
        const QColor corner = shot.pixelColor(panel.topLeft() + QPoint(1, 1));
        QVERIFY2(corner != dark.surfaceRaised.q(), qPrintable(corner.name()));
        const QColor barrier = shot.pixelColor(5, 5);
        QVERIFY2(barrier != pageColor, qPrintable(barrier.name()));
        QVERIFY(barrier != inside);
        // The kit's buttons: the danger fill on "Log out".
        const QImage drawn = confirm->grab().toImage();
        // Read 6 px above the middle of the button, a spot that has to show the fill and not the
        // label.
        QCOMPARE(drawn.pixelColor(drawn.width() / 2, drawn.height() / 2 - 6), dark.error.fill.q());
        // Closing the sheet without a choice counts as "no". It also lets the task finish before
        // the window it works on goes out of scope.
        sheet->dismiss();
        QVERIFY(!QCoro::waitFor(std::move(answer)));
    }

    // "Log out" answers yes.
    void confirmingSignOutAnswersYes()
    {
        QWidget window;
        window.resize(480, 600);
        auto *anchor = new QLabel(QStringLiteral("page"), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto answer = confirmLogout(anchor);
        QPointer<QWidget> box;
        QTRY_VERIFY((box = window.findChild<QWidget *>(QStringLiteral("logoutConfirmDialog"))));
        QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("logoutConfirm")),
                          Qt::LeftButton);
        // The click has already given the answer; the wait only runs the event loop until the task
        // returns it.
        QVERIFY(QCoro::waitFor(std::move(answer)));
        // Stricter than in the cancel test: the box has to be deleted, not just hidden.
        QTRY_VERIFY(!box);
    }

    // Without a call the report is still sent: the snapshot goes to the log
    // (nothing secret in it), the issue is recorded, the message shows.
    void reportingACallProblem()
    {
        QStringList lines;
        // Picks the report out of everything logged meanwhile and puts the logger's name in front,
        // so the check below covers the name too.
        const int listener = Logger::addListener([&](const LogRecord &r) {
            if (r.message.startsWith(QLatin1String("call diagnostic report")))
                lines << r.loggerName + QLatin1Char(' ') + r.message;
        });
        QVERIFY(show(new SettingsScreen));
        tap(QStringLiteral("report_call_problem"));
        // The message is the sign that the report went out, so the captured lines are counted only
        // after it.
        QTRY_COMPARE(toastText(), QStringLiteral("Diagnostic report sent"));
        Logger::removeListener(listener);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith(QLatin1String("zel call diagnostic report ")),
                 qPrintable(lines[0]));
        // The engine's snapshot of a room that never connected.
        QVERIFY2(lines[0].contains(QLatin1String("lk_connection_state=disconnected")),
                 qPrintable(lines[0]));
        QVERIFY(lines[0].contains(QLatin1String("lk_local_participant=false")));
        QVERIFY(lines[0].contains(QLatin1String("mic_enabled=false")));
        QVERIFY(!lines[0].contains(QLatin1String("token"), Qt::CaseInsensitive));
        // The issue is stored by an operation of its own that may end after the message shows, so
        // the key is awaited.
        QTRY_VERIFY(Storage::settings().contains(QStringLiteral("review_last_issue_ms")));
        QCOMPARE(Storage::settings().value(QStringLiteral("review_good_calls")).toInt(), 0);
        QCOMPARE(events(m_log, "ui_control"),
                 QStringList{"capture ui_control screen=settings,control=report_call_problem"});
    }

    // A user without nick and login: both information rows are empty.
    void accountWithoutNickAndLogin()
    {
        // Replaces the user that init() signed in. The rows are still built and simply show no
        // text.
        ZelState state;
        ZelUser user;
        user.nick.clear();
        user.login.clear();
        state.user = user;
        zelNotifier().setStateForTest(state);
        auto *screen = show(new SettingsAccountScreen);
        QVERIFY(screen);
        QCOMPARE(screen->body()->nameValue()->text(), QString());
        QCOMPARE(screen->body()->loginValue()->text(), QString());
        QCOMPARE(screen->body()->deleteRow()->titleLabel()->text(),
                 QStringLiteral("Delete Account"));
        const QString shot = QDir::temp().filePath(QStringLiteral("account_screen.png"));
        m_window->grab().save(shot);
    }

    // The acknowledgement gates the button: off at first and after two toggles.
    void deleteButtonFollowsTheAcknowledgement()
    {
        auto *screen = show(new SettingsAccountDeleteConfirmScreen(QStringLiteral("t")));
        QVERIFY(screen);
        QVERIFY(!screen->deleteButton()->isEnabled());
        // The kit's check box, not the platform's.
        QVERIFY(qobject_cast<KitCheckBox *>(screen->checkBox()));
        // The clicks land 5 px from the line's right end, so they show that the whole line toggles
        // and not just the check box.
        QWidget *line = screen->acknowledgeLine();
        for (int i = 0; i < 2; ++i)
            QTest::mouseClick(line, Qt::LeftButton, {},
                              QPoint(line->width() - 5, line->height() / 2));
        QVERIFY(!screen->acknowledged());
        QVERIFY(!screen->deleteButton()->isEnabled());
        // The third toggle leaves the acknowledgement on and enables the button. The fourth, on
        // the check box itself, switches both off again, so the two ways to toggle share one
        // state.
        QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(line->width() - 5, line->height() / 2));
        QVERIFY(screen->acknowledged());
        QVERIFY(screen->checkBox()->isChecked());
        QVERIFY(screen->deleteButton()->isEnabled());
        QTest::mouseClick(screen->checkBox(), Qt::LeftButton);
        QVERIFY(!screen->deleteButton()->isEnabled());
        const QString shot = QDir::temp().filePath(QStringLiteral("delete_confirm.png"));
        m_window->grab().save(shot);
    }

    void languageListOrder()
    {
        const QList<LanguageEntry> &list = languagesByName();
        // A language added or dropped has to change this number as well.
        QCOMPARE(list.size(), 52);
        QStringList names;
        for (const LanguageEntry &e : list)
            names << e.name;
        QCOMPARE(names.mid(0, 3),
                 (QStringList{"Azərbaycan dili", "Bahasa Indonesia", "Bahasa Melayu"}));
        // The order goes by character code and not by any alphabet: Hangul (U+D55C) comes after
        // the Chinese and Japanese names (U+65E5, U+7B80, U+7E41).
        QCOMPARE(names.last(), QStringLiteral("한국어"));
        const int ja = names.indexOf(QStringLiteral("日本語"));
        QVERIFY(ja > 0);
        QVERIFY(names.indexOf(QStringLiteral("简体中文")) > ja);
        QVERIFY(names.indexOf(QStringLiteral("繁體中文")) > ja);
        // By the same rule Č (U+010C) comes after T (U+0054), although a Czech reader would look
        // for it near C.
        QVERIFY(names.indexOf(QStringLiteral("Čeština")) > names.indexOf(QStringLiteral("Türkçe")));
        QStringList sorted = names;
        // QString::compare ignores the machine's locale, so the expected order is the same
        // everywhere; a locale-aware comparison would sort Č differently.
        std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
            return QString::compare(a, b, Qt::CaseSensitive) < 0;
        });
        QCOMPARE(names, sorted);
    }

    void languageScreenChoices()
    {
        auto *screen = show(new SettingsLanguageScreen);
        QVERIFY(screen);
        // Following the system: only the first row is checked, with the name.
        QCOMPARE(screen->systemRow()->trailingKind(), KitListRow::Trailing::check);
        for (KitListRow *row : screen->languageRows())
            QVERIFY(row->trailingKind() != KitListRow::Trailing::check);
        // Gathers every label under the row, so the check does not depend on which one carries the
        // language name. The labels are read anew on each call.
        const auto texts = [&] {
            QStringList out;
            for (QLabel *l : screen->systemRow()->findChildren<QLabel *>())
                out << l->text();
            return out;
        };
        QVERIFY(texts().contains(QStringLiteral("English")));

        // English: stored, reported, checked.
        KitListRow *english = nullptr;
        for (KitListRow *row : screen->languageRows())
            if (row->titleLabel()->text() == QLatin1String("English"))
                english = row;
        QVERIFY(english);
        QTest::mouseClick(english, Qt::LeftButton, {}, QPoint(20, english->height() / 2));
        // The language is stored some time after the click; once it is there, the event is
        // expected to be in the log too.
        QTRY_COMPARE(Storage::settings().value(QStringLiteral("language")).toString(),
                     QStringLiteral("en"));
        QCOMPARE(events(m_log, "setting_changed"),
                 QStringList{"capture setting_changed setting=language,value=en"});
        QTRY_VERIFY(screen->systemRow()->trailingKind() != KitListRow::Trailing::check);
        // The count matters: without it the loop would also pass with no row checked at all.
        int checked = 0;
        for (KitListRow *row : screen->languageRows())
            if (row->trailingKind() == KitListRow::Trailing::check) {
                ++checked;
                QCOMPARE(row->titleLabel()->text(), QStringLiteral("English"));
            }
        QCOMPARE(checked, 1);

        // Deutsch: the screen's texts change at once; the names stay.
        KitListRow *german = nullptr;
        for (KitListRow *row : screen->languageRows())
            if (row->titleLabel()->text() == QLatin1String("Deutsch"))
                german = row;
        QTest::mouseClick(german, Qt::LeftButton, {}, QPoint(20, german->height() / 2));
        // The expected title comes from the translations, so rewording the German text does not
        // break the test. The next check makes sure it differs from the English title; otherwise
        // the wait could end before anything changed.
        const QString germanTitle = ZelL10n::of(ZelLocale::fromName("de")).languageTitle();
        QVERIFY(germanTitle != QLatin1String("Select Language"));
        QTRY_COMPARE(screen->findChild<ZelPage *>()->titleLabel()->text(), germanTitle);
        // The title is wide enough for the new text, not the old one's width.
        QLabel *title = screen->findChild<ZelPage *>()->titleLabel();
        // Measures the text in the label's own font; on failure the message gives both widths.
        QVERIFY2(title->width() >= title->fontMetrics().horizontalAdvance(germanTitle),
                 qPrintable(QStringLiteral("%1 < %2")
                                .arg(title->width())
                                .arg(title->fontMetrics().horizontalAdvance(germanTitle))));
        QVERIFY(screen->systemRow()->titleLabel()->text() != QLatin1String("System language"));
        const QString shot = QDir::temp().filePath(QStringLiteral("language_screen.png"));
        m_window->grab().save(shot);

        // The system row removes the stored language.
        QTest::mouseClick(screen->systemRow(), Qt::LeftButton, {},
                          QPoint(20, screen->systemRow()->height() / 2));
        // Following the system is stored as a missing key, while the event names it "system". Only
        // the last event is compared, because the two language choices above reported their own.
        QTRY_VERIFY(!Storage::settings().contains(QStringLiteral("language")));
        QTRY_COMPARE(screen->systemRow()->trailingKind(), KitListRow::Trailing::check);
        QCOMPARE(events(m_log, "setting_changed").last(),
                 QStringLiteral("capture setting_changed setting=language,value=system"));
    }
};

// The macro creates the application object before the test class, which the windows in these tests
// depend on.
QTEST_MAIN(TestSettingsScreens)
#include "tst_settings_screens.moc"
