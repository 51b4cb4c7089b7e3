/*
 * Puts a stretching caption and an optional trailing view in one row, whose height and bottom gap
 * depend on whether that view is there.
 */
#include "kit_section_header.h"

#include "kit_caption.h"

#include <QHBoxLayout>

namespace zel {

KitSectionHeader::KitSectionHeader(const QString &title, QWidget *trailing, QWidget *parent)
    : ZelWidget(parent)
    , m_caption(new KitCaption(title))
{
    auto *row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, trailing ? 0 : 8);
    row->addWidget(m_caption, 1);
    if (trailing)
        row->addWidget(trailing);
    // Without a trailing view the minimum is 28: 20 for the caption plus the bottom margin of 8,
    // which the widget's height includes.
    setMinimumHeight(trailing ? 44 : 20 + 8);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

} // namespace zel
