/*
 * Stacks an icon, a title and an optional hint in one column, and leaves the labels' fonts and
 * colours to applyTheme.
 */
#include "chat_empty_state.h"

#include "zel_icon.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zel {

ChatEmptyState::ChatEmptyState(QString icon, QString title, std::optional<QString> hint,
                               QWidget *parent)
    : ZelWidget(parent)
    , m_icon(new ZelIcon(std::move(icon), kIconSize))
    , m_title(zelMakeLabel(title))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    // This stretch and the equal one at the end share the spare height, which keeps the content
    // vertically centred.
    column->addStretch();
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    m_title->setAccessibleDescription(QStringLiteral("heading"));
    column->addWidget(m_title);
    if (hint) {
        m_hint = zelMakeLabel(*hint);
        m_hint->setAlignment(Qt::AlignHCenter);
        m_hint->setWordWrap(true);
        column->addWidget(m_hint);
    }
    column->addStretch();
}

void ChatEmptyState::applyTheme()
{
    zelStyleLabel(m_title, zelText().titleMedium, zel().textPrimary);
    // m_hint stays null when no hint was given.
    if (m_hint)
        zelStyleLabel(m_hint, zelText().bodyMedium, zel().textSecondary);
}

} // namespace zel
