/*
 * Wraps a child widget without adding margins and pushes the search route on Ctrl+K.
 */
#include "screens/home/search_shortcut.h"

#include "core/routing/zel_router.h"

#include <QShortcut>
#include <QVBoxLayout>

namespace zel {

SearchShortcut::SearchShortcut(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    // The exact key sequence keeps Ctrl+Shift+K and Ctrl+Alt+K out.
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), this);
    // Window context lets the key work whichever widget of the same window has the focus, not just
    // the child.
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this,
            [] { ZelRouter::instance().push(QStringLiteral("/search")); });
}

} // namespace zel
