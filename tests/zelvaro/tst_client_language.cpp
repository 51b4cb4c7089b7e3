// A language change in the client as the program composes it, against the dev
// server: with home, a chat and an event open, Settings -> Language ->
// Deutsch; then every page on the way back shows no text of the English
// catalogue that German words differently. Texts are read as the user meets
// them: labels, button texts, field hints, tooltips and accessible names of
// the widgets shown.
#include "client_start.h"
#include "client_views.h"
#include "dev_server_fixture.h"
#include "engine_window.h"
#include "in_process_client.h"

#include "core/global_provider.h"
#include "core/routing/zel_router.h"
#include "engine/engine.h"
#include "engine/view_controller.h"
#include "kit_list_row.h"
#include "kit_pill.h"
#include "pinned_date.h"
#include "providers/settings_notifier.h"
#include "providers/zel.h"
#include "providers/zel_open_actor.h"
#include "screens/home/home_screen.h"
#include "screens/home/home_top_bar.h"
#include "screens/home/notification_bell_button.h"
#include "screens/settings/settings_body.h"
#include "screens/settings/settings_screen.h"
#include "screens/settings/whats_new_view.h"
#include "zel_counter.h"
#include "zel_l10n.h"
#include "zel_modal_sheet.h"
#include "zel_reaction_button.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;
using zeltest::homeScreen;
using zeltest::onTop;
using zeltest::tapRow;

namespace {

constexpr int kStartMs = 90000; // a sanitized build starts slowly
constexpr int kFlowMs = 30000;
const QString kWorkspace = QStringLiteral("ws-acme");

QJsonObject catalogue(const char *locale)
{
    QFile file(QStringLiteral(L10N_DATA_DIR "/%1.json").arg(QLatin1String(locale)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll())
        .object()
        .value(QStringLiteral("keys"))
        .toObject();
}

// English texts that German words differently, by text: the key they come
// from. Texts with placeholders are left out (they never show as written).
QHash<QString, QString> englishOnly()
{
    const QJsonObject en = catalogue("en");
    const QJsonObject de = catalogue("de");
    QHash<QString, QString> out;
    for (auto it = en.begin(); it != en.end(); ++it) {
        const QString text = it.value().toString();
        if (text.isEmpty() || text.contains(QLatin1Char('{')))
            continue;
        if (de.value(it.key()).toString() != text)
            out.insert(text, it.key());
    }
    return out;
}

// What the user meets of a widget: the texts it shows or announces.
QStringList textsOf(const QWidget *w)
{
    QStringList texts{w->accessibleName(), w->toolTip()};
    if (auto *label = qobject_cast<const QLabel *>(w))
        texts << label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        texts << button->text();
    if (auto *field = qobject_cast<const QLineEdit *>(w))
        texts << field->placeholderText();
    return texts;
}

// The rows of the language list name each language in its own words.
bool inLanguageRow(const QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (w->objectName().startsWith(QLatin1String("language_")))
            return true;
    return false;
}

// Every shown text of the window that is still English, with its key and widget.
QStringList staleTexts(const QWidget *window, const QHash<QString, QString> &english)
{
    QStringList stale;
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || inLanguageRow(w))
            continue;
        for (const QString &text : textsOf(w)) {
            const QString plain = text.trimmed();
            if (english.contains(plain))
                stale << QStringLiteral("%1 \"%2\" (%3 %4)")
                             .arg(english.value(plain), plain,
                                  QLatin1String(w->metaObject()->className()), w->objectName());
        }
    }
    stale.removeDuplicates();
    return stale;
}

WhatsNewView *whatsNewOver(QWidget *window)
{
    for (ZelModalSheet *sheet : ZelModalSheet::openSheets(window))
        if (!sheet->isClosed())
            if (auto *view = qobject_cast<WhatsNewView *>(sheet->content()))
                return view;
    return nullptr;
}

// Whether the text holds digits of the Arabic-Indic set (else of the Latin one).
bool hasDigits(const QString &text, bool arabicIndic)
{
    for (QChar ch : text)
        if (arabicIndic ? (ch.unicode() >= 0x0660 && ch.unicode() <= 0x0669)
                        : (ch >= u'0' && ch <= u'9'))
            return true;
    return false;
}

NotificationBellButton *homeBell()
{
    HomeScreen *home = homeScreen();
    return home ? home->findChild<NotificationBellButton *>() : nullptr;
}

ZelCounter *bellBadge()
{
    NotificationBellButton *bell = homeBell();
    return bell ? bell->badge() : nullptr;
}

// The counters of the event rows shown on home (signed, done), as drawn and
// as announced.
QStringList counterTexts()
{
    QStringList out;
    if (HomeScreen *home = homeScreen())
        for (ZelReactionButton *pill : home->findChildren<ZelReactionButton *>())
            if (pill->isVisible() && pill->pill() && pill->pill()->label())
                out << pill->pill()->label()->text() << pill->accessibleName();
    return out;
}

// The day labels shown on home that name a date (not "Today" or "Yesterday").
QStringList dayTexts()
{
    QStringList out;
    if (HomeScreen *home = homeScreen())
        for (PinnedDate *day : home->findChildren<PinnedDate *>())
            if (day->isVisible() && day->key().contains(u'-'))
                out << day->accessibleName();
    return out;
}

// The first and last columns of the rectangle holding text ink (darker than
// mid grey): where a text is drawn, whatever the width of its widget.
std::pair<int, int> inkColumns(const QImage &shot, const QRect &box)
{
    int first = -1, last = -1;
    for (int x = std::max(0, box.left()); x <= std::min(shot.width() - 1, box.right()); ++x)
        for (int y = std::max(0, box.top()); y <= std::min(shot.height() - 1, box.bottom()); ++y)
            if (qGray(shot.pixel(x, y)) < 160) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

QRect inWindow(const QWidget *w, const QWidget *window)
{
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// How far a text's ink lies from the avatar (or tile) it belongs to, on the
// avatar's side: its start edge in a left-to-right layout, its end edge in a
// mirrored one. Negative when the text lies on the other side.
int gapFromAvatar(const QImage &shot, const QWidget *window, const QWidget *avatar,
                  const QWidget *text, bool rtl)
{
    const QRect a = inWindow(avatar, window);
    const auto [first, last] = inkColumns(shot, inWindow(text, window));
    if (first < 0)
        return -1000;
    return rtl ? a.left() - 1 - last : first - a.right() - 1;
}

} // namespace

class TestClientLanguage : public QObject
{
    Q_OBJECT

    std::unique_ptr<zeldev::DevServerFixture> m_server;
    std::unique_ptr<zeldev::TestClient> m_user;
    QTemporaryDir m_home;
    std::unique_ptr<EngineWindow> m_window;

    void openPage(const QString &actorId, const QString &route)
    {
        QCoro::waitFor(zelOpenActor(zelNotifier(), actorId, route, QStringLiteral("link")));
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), route, kFlowMs);
        // The page's first reads arrive.
        QTest::qWait(1500);
    }

    void checkPage(const QString &route, const QHash<QString, QString> &english)
    {
        QTRY_COMPARE_WITH_TIMEOUT(ZelRouter::instance().screenPath(), route, kFlowMs);
        QTest::qWait(500);
        const QStringList stale = staleTexts(m_window.get(), english);
        m_window->grab().save(
            QDir::temp().filePath(QStringLiteral("language_switch_%1.png").arg(route.mid(1))));
        QVERIFY2(stale.isEmpty(), qPrintable(route + QStringLiteral(":\n") + stale.join('\n')));
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString started =
            zeltest::startClient(m_server, m_user, m_home, m_window, 1, kWorkspace);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QVERIFY2(zeltest::waitForRealtime(kStartMs), "the realtime socket did not connect");
        // The first home of a profile offers the release note: skipped.
        QTRY_VERIFY_WITH_TIMEOUT(whatsNewOver(m_window.get()), kStartMs);
        QTest::mouseClick(whatsNewOver(m_window.get())->skipButton(), Qt::LeftButton);
        QTRY_VERIFY(!whatsNewOver(m_window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(homeScreen()->firstFrameSequenceDone(), kFlowMs);
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_user.reset();
        m_server.reset();
    }

    // With "System language" (a fresh profile's choice), a change of the
    // system's preferred languages while the client runs is followed at once:
    // German, then English again.
    void systemLanguageChangeIsFollowed()
    {
        Settings &settings = GlobalProvider::instance().read<Settings>();
        QVERIFY(settings.state().followSystem);
        QCOMPARE(ZelL10n::tag(settings.zelLocale()), QStringLiteral("en"));
        const QHash<QString, QString> english = englishOnly();
        QVERIFY(!staleTexts(m_window.get(), english).isEmpty());
        engine::Engine *engine = m_window->controller()->engine();
        QVERIFY(engine);

        Q_EMIT engine->localesChanged({QStringLiteral("de-DE"), QStringLiteral("en-US")});
        QTRY_COMPARE_WITH_TIMEOUT(ZelL10n::tag(settings.zelLocale()), QStringLiteral("de"),
                                  kFlowMs);
        QVERIFY(settings.state().followSystem);
        QCOMPARE(settings.state().locale.language(), QLocale::German);
        checkPage(QStringLiteral("/home"), english);
        const QString germanSettings =
            catalogue("de").value(QStringLiteral("homeTabSettings")).toString();
        QVERIFY(!germanSettings.isEmpty());
        auto shown = [this] {
            QStringList texts;
            for (const QWidget *w : m_window->findChildren<QWidget *>())
                if (w->isVisible())
                    texts << textsOf(w);
            return texts;
        };
        QVERIFY(shown().contains(germanSettings));

        Q_EMIT engine->localesChanged({QStringLiteral("en-GB")});
        QTRY_COMPARE_WITH_TIMEOUT(ZelL10n::tag(settings.zelLocale()), QStringLiteral("en"),
                                  kFlowMs);
        const QString englishSettings =
            catalogue("en").value(QStringLiteral("homeTabSettings")).toString();
        QTRY_VERIFY(shown().contains(englishSettings));
        QVERIFY(!shown().contains(germanSettings));
    }

    void languageChangeReachesEveryTextOnScreen()
    {
        const QHash<QString, QString> english = englishOnly();
        QVERIFY(english.size() > 300);
        QVERIFY(english.contains(QStringLiteral("Settings")));
        // English before: the check sees the texts it is meant to see.
        QVERIFY(!staleTexts(m_window.get(), english).isEmpty());

        homeScreen()->onTabSelected(1);
        openPage(QStringLiteral("acme-chat-unread"), QStringLiteral("/chat"));
        openPage(QStringLiteral("acme-event-kickoff"), QStringLiteral("/event"));

        ZelRouter::instance().push(QStringLiteral("/settings"));
        QTRY_VERIFY(onTop<SettingsScreen>());
        tapRow(onTop<SettingsScreen>()->body()->row(QStringLiteral("language")));
        QTRY_COMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/settings/language"));
        KitListRow *german = m_window->findChild<KitListRow *>(QStringLiteral("language_de"));
        QVERIFY(german);
        tapRow(german);
        Settings &settings = GlobalProvider::instance().read<Settings>();
        QTRY_COMPARE(ZelL10n::tag(settings.zelLocale()), QStringLiteral("de"));

        checkPage(QStringLiteral("/settings/language"), english);
        ZelRouter::instance().pop();
        checkPage(QStringLiteral("/settings"), english);
        ZelRouter::instance().pop();
        checkPage(QStringLiteral("/event"), english);
        ZelRouter::instance().pop();
        checkPage(QStringLiteral("/chat"), english);
        ZelRouter::instance().pop();
        checkPage(QStringLiteral("/home"), english);
        // The texts first seen to stay English: the sidebar's settings
        // destination and the chats list's search hint.
        const QJsonObject deutsch = catalogue("de");
        QStringList shown;
        for (const QWidget *w : m_window->findChildren<QWidget *>())
            if (w->isVisible())
                shown << textsOf(w);
        for (const char *key : {"homeTabSettings", "homeSearchChatsHint"}) {
            const QString text = deutsch.value(QLatin1String(key)).toString();
            QVERIFY2(shown.contains(text), key);
        }
    }

    // Arabic and back while home is shown: the counters of the event rows,
    // the day labels and the bell's badge follow each switch at once, without
    // the user moving anywhere.
    void arabicAndBackFollowAtOnce()
    {
        while (ZelRouter::instance().stack().size() > 1)
            ZelRouter::instance().pop();
        QTRY_VERIFY_WITH_TIMEOUT(homeScreen() && homeScreen()->isVisible(), kFlowMs);
        homeScreen()->onTabSelected(0);
        // A notification keeps the bell's badge up.
        QCOMPARE(m_user
                     ->control(QStringLiteral("/_test/ws/push"),
                               zeldev::Json{{"userId", 1},
                                            {"frame",
                                             {{"type", "notificationCreated"},
                                              {"payload",
                                               {{"entry",
                                                 {{"id", "lang-badge"},
                                                  {"accId", kWorkspace.toStdString()},
                                                  {"type", "comment"},
                                                  {"readAt", nullptr}}},
                                                {"unread", 3}}}}}})
                     .status,
                 200);
        QTRY_VERIFY_WITH_TIMEOUT(bellBadge(), kFlowMs);
        // Tall enough for older days and events with signatures.
        m_window->resize(1280, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!counterTexts().isEmpty() && !dayTexts().isEmpty(), kFlowMs);

        Settings &settings = GlobalProvider::instance().read<Settings>();
        for (const char *tag : {"ar", "en", "ar", "en"}) {
            const bool arabic = QLatin1String(tag) == QLatin1String("ar");
            QCoro::waitFor(settings.setLocale(ZelLocale::fromName(QLatin1String(tag))));
            QTRY_COMPARE(ZelL10n::tag(settings.zelLocale()), QLatin1String(tag));
            QCoreApplication::processEvents();
            const QString state =
                QStringLiteral("%1: %2 | %3")
                    .arg(QLatin1String(tag), counterTexts().join(u','), dayTexts().join(u','));
            for (const QString &text : counterTexts() + dayTexts()) {
                QVERIFY2(hasDigits(text, arabic), qPrintable(state));
                QVERIFY2(!hasDigits(text, !arabic), qPrintable(state));
            }
            // The badge sits at the icon's end corner: right in English, left in Arabic.
            NotificationBellButton *bell = homeBell();
            QVERIFY(bell && bellBadge());
            const bool right = bellBadge()->geometry().center().x() > bell->width() / 2;
            QVERIFY2(right != arabic, tag);
            m_window->grab().save(
                QDir::temp().filePath(QStringLiteral("language_%1_home.png").arg(tag)));
        }
    }

    // Latin names in the mirrored layout: each list row's title starts beside
    // its avatar, and the workspace switcher keeps its tile, name and arrow
    // together at the bar's start, after each switch in either direction.
    void namesSitBesideTheirAvatars()
    {
        while (ZelRouter::instance().stack().size() > 1)
            ZelRouter::instance().pop();
        QTRY_VERIFY_WITH_TIMEOUT(homeScreen() && homeScreen()->isVisible(), kFlowMs);
        m_window->resize(1280, 1400);
        Settings &settings = GlobalProvider::instance().read<Settings>();
        for (const char *tag : {"ar", "en", "ar", "en"}) {
            const bool rtl = QLatin1String(tag) == QLatin1String("ar");
            QCoro::waitFor(settings.setLocale(ZelLocale::fromName(QLatin1String(tag))));
            QTRY_COMPARE(ZelL10n::tag(settings.zelLocale()), QLatin1String(tag));
            for (int tab : {1, 0}) {
                homeScreen()->onTabSelected(tab);
                const QString where = QStringLiteral("%1, tab %2").arg(QLatin1String(tag)).arg(tab);
                auto rows = [] {
                    QList<QWidget *> out;
                    for (QWidget *w :
                         homeScreen()->findChildren<QWidget *>(QStringLiteral("actor-row-card")))
                        if (w->isVisible())
                            out << w;
                    return out;
                };
                QTRY_VERIFY_WITH_TIMEOUT(rows().size() >= 3, kFlowMs);
                QTRY_COMPARE(homeScreen()->layoutDirection(),
                             rtl ? Qt::RightToLeft : Qt::LeftToRight);
                QTest::qWait(200);
                const QImage shot = m_window->grab().toImage();
                shot.save(QDir::temp().filePath(
                    QStringLiteral("language_names_%1_%2.png").arg(QLatin1String(tag)).arg(tab)));
                int checked = 0;
                for (QWidget *row : rows()) {
                    QWidget *avatar = row->findChild<QWidget *>(QStringLiteral("actor-row-avatar"));
                    QWidget *title = row->findChild<QWidget *>(QStringLiteral("actor-row-title"));
                    QVERIFY(avatar && title);
                    if (!m_window->rect().contains(inWindow(row, m_window.get())))
                        continue;
                    const int gap = gapFromAvatar(shot, m_window.get(), avatar, title, rtl);
                    QVERIFY2(gap >= 0 && gap <= 20,
                             qPrintable(QStringLiteral("%1: row %2 title %3 px from its avatar")
                                            .arg(where, row->accessibleName())
                                            .arg(gap)));
                    ++checked;
                }
                QVERIFY2(checked >= 3, qPrintable(where));

                HomeWorkspaceSwitcher *switcher = nullptr;
                for (auto *s : homeScreen()->findChildren<HomeWorkspaceSwitcher *>())
                    if (s->isVisible())
                        switcher = s;
                QVERIFY(switcher);
                QLabel *name = switcher->nameLabel();
                QWidget *tile = switcher->monogramLabel()->parentWidget();
                QVERIFY(switcher->name().contains(QLatin1String("Acme")));
                const int nameGap = gapFromAvatar(shot, m_window.get(), tile, name, rtl);
                QVERIFY2(nameGap >= 0 && nameGap <= 12,
                         qPrintable(QStringLiteral("%1: workspace name %2 px from its tile")
                                        .arg(where)
                                        .arg(nameGap)));
                // The arrow follows the name's ink, 8 px on.
                QWidget *arrow = nullptr;
                for (QWidget *w : switcher->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                    if (w != tile && w != name)
                        arrow = w;
                QVERIFY(arrow);
                const auto [first, last] = inkColumns(shot, inWindow(name, m_window.get()));
                const QRect a = inWindow(arrow, m_window.get());
                const int arrowGap = rtl ? first - 1 - a.right() : a.left() - last - 1;
                QVERIFY2(
                    arrowGap >= 0 && arrowGap <= 12,
                    qPrintable(
                        QStringLiteral("%1: arrow %2 px from the name").arg(where).arg(arrowGap)));
                // All three at the bar's start side.
                const QRect box = inWindow(switcher, m_window.get());
                const QRect t = inWindow(tile, m_window.get());
                QVERIFY2(rtl ? t.right() >= box.right() - 12 : t.left() <= box.left() + 12,
                         qPrintable(where));
            }

            // The switcher opens the workspaces: each one's name beside its letter avatar.
            HomeWorkspaceSwitcher *switcher = nullptr;
            for (auto *s : homeScreen()->findChildren<HomeWorkspaceSwitcher *>())
                if (s->isVisible())
                    switcher = s;
            QVERIFY(switcher);
            QTest::mouseClick(switcher, Qt::LeftButton);
            QTRY_COMPARE(ZelRouter::instance().screenPath(), QStringLiteral("/workspaces"));
            auto tiles = [this] {
                QList<KitListRow *> out;
                for (KitListRow *row : m_window->findChildren<KitListRow *>())
                    if (row->isVisible() &&
                        row->objectName().startsWith(QLatin1String("workspace_tile_")))
                        out << row;
                return out;
            };
            QTRY_VERIFY_WITH_TIMEOUT(tiles().size() >= 2, kFlowMs);
            QTest::qWait(200);
            const QImage shot = m_window->grab().toImage();
            shot.save(QDir::temp().filePath(
                QStringLiteral("language_names_%1_workspaces.png").arg(QLatin1String(tag))));
            for (KitListRow *tile : tiles()) {
                QVERIFY(tile->leadingWidget());
                const int gap = gapFromAvatar(shot, m_window.get(), tile->leadingWidget(),
                                              tile->titleLabel(), rtl);
                QVERIFY2(gap >= 0 && gap <= 20,
                         qPrintable(QStringLiteral("%1: workspace %2 named %3 px from its avatar")
                                        .arg(QLatin1String(tag), tile->titleLabel()->text())
                                        .arg(gap)));
            }
            ZelRouter::instance().pop();
            QTRY_VERIFY_WITH_TIMEOUT(homeScreen() && homeScreen()->isVisible(), kFlowMs);
        }
    }
};

QTEST_MAIN(TestClientLanguage)
#include "tst_client_language.moc"
