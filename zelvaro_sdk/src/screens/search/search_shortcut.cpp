#include "screens/search/search_shortcut.h"

#include "core/analytics/zel_analytics.h"
#include "core/analytics/zel_events.h"
#include "core/routing/nav_queries.h"
#include "core/routing/zel_router.h"
#include "zel_modal_sheet.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zel {

namespace {
// The key event a shortcut is handling; compared by identity.
const QEvent *g_lastHandled = nullptr;
} // namespace

SearchShortcut::SearchShortcut(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

SearchShortcut::~SearchShortcut()
{
    setRegistered(false);
}

bool SearchShortcut::matches(const QKeyEvent &event)
{
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat() || event.key() != Qt::Key_K)
        return false;
    const Qt::KeyboardModifiers mods = event.modifiers();
    return mods.testFlag(Qt::ControlModifier) && !mods.testFlag(Qt::AltModifier) &&
           !mods.testFlag(Qt::ShiftModifier);
}

void SearchShortcut::setRegistered(bool on)
{
    if (on == m_registered || !qApp)
        return;
    m_registered = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void SearchShortcut::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setRegistered(true);
}

void SearchShortcut::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    setRegistered(false);
}

bool SearchShortcut::pageIsTopmost() const
{
    // The route is known when the router shows its pages; then only the top
    // page's shortcut acts.
    ZelRouter &router = ZelRouter::instance();
    QStackedWidget *host = router.host();
    if (!host || !host->isAncestorOf(this))
        return true;
    QWidget *top = router.currentPage();
    return top && (top == this || top->isAncestorOf(this));
}

bool SearchShortcut::isCovered() const
{
    // A sheet or dialog over the window (the what's-new sheet, an action
    // sheet, a modal dialog) holds the keys for itself.
    if (!ZelModalSheet::openSheets(window()).isEmpty())
        return true;
    QWidget *modal = QApplication::activeModalWidget();
    return modal && modal != window();
}

bool SearchShortcut::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    if (event == g_lastHandled || !isVisible())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (!matches(*key))
        return false;
    // Only presses in this window; another window's keys are its own.
    auto *target = qobject_cast<QWidget *>(watched);
    if (!target || target->window() != window() || !pageIsTopmost() || isCovered())
        return false;
    // The slot holds the event while it is being delivered; an object at the
    // same address later is another event.
    g_lastHandled = event;
    QTimer::singleShot(0, qApp, [] { g_lastHandled = nullptr; });
    event->accept();
    ZelAnalytics::instance().track(ZelEvents::searchOpened(QStringLiteral("shortcut")));
    const NavSearchQ query(QStringLiteral("all"));
    ZelRouter::instance().push(ZelRouter::locationOf(QStringLiteral("/search"), &query));
    return true;
}

} // namespace zel
