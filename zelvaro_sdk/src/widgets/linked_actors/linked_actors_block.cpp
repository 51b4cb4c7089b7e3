/*
 * Lays out a section of linked actors and draws the small ring that marks a reload. The
 * constructor turns one Fields value into widgets from top to bottom: notice, error, skeletons or
 * empty text, one tile per actor, then the add button. No parts are added or removed later, so the
 * stored pointers tell which ones exist, and the lookup methods search only the tiles made there.
 */
#include "widgets/linked_actors/linked_actors_block.h"

#include "app_localizations.h"
#include "kit_error_row.h"
#include "kit_notice_row.h"
#include "kit_section.h"
#include "kit_skeleton_row.h"
#include "widgets/linked_actors/linked_actor_tile.h"
#include "widgets/linked_actors/linked_buttons.h"
#include "zel_localization_scope.h"

#include <QLabel>
#include <QPainter>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace zel {

LinkedSpinner::LinkedSpinner(int size, double stroke, QWidget *parent)
    : ZelWidget(parent)
    , m_size(size)
    , m_stroke(stroke)
{
    setFixedSize(size, size);
    setObjectName(QStringLiteral("linkedHeaderSpinner"));
    // Each 40 ms tick adds 24 degrees, so a full turn takes 15 ticks or 600 ms.
    m_timer = startTimer(40);
}

void LinkedSpinner::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer)
        return ZelWidget::timerEvent(event);
    // The angle stays within 0 to 359 and goes on advancing while the ring is hidden; only the
    // repaint is skipped then.
    m_angle = (m_angle + 24) % 360;
    if (isVisible())
        update();
}

void LinkedSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(zel().primary.text.q(), m_stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // The pen is centred on its path, so half the stroke is kept free on each side: a stroke of 2
    // insets the box by 1 and the ring is not clipped.
    const double inset = m_stroke / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // QPainter counts in sixteenths of a degree and counter-clockwise, so the negated angle turns
    // the ring clockwise. The 270 degree span leaves a quarter of it open.
    p.drawArc(box, -m_angle * 16, 270 * 16);
}

LinkedActorsBlock::LinkedActorsBlock(Fields fields, QWidget *parent)
    : ZelWidget(parent)
    , m_f(std::move(fields))
{
    setObjectName(QStringLiteral("linkedActorsBlock"));
    const AppLocalizations &t = ZelL10nContext::l10n(parent);
    const bool initial = isInitialLoading();

    auto *child = new QWidget;
    auto *column = new QVBoxLayout(child);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    if (m_f.notice) {
        m_notice = new KitNoticeRow(t.serverUpdateNeeded(), *m_f.notice,
                                    QStringLiteral("packages/zelvaro_sdk/assets/icons/"
                                                   "interface__information_circle.svg"));
        column->addWidget(m_notice);
        column->addSpacing(8);
    }
    if (m_f.error) {
        m_error = new KitErrorRow(*m_f.error, m_f.onRetry);
        column->addWidget(m_error);
        column->addSpacing(8);
    }
    // Two placeholders stand in for rows on a first load. They can appear below a notice but not
    // with an error, which isInitialLoading() rules out.
    if (initial) {
        for (int i = 0; i < 2; ++i) {
            column->addWidget(new KitSkeletonRow(36, QMargins(0, 6, 0, 6)));
            ++m_skeletons;
        }
    }
    // All four conditions are needed: during a load or after a failure an empty list does not yet
    // mean that nothing is linked.
    if (m_f.actors.isEmpty() && !m_f.error && !m_f.notice && !m_f.loading) {
        m_empty = zelMakeLabel(t.linkedEmpty());
        m_empty->setObjectName(QStringLiteral("linkedEmpty"));
        m_empty->setWordWrap(true);
        column->addWidget(m_empty);
        column->addSpacing(8);
    }
    for (const ZelActorRef &ref : m_f.actors) {
        QWidget *trailing = nullptr;
        if (m_f.onRemove) {
            // The button's closure holds its own copies of the callback and the reference, so it
            // depends neither on the loop variable nor on m_f.
            auto onRemove = m_f.onRemove;
            auto *unlink = new LinkedButton(
                QStringLiteral("packages/zelvaro_sdk/assets/icons/interface__close.svg"), 20,
                t.linkedUnlink(), [onRemove, ref] { onRemove(ref); });
            unlink->setObjectName(QStringLiteral("linkedUnlink_") + ref.id);
            trailing = unlink;
        }
        // Zero margins switch the tile to its compact layout.
        auto *tile = new LinkedActorTile(ref, trailing, {}, QMargins());
        tile->setObjectName(QStringLiteral("linkedActor_") + ref.id);
        column->addWidget(tile);
        m_tiles.append(tile);
    }
    if (m_f.onAdd) {
        column->addSpacing(4);
        auto onAdd = m_f.onAdd;
        auto *add = new LinkedButton(
            LinkedButton::Kind::outlined,
            QStringLiteral("packages/zelvaro_sdk/assets/icons/interface__link.svg"), 18,
            t.linkedLinkActor(), [onAdd] { onAdd(); });
        add->setObjectName(QStringLiteral("linkedAdd"));
        column->addWidget(add, 0, Qt::AlignLeading);
        m_add = add;
    }

    // The ring covers the loads that get no skeletons, for example a retry with no actors while
    // the old error is still set.
    if (m_f.loading && !initial)
        m_spinner = new LinkedSpinner(16, 2);
    auto *section = new KitSection(t.linkedTitle(), m_spinner, child, QMargins(16, 16, 16, 12),
                                   QMargins(0, 4, 0, 4));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(section);
}

bool LinkedActorsBlock::isInitialLoading() const
{
    return m_f.loading && m_f.actors.isEmpty() && !m_f.error;
}

LinkedActorTile *LinkedActorsBlock::tileFor(const QString &id) const
{
    // With duplicate ids the first tile wins.
    for (LinkedActorTile *tile : m_tiles)
        if (tile->ref().id == id)
            return tile;
    return nullptr;
}

LinkedButton *LinkedActorsBlock::unlinkButtonFor(const QString &id) const
{
    LinkedActorTile *tile = tileFor(id);
    // Null for an unknown id, and also when the block was built without onRemove, as the tiles
    // then have no trailing widget.
    return tile ? qobject_cast<LinkedButton *>(tile->trailingWidget()) : nullptr;
}

void LinkedActorsBlock::applyTheme()
{
    if (m_empty)
        zelStyleLabel(m_empty, zelText().bodyMedium, zel().textSecondary);
}

} // namespace zel
