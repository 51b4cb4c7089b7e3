/*
 * Builds a page of five rows and opens the third row's context menu when the page is first shown.
 * The show event leads to settle(), which runs the event loop itself until the row's anchor has a
 * host, opens the menu, and runs it again until the overlay reports that it is complete. All this
 * happens inside the event handler, so a caller's show() returns only after the menu has settled
 * or the time has run out. The page needs a quick-action host above it by then.
 */
#include "gallery_menus.h"

#include "app_localizations.h"
#include "context_menu.h"
#include "kit_list_row.h"
#include "menu_animation_controller.h"
#include "overlay_menu_widget.h"
#include "quick_action_anchor.h"
#include "quick_action_menu.h"
#include "zel_avatar_text.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QVBoxLayout>

namespace zel::gallery {

namespace {
constexpr int kWidth = 760;
constexpr int kHeight = 620;

// Opens the middle row's menu once the page is on screen and lets the overlay
// settle, so the picture shows it at rest.
class MenusPage : public QWidget
{
public:
    MenusPage()
    {
        setFixedSize(kWidth, kHeight);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(16, 16, 16, 16);
        const AppLocalizations &l10n = ZelL10nContext::l10n(this);
        const QList<Menu> entries = {
            Menu{l10n.actorRowStar(), {}, {}, zelIconPath("general__star.svg")},
            Menu{l10n.actorRowCopyLink(), {}, {}, zelIconPath("interface__link.svg")},
            Menu{l10n.swipeMute(), {}, {}, zelIconPath("general__notification_off.svg")},
            Menu{l10n.commonDelete(), {}, {}, zelIconPath("general__trash.svg"), true},
        };
        const QStringList names = {"Ada Lovelace", "Grace Hopper", "Alan Turing", "Barbara Liskov",
                                   "Edsger Dijkstra"};
        for (int i = 0; i < names.size(); ++i) {
            KitListRow::Options row;
            row.leading = new ZelAvatarText(names.at(i), 40);
            row.title = names.at(i);
            // The rows read 5, 10, 15, 20 and 25 minutes, as i runs from 0 to 4.
            row.subtitle = QStringLiteral("Last message %1 minutes ago").arg(5 * (i + 1));
            auto *menu = new ContextMenu(entries, new KitListRow(row), names.at(i));
            // Index 2 is the third of five rows, which leaves rows both above and below the open
            // menu. Only this row gets a react callback.
            if (i == 2) {
                menu->setReactCallback([](const QString &, const QString &) {});
                m_open = menu;
            }
            column->addWidget(menu);
        }
        column->addStretch();
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // The gallery places every page under a quick-action host.
        layout->addWidget(page);
    }

protected:
    bool event(QEvent *event) override
    {
        // The flag is set before settle() because settle() processes events, and another Show
        // delivered meanwhile would open the menu a second time. The base class handles the event
        // only after settle() is done.
        if (event->type() == QEvent::Show && m_open && !m_opened) {
            m_opened = true;
            settle();
        }
        return QWidget::event(event);
    }

private:
    void settle()
    {
        // The setting is shared by all menus in the process, so the old value is kept and put back
        // at the end.
        const bool animations = qam::MenuAnimationController::animationsEnabled();
        qam::MenuAnimationController::setAnimationsEnabled(false);
        // Both waits share this one limit of 3000 ms: if the first takes 2900, the second has 100
        // left. Running out is no error; the code goes on with whatever state it has reached.
        QDeadlineTimer deadline(3000);
        // The anchor registers after its first frame; the overlay then measures,
        // lifts and lays out over a few turns of the event loop.
        while (!m_open->anchor()->host() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        m_open->open();
        // Right after open() there may be no overlay yet, so a missing host or overlay counts as
        // not shown. The scale of the bottom menu is what decides that the picture is at rest.
        auto shown = [&] {
            const qam::QuickActionMenuState *state = m_open->anchor()->host();
            const qam::OverlayMenuWidget *overlay = state ? state->currentOverlay() : nullptr;
            return overlay && overlay->bottomMenuScaleController()->status() ==
                                  qam::MenuAnimationController::Status::completed;
        };
        while (!shown() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        qam::MenuAnimationController::setAnimationsEnabled(animations);
    }

    // Points into the widget tree, which owns the row; nothing here deletes it.
    ContextMenu *m_open = nullptr;
    bool m_opened = false;
};
} // namespace

QWidget *menusPage()
{
    return new MenusPage;
}

} // namespace zel::gallery
