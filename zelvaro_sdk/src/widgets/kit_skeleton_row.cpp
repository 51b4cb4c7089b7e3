/*
 * Builds a placeholder list row from KitSkeleton parts and keeps the second bar in proportion to
 * the text column.
 */
#include "kit_skeleton_row.h"

#include "kit_skeleton.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace zel {

KitSkeletonRow::KitSkeletonRow(double leadingSize, QMargins padding, QWidget *parent)
    : ZelWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(padding);
    row->setSpacing(12);
    if (leadingSize > 0)
        row->addWidget(new KitSkeleton(leadingSize, leadingSize, 9999), 0, Qt::AlignVCenter);
    m_column = new QWidget;
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new KitSkeleton(std::nullopt, 14, 9999));
    m_second = new KitSkeleton(std::nullopt, 14, 9999);
    column->addWidget(m_second, 0, Qt::AlignLeft);
    row->addWidget(m_column, 1, Qt::AlignVCenter);
}

void KitSkeletonRow::resizeEvent(QResizeEvent *event)
{
    ZelWidget::resizeEvent(event);
    // Qt lets the layout handle the resize before this handler, so the column already has its new
    // width: 250 gives a bar of 150.
    m_second->setFixedWidth(qRound(m_column->width() * 0.6));
}

} // namespace zel
