/*
 * Builds three settings pages for the gallery from the screens' own widgets and fixed sample data.
 * Each function returns a new widget without a parent, so the caller takes ownership. The
 * callbacks passed in do nothing, because a still picture needs no reaction to a tap.
 */
#include "gallery_settings.h"

#include "screens/settings/settings_account_screen.h"
#include "screens/settings/settings_body.h"
#include "screens/settings/whats_new_view.h"

#include <QHBoxLayout>

namespace zel::gallery {

QWidget *settingsPage()
{
    SettingsBody::Input in;
    in.saId = 7;
    in.name = QStringLiteral("Alice Martin");
    in.login = QStringLiteral("alice@example.org");
    in.workspaceName = QStringLiteral("Acme Studio");
    in.dark = false;
    in.pushOn = true;
    in.version = QStringLiteral("1.0.67 (77)");
    in.workspacesCount = 2;
    auto *body = new SettingsBody(in);
    body->setFixedWidth(640);
    return body;
}

QWidget *accountPage()
{
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    auto *account = new AccountBody(7, QStringLiteral("Alice Martin"),
                                    QStringLiteral("alice@example.org"), [] {});
    account->setFixedWidth(420);
    auto *confirm = new SettingsAccountDeleteConfirmScreen(QStringLiteral("gallery"));
    confirm->setFixedSize(420, 720);
    row->addWidget(account, 0, Qt::AlignTop);
    row->addWidget(confirm, 0, Qt::AlignTop);
    return page;
}

QWidget *whatsNewPage(int index)
{
    auto *view = new WhatsNewView(
        releaseNotes().first(), [](int) {}, [](WhatsNewCloseAction) {});
    view->pager()->goTo(index, false);
    view->setFixedSize(420, 640);
    // The view keeps its fixed size of 420 by 640 and is centred, so a larger page adds margin
    // around it and does not stretch it.
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    row->addWidget(view, 0, Qt::AlignCenter);
    return page;
}

} // namespace zel::gallery
