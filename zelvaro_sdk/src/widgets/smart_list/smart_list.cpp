/*
 * Shows a long list with widgets just for the rows near the view, while the layout keeps a
 * measured or estimated height for the rest. Changes of the data enter through
 * onControllerChanged(), which updates the layout, drops the rows to be rebuilt and picks the
 * body; scrolling enters through onScrollChanged(). Both lead to relayout(), which builds and
 * measures rows, corrects the offset so that the view stays still, and places rows, day labels and
 * scroll bar. m_inLayout keeps the offset changes made there from starting another run. Far rows
 * and retired rows are left to a zero timer.
 */
#include "smart_list.h"

#include "app_localizations.h"
#include "core/analytics/zel_events.h"
#include "core/guard/connection_watch.h"
#include "core/guard/guarded.h"
#include "kit_chat_skeleton.h"
#include "kit_empty_state.h"
#include "kit_skeleton_rows.h"
#include "lazy_load_scroll_view.h"
#include "pinned_date.h"
#include "sliver_sticky_header.h"
#include "smart_list_controller_base.h"
#include "smart_list_element.h"
#include "smart_list_item_view.h"
#include "smart_list_spinner.h"
#include "smart_list_tracker.h"
#include "zel_icon_assets.h"
#include "zel_localization_scope.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>

namespace zel {

namespace {
constexpr int kScrollBarWidth = 8;

// The pointer is taken by value, so the coroutine's frame has its own copy and does not depend on
// the lambda that made the call. If the controller is already destroyed, the task ends without
// doing anything. The two helpers below work the same way.
QCoro::Task<> loadMoreOf(QPointer<SmartListControllerBase> controller)
{
    if (controller)
        co_await controller->loadMore();
}

QCoro::Task<> loadRefreshOf(QPointer<SmartListControllerBase> controller)
{
    if (controller)
        co_await controller->loadRefresh();
}

QCoro::Task<> retryOf(QPointer<SmartListControllerBase> controller)
{
    if (controller)
        co_await controller->retry();
}
} // namespace

SmartList::SmartList(SmartListControllerBase *controller, Options options, QWidget *parent)
    : ZelWidget(parent)
    , m_controller(controller)
    , m_options(std::move(options))
    , m_body(new QWidget(this))
    , m_viewport(new QWidget(m_body))
    , m_scrollBar(new QScrollBar(Qt::Vertical, m_body))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_options.header)
        column->addWidget(m_options.header);
    column->addWidget(m_body, 1);
    m_viewport->setFocusPolicy(Qt::WheelFocus);
    m_viewport->setAccessibleName(QStringLiteral("list"));
    m_scrollBar->setFixedWidth(kScrollBarWidth);
    m_scrollBar->hide();
    if (m_options.emptyView) {
        m_options.emptyView->setParent(m_body);
        m_options.emptyView->hide();
    }
    m_body->installEventFilter(this);
    m_viewport->installEventFilter(this);

    QPointer<SmartListControllerBase> c(controller);
    m_lazy = new LazyLoadScrollView([c] { return loadMoreOf(c); }, [c] { return loadRefreshOf(c); },
                                    this);
    m_layout.setReverse(m_options.chat);
    applyLayoutPadding();
    // The layout reads its rows through these callbacks and keeps no link to the controller's
    // type. Once the controller is gone the count is 0.
    m_layout.setSource({[c] { return c ? c->itemCount() : 0; },
                        [c](int i) { return c->itemIdAt(i); }, [c](int i) { return c->dayAt(i); }});
    connect(controller, &SmartListControllerBase::changed, this, &SmartList::onControllerChanged);
    connect(controller, &SmartListControllerBase::highlightRequested, this,
            &SmartList::onHighlight);
    connect(controller->scrollController(), &SmartScrollController::changed, this,
            &SmartList::onScrollChanged);
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        // m_syncingBar is set while relayout() writes the bar, so that its own values are not
        // taken for a move by the user. A chat has offset 0 at the bottom, so the bar runs the
        // other way: with a maximum of 1000, bar value 900 means offset 100.
        if (m_syncingBar || !m_controller)
            return;
        SmartScrollController *scroll = m_controller->scrollController();
        scroll->jumpTo(m_options.chat ? scroll->maxScrollExtent() - value : value);
    });
    // A list that failed while the server was away loads again once it is back.
    connect(&ConnectionWatch::instance(), &ConnectionWatch::reconnected, this, [this] {
        if (!m_controller || m_controller->state() != SmartListState::error)
            return;
        // Cleared so that an error which is still there after this attempt is reported as shown
        // again.
        m_errorReported = false;
        QPointer<SmartListControllerBase> c(m_controller);
        guardedUnawaited([c] { return retryOf(c); }, QStringLiteral("smart_list_reconnected"));
    });
    // The prefix is taken and dropped: nothing has been laid out yet, so the layout starts from
    // row 0 whatever it says.
    controller->takeStablePrefix();
    m_layout.relayoutFrom(0);
    onControllerChanged();
    // The first page is asked for here, after the body was chosen for the present state; further
    // pages are asked for through m_lazy.
    guardedUnawaited([c] { return loadMoreOf(c); }, QStringLiteral("smart_list_init"));
}

SmartList::~SmartList()
{
    // The list does not delete its controller; it just unties the scroll controller from the
    // viewport that is going away.
    if (m_controller)
        m_controller->scrollController()->detach();
}

SmartListElement *SmartList::rowFor(const QString &itemId) const
{
    // Null also for an item that is in the list but has no widget at the moment because it is far
    // from the view.
    const auto it = m_live.constFind(itemId);
    return it == m_live.constEnd() ? nullptr : it->element;
}

QList<PinnedDate *> SmartList::liveHeaders() const
{
    return m_headers.values();
}

double SmartList::headerExtent() const
{
    return m_options.dayHeaders ? PinnedDate::extentFor(zelText()) : 0;
}

QString SmartList::surface() const
{
    return m_options.chat ? QStringLiteral("chat_list") : QStringLiteral("list");
}

void SmartList::retry()
{
    trackSmartListEvent(ZelEvents::uiErrorState(surface(), QStringLiteral("retry")));
    m_errorReported = false;
    QPointer<SmartListControllerBase> c(m_controller);
    guardedUnawaited([c] { return retryOf(c); }, QStringLiteral("smart_list_retry"));
}

void SmartList::trackErrorState()
{
    if (m_controller->state() == SmartListState::error) {
        if (!m_errorReported) {
            // Change signals can repeat while the state stays error; the flag makes them count as
            // one error until the state changes or a retry clears it.
            m_errorReported = true;
            trackSmartListEvent(ZelEvents::uiErrorState(surface(), QStringLiteral("shown")));
        }
    } else {
        m_errorReported = false;
    }
}

void SmartList::onControllerChanged()
{
    if (!m_controller)
        return;
    trackErrorState();
    const int prefix = m_controller->takeStablePrefix();
    const QSet<QString> touched = m_controller->takeTouched();
    const bool keepMoved = m_controller->takeKeepsMovedRows();
    const std::vector<int> insertions = m_controller->takeInsertions();
    updateFooter();
    if (insertions.empty())
        m_layout.relayoutFrom(prefix);
    else
        m_layout.insertedAt(insertions);
    // Rows at or after the change are built again, unless their record and
    // their neighbours are the same and they only moved (a message arriving
    // at the newest end shifts every row without changing one).
    for (auto it = m_live.begin(); it != m_live.end();) {
        // The last row of the unchanged prefix is looked at too, because its older neighbour may
        // be the first changed row. With a prefix of 5, rows 0 to 3 are kept as they are and row 4
        // is checked.
        if (it->index < prefix - 1) {
            ++it;
            continue;
        }
        if (keepMoved && !touched.contains(it.key())) {
            const int at = movedIndex(it.key(), it->index);
            const auto [newer, older] = at >= 0 ? neighboursOf(at) : std::pair<QString, QString>();
            const auto *view = dynamic_cast<const SmartListItemView *>(it->element->child());
            // A view of another type cannot tell which neighbours it reads, so both are taken to
            // matter and a change of either rebuilds the row.
            const bool usesNewer = !view || view->usesNewerNeighbour();
            const bool usesOlder = !view || view->usesOlderNeighbour();
            if (at >= 0 && (!usesNewer || newer == it->newer) &&
                (!usesOlder || older == it->older)) {
                // The index and neighbours are brought up to date even for a kept row: the next
                // change is compared with them, and placeRows() finds the row's position by its
                // index.
                it->index = at;
                it->newer = newer;
                it->older = older;
                ++it;
                continue;
            }
        }
        disposeRow(it->element);
        // erase() gives the next entry, so the loop steps forward by itself just for rows that
        // stay.
        it = m_live.erase(it);
    }
    // The body is chosen first because relayout() returns at once while the viewport is hidden:
    // when the first items replace a placeholder, the viewport must be shown before they can be
    // built.
    chooseBody();
    relayout();
}

void SmartList::updateFooter()
{
    // The footers belong to a list that has rows. With no rows chooseBody() shows the same two
    // states as a placeholder over the whole body.
    const bool hasItems = m_controller->itemCount() > 0;
    const SmartListState state = m_controller->state();
    const bool error = hasItems && state == SmartListState::error;
    const bool loading = hasItems && state == SmartListState::loading;
    if (error && !m_errorFooter) {
        m_errorFooter = new SmartListErrorFooter([this] { retry(); }, m_viewport);
        m_errorFooter->show();
    } else if (!error && m_errorFooter) {
        m_errorFooter->hide();
        // The footer's retry button can itself start the change that removes the footer, so the
        // widget has to outlive the event in progress.
        m_errorFooter->deleteLater();
        m_errorFooter = nullptr;
    }
    if (loading && !m_spinner) {
        m_spinner = new SmartListSpinner(m_viewport);
        m_spinner->show();
    } else if (!loading && m_spinner) {
        m_spinner->hide();
        m_spinner->deleteLater();
        m_spinner = nullptr;
    }
    m_layout.setFooterExtent(error     ? SmartListErrorFooter::kExtent
                             : loading ? SmartListSpinner::kExtent
                                       : 0);
}

void SmartList::chooseBody()
{
    const SmartListState state = m_controller->state();
    const bool empty = m_controller->itemCount() == 0;
    QWidget *wanted = nullptr;
    // The placeholder carries the state it was built for, so repeated changes within one state
    // keep the same widget instead of building a new one each time.
    const bool keep = m_placeholder && m_placeholder->property("zelState").toInt() == int(state);
    if (empty && state == SmartListState::error)
        wanted = keep ? m_placeholder : makeErrorPlaceholder();
    else if (empty && state == SmartListState::loading)
        wanted = keep ? m_placeholder : makeLoadingPlaceholder();
    if (wanted != m_placeholder) {
        if (m_placeholder) {
            m_placeholder->hide();
            m_placeholder->deleteLater();
        }
        m_placeholder = wanted;
        if (wanted) {
            wanted->setProperty("zelState", int(state));
            wanted->setParent(m_body);
            wanted->show();
        }
    }
    m_viewport->setVisible(!m_placeholder);
    // Held back until loading has finished, so that a list still waiting for its first page is not
    // presented as empty.
    if (m_options.emptyView)
        m_options.emptyView->setVisible(empty && state == SmartListState::finish);
    resizeBody();
}

QWidget *SmartList::makeErrorPlaceholder()
{
    const AppLocalizations &l10n = ZelL10nContext::l10n(this);
    const ZelColors &c = zel();
    if (m_options.chat) {
        auto *box = new QWidget;
        box->setAccessibleDescription(QStringLiteral("live region"));
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(8);
        column->addStretch();
        auto *text = zelMakeLabel(l10n.listOpenConversationFailed());
        zelStyleLabel(text, zelText().bodyMedium.withWeight(500), c.color(33));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        column->addWidget(text);
        auto *button = new QPushButton(l10n.commonTryAgain());
        button->setObjectName(QStringLiteral("smartListTryAgain"));
        button->setMinimumHeight(44);
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %2; }")
                                  .arg(c.palette(1).at(14).q().name(QColor::HexArgb),
                                       c.palette(1).at(5).q().name(QColor::HexArgb)));
        connect(button, &QPushButton::clicked, this, [this] { retry(); });
        column->addWidget(button, 0, Qt::AlignHCenter);
        column->addStretch();
        return box;
    }
    const std::optional<ApiFailure> &failure = m_controller->failure();
    // A missing failure record counts as offline, as do timeouts and server failures; the
    // remaining kinds get the general error text and icon.
    const bool offline = !failure || failure->kind() == ApiFailureKind::network ||
                         failure->kind() == ApiFailureKind::timeout ||
                         failure->kind() == ApiFailureKind::server;
    auto *button = new QPushButton(l10n.commonRetry());
    button->setObjectName(QStringLiteral("smartListRetry"));
    button->setProperty("zelFilled", true);
    connect(button, &QPushButton::clicked, this, [this] { retry(); });
    return new KitEmptyState(offline ? zelIconPath("files__cloud_off.svg")
                                     : zelIconPath("interface__attention_circle.svg"),
                             offline ? l10n.listNoConnection() : l10n.listLoadFailed(),
                             offline ? l10n.listCheckConnection() : l10n.listSomethingWrong(),
                             button, true, true);
}

QWidget *SmartList::makeLoadingPlaceholder()
{
    if (m_options.chat)
        return new KitChatSkeleton;
    return new KitSkeletonRows(8, 40, false);
}

void SmartList::resizeBody()
{
    const QRect r = m_body->rect();
    m_viewport->setGeometry(r);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1: in a body 300 px wide
    // the 8 px bar starts at 299 - 8 + 1 = 292.
    m_scrollBar->setGeometry(r.right() - kScrollBarWidth + 1, r.top(), kScrollBarWidth, r.height());
    if (m_placeholder) {
        if (qobject_cast<KitSkeletonRows *>(m_placeholder) ||
            qobject_cast<KitChatSkeleton *>(m_placeholder))
            m_placeholder->setGeometry(r.adjusted(16, 8, -16, 0));
        else
            m_placeholder->setGeometry(r);
    }
    if (m_options.emptyView) {
        // The size hint is cut to the body, so a large empty view in a small window is centred
        // without reaching past the edges.
        const QSize hint = m_options.emptyView->sizeHint().boundedTo(r.size());
        m_options.emptyView->setGeometry(
            QRect(QPoint(0, 0), hint)
                .translated(r.center() - QPoint(hint.width() / 2, hint.height() / 2)));
        m_options.emptyView->raise();
    }
}

bool SmartList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_body && event->type() == QEvent::Resize) {
        // resizeBody() gives the viewport its new size, which relayout() then reads; the other
        // order would lay the rows out for the old width.
        resizeBody();
        relayout();
    } else if (watched == m_viewport && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // Devices that report pixels are followed exactly. Otherwise the angle is halved: one
        // notch of 120 units moves 60 px.
        const double delta =
            !wheel->pixelDelta().isNull() ? wheel->pixelDelta().y() : wheel->angleDelta().y() / 2.0;
        // Turning the wheel up gives a positive delta, which lowers the offset of a plain list but
        // raises that of a chat, whose older rows lie above.
        scrollBy(m_options.chat ? delta : -delta);
        return true;
    } else if (watched == m_viewport && event->type() == QEvent::KeyPress) {
        // A page keeps 40 px of the old view: 560 px in a 600 px viewport. The lower bound of 40
        // keeps the step positive in a very small one.
        const int page = std::max(40, m_viewport->height() - 40);
        const int sign = m_options.chat ? -1 : 1;
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_PageDown:
            scrollBy(sign * page);
            return true;
        case Qt::Key_PageUp:
            scrollBy(-sign * page);
            return true;
        case Qt::Key_Down:
            scrollBy(sign * 40);
            return true;
        case Qt::Key_Up:
            scrollBy(-sign * 40);
            return true;
        default:
            break;
        }
    }
    return ZelWidget::eventFilter(watched, event);
}

void SmartList::scrollBy(double delta)
{
    if (!m_controller)
        return;
    SmartScrollController *scroll = m_controller->scrollController();
    const double target = scroll->pixels() + delta;
    // Overscroll means pushing on while already at an end. At offset 0 a step of -60 goes to
    // onOverscroll(); at offset 30 the same step is still a jump. In a list too short to scroll,
    // with a maximum of 0, any step other than 0 ends up here, so loads can still be asked for.
    if ((target < 0 && scroll->pixels() <= 0) ||
        (target > scroll->maxScrollExtent() && scroll->pixels() >= scroll->maxScrollExtent())) {
        m_lazy->onOverscroll(scroll->pixels(), 0, scroll->maxScrollExtent());
        return;
    }
    scroll->jumpTo(target);
}

void SmartList::onScrollChanged()
{
    if (m_inLayout || !m_controller)
        return;
    // relayout() goes first because measuring rows changes maxScrollExtent, by which the distance
    // to the far end is judged. Offset changes made inside relayout() were turned away above.
    relayout();
    const SmartScrollController *scroll = m_controller->scrollController();
    m_lazy->onScrollUpdate(scroll->pixels(), 0, scroll->maxScrollExtent());
}

void SmartList::onHighlight(const QString &itemId)
{
    for (int i = 0; i < m_layout.count(); ++i) {
        if (m_layout.idAt(i) != itemId)
            continue;
        const double vh = m_viewport->height();
        // Brings the middle of the row to the middle of the view: a row at 1000 that is 80 high
        // goes to offset 1000 + 40 - 300 = 740 in a 600 px viewport.
        const double target = m_layout.rowTop(i) + m_layout.rowHeight(i) / 2 - vh / 2;
        // The flash is left to relayout(), which starts it once the scroll has arrived. The call
        // below covers a row that is already in place, where no scroll step would follow.
        m_pendingFlash = itemId;
        m_controller->scrollController()->animateTo(target, 250, QEasingCurve::OutCubic);
        relayout();
        return;
    }
}

void SmartList::remeasure(const QString &id)
{
    const auto live = m_live.constFind(id);
    if (live == m_live.cend() || m_inLayout || !m_controller)
        return;
    const int i = live->index;
    // The stored index can lag behind the layout, so the id is compared before a height is written
    // to that row.
    if (i >= m_layout.count() || m_layout.idAt(i) != id)
        return;
    if (!m_layout.setMeasuredHeight(i, live->element->heightAt(m_viewport->width())))
        return;
    m_layout.reflowFrom(i);
    relayout();
}

std::pair<QString, QString> SmartList::neighboursOf(int index) const
{
    const int g = m_layout.groupOf(index);
    // Neighbours are looked up within one day group, so rows on either side of a day label do not
    // count. In a group of four starting at 3, row 3 has no newer neighbour and row 6 no older
    // one; an empty string stands for none.
    if (g < 0)
        return {};
    const auto &group = m_layout.groups()[size_t(g)];
    return {index > group.first ? m_layout.idAt(index - 1) : QString(),
            index < group.first + group.count - 1 ? m_layout.idAt(index + 1) : QString()};
}

int SmartList::movedIndex(const QString &id, int oldIndex) const
{
    const int n = m_layout.count();
    // Searches outwards from the old place, since rows mostly shift by a few positions: from 10 it
    // tries 10, 11, 9, 12, 8 and so on. A row that moved by more than 64 is given up, which makes
    // onControllerChanged() rebuild it.
    for (int d = 0; d <= 64; ++d) {
        if (oldIndex + d < n && m_layout.idAt(oldIndex + d) == id)
            return oldIndex + d;
        if (d > 0 && oldIndex - d >= 0 && oldIndex - d < n && m_layout.idAt(oldIndex - d) == id)
            return oldIndex - d;
    }
    return -1;
}

void SmartList::disposeRow(QWidget *row)
{
    // A row may be handling the event that changed the list (a tap on one of its
    // buttons): that one goes later; all others go at once, with what they hold.
    if (row->underMouse() || row->isAncestorOf(QApplication::focusWidget())) {
        row->hide();
        row->deleteLater();
    } else {
        delete row;
    }
}

double SmartList::screenY(double axisTop, double extent) const
{
    // The layout counts from the list's start, which a chat has at the bottom. In a 600 px
    // viewport a chat row at 100 that is 80 high has its top at 600 - 100 - 80 = 420.
    return m_options.chat ? m_viewport->height() - axisTop - extent : axisTop;
}

void SmartList::dropRow(const QString &id)
{
    const auto it = m_live.find(id);
    if (it == m_live.end())
        return;
    disposeRow(it->element);
    m_live.erase(it);
}

void SmartList::applyLayoutPadding()
{
    // The padding is on the screen's edges. The layout counts from the list's
    // start, which a chat (newest at the bottom) has at the bottom edge.
    const QMargins &p = m_options.padding;
    if (m_options.chat)
        m_layout.setPadding(p.bottom(), p.top());
    else
        m_layout.setPadding(p.top(), p.bottom());
}

void SmartList::setPadding(const QMargins &padding)
{
    if (padding == m_options.padding)
        return;
    m_options.padding = padding;
    applyLayoutPadding();
    m_layout.relayoutFrom(0);
    relayout();
}

void SmartList::relayout()
{
    if (m_inLayout || !m_controller || m_viewport->isHidden() || m_viewport->width() <= 0)
        return;
    m_inLayout = true;
    SmartScrollController *scroll = m_controller->scrollController();
    const int width = m_viewport->width();
    const double vh = m_viewport->height();
    const double cache = std::max(0.0, m_options.cacheExtent);
    const double header = headerExtent();
    // Noted before the width or label height can change, while the layout still matches what is on
    // screen; remeasureLiveRows() uses it to put that row back.
    const Anchor before = anchorInView(scroll->pixels(), vh);
    const bool newWidth = m_layout.setWidth(width);
    if (header != m_layout.headerExtent()) {
        // New day labels: everything is built again.
        m_layout.setHeaderExtent(header);
        // A copy of the keys is walked, because dropRow() removes entries from m_live.
        const QStringList ids = m_live.keys();
        for (const QString &id : ids)
            dropRow(id);
        m_layout.relayoutFrom(0);
    } else if (newWidth) {
        remeasureLiveRows(width, before);
    }
    scroll->attach(vh);
    // Rows within a screen of the view are built now; the rest of the cache
    // extent right after the frame, so that a scroll step builds only what it
    // shows.
    bool farPending = false;
    // Measured heights move the rows behind them and can bring others into range, so the range is
    // worked out again. A pass that changes no height ends the loop; four passes bound it.
    for (int pass = 0; pass < 4; ++pass) {
        scroll->applyContentDimensions(m_layout.contentExtent() - vh, vh);
        const double pixels = scroll->pixels();
        const auto [a, b] = m_layout.rowsIn(pixels - cache, pixels + vh + cache);
        // Taken anew in each pass, as the pass before may have moved both the rows and the offset.
        const Anchor anchor = anchorInView(pixels, vh);
        int minChanged = INT_MAX;
        for (int i = a; i < b; ++i) {
            const QString &id = m_layout.idAt(i);
            auto live = m_live.find(id);
            if (live != m_live.end()) {
                live->index = i;
                // A built row can be without a measured height, for instance after a width change
                // while it was far away. It is measured once it comes near.
                if (!m_layout.isMeasured(i) && nearView(i) &&
                    m_layout.setMeasuredHeight(i, live->element->heightAt(width)))
                    minChanged = std::min(minChanged, i);
                continue;
            }
            if (!m_buildingFar && !nearView(i)) {
                farPending = true;
                continue;
            }
            const auto &group = m_layout.groups()[size_t(m_layout.groupOf(i))];
            QWidget *child = m_controller->buildItem(i, group.first, group.first + group.count - 1);
            auto *element =
                new SmartListElement(child, m_options.padding.left(), m_options.padding.right(),
                                     m_options.clock, m_viewport);
            // Remembered so that onControllerChanged() can tell whether a moved row still stands
            // between the same items.
            const auto [newer, older] = neighboursOf(i);
            m_live.insert(id, LiveRow{element, i, newer, older});
            // The connection keeps the id and not the index, which changes as rows are inserted;
            // remeasure() looks up the current one.
            connect(element, &SmartListElement::heightMayHaveChanged, this,
                    [this, id] { remeasure(id); });
            if (m_layout.setMeasuredHeight(i, element->heightAt(width)))
                minChanged = std::min(minChanged, i);
        }
        if (minChanged == INT_MAX)
            break;
        m_layout.reflowFrom(minChanged);
        // Rows measured between the list's start and a row in view must not
        // move what is shown.
        if (anchor.index >= 0 && minChanged <= anchor.index)
            holdAnchor(anchor);
    }
    // The loop can end on its last pass right after a height changed, so the extent is set once
    // more before the final offset is read.
    scroll->applyContentDimensions(m_layout.contentExtent() - vh, vh);
    const double pixels = scroll->pixels();
    // Rows far out of view go, with whatever they hold.
    const double keepFrom = pixels - cache - vh;
    // Rows are kept one view further out than they are built, so that small moves back and forth
    // do not destroy and rebuild them. With a 600 px view, a cache of 300 and offset 2000, rows
    // are built from 1700 to 2900 and kept from 1100 to 3500.
    const double keepTo = pixels + 2 * vh + cache;
    for (auto it = m_live.begin(); it != m_live.end();) {
        const int i = it->index;
        // An index that no longer leads to the row's own id marks a leftover of an earlier order,
        // and the row goes wherever it stands.
        const bool valid = i < m_layout.count() && m_layout.idAt(i) == it.key();
        const bool near = valid && m_layout.rowTop(i) + m_layout.rowHeight(i) > keepFrom &&
                          m_layout.rowTop(i) < keepTo;
        if (!near) {
            retireRow(it->element);
            it = m_live.erase(it);
        } else {
            ++it;
        }
    }
    placeRows();
    placeHeaders();
    // At the last step the scroll may still call itself animating, so reaching the target counts
    // as arrival too. The request is cleared even if the row has no widget, so it cannot fire at
    // some later time.
    if (!m_pendingFlash.isEmpty() &&
        (!scroll->isAnimating() || pixels == scroll->animationTarget())) {
        if (SmartListElement *row = rowFor(m_pendingFlash))
            row->flash();
        m_pendingFlash.clear();
    }
    // The bar holds whole numbers. If its signal passed through, the list would jump to the
    // rounded value, and so lose the fraction of its offset.
    m_syncingBar = true;
    const int max = int(std::ceil(scroll->maxScrollExtent()));
    m_scrollBar->setRange(0, max);
    m_scrollBar->setPageStep(int(vh));
    m_scrollBar->setValue(int(std::lround(m_options.chat ? max - pixels : pixels)));
    m_scrollBar->setVisible(max > 0 && !m_placeholder);
    m_scrollBar->raise();
    m_syncingBar = false;
    m_inLayout = false;
    if (farPending) {
        m_farPending = true;
        scheduleAfterFrame();
    }
}

void SmartList::retireRow(QWidget *row)
{
    // A row still on screen has to disappear now, as its place may be taken by another. Rows out
    // of sight can wait until after the frame, which keeps the cost of deleting them out of a
    // scroll step.
    if (row->isVisible() && row->geometry().intersects(m_viewport->rect())) {
        disposeRow(row);
        return;
    }
    m_retired.append(row);
    scheduleAfterFrame();
}

void SmartList::scheduleAfterFrame()
{
    // One timer serves all requests made before it fires.
    if (m_afterFrameScheduled)
        return;
    m_afterFrameScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_afterFrameScheduled = false;
        // The list is emptied before the loop, so a row retired while others are being deleted
        // lands in a fresh list. The guarded pointers skip rows that were destroyed in the
        // meantime.
        for (const QPointer<QWidget> &row : std::exchange(m_retired, {}))
            if (row)
                disposeRow(row);
        if (std::exchange(m_farPending, false)) {
            // Set for this one call, so that ordinary scroll steps go on leaving far rows to the
            // timer.
            m_buildingFar = true;
            relayout();
            m_buildingFar = false;
        }
    });
}

SmartList::Anchor SmartList::anchorInView(double pixels, double extent) const
{
    // The first row that starts inside the view (a row cut by the list's
    // start edge may change its own height); else the one across the view.
    const auto [a, b] = m_layout.rowsIn(pixels, pixels + extent);
    if (a >= b)
        return {};
    // With rows starting at 0, 100 and 200 and the offset at 50, row 0 is cut and row 1 is chosen,
    // 50 px below the view's start.
    int i = a;
    if (m_layout.rowTop(a) < pixels && a + 1 < b)
        i = a + 1;
    return {i, m_layout.idAt(i), m_layout.rowTop(i) - pixels};
}

void SmartList::holdAnchor(const Anchor &anchor)
{
    int i = anchor.index;
    if (i >= m_layout.count() || m_layout.idAt(i) != anchor.id)
        i = movedIndex(anchor.id, anchor.index);
    if (i < 0)
        return;
    SmartScrollController *scroll = m_controller->scrollController();
    const double vh = m_viewport->height();
    // The extent must fit the new heights before the jump, or the target would be judged by the
    // old end of the list.
    scroll->applyContentDimensions(m_layout.contentExtent() - vh, vh);
    // On the way to the list's start (a sent message, the scroll-back button)
    // the rows re-measured meanwhile (the message's echo, a composer that
    // shrank) must not stop the trip halfway.
    if (scroll->isAnimating() && scroll->animationTarget() <= scroll->minScrollExtent())
        return;
    // If a row that stood 50 px into the view now starts at 130 instead of 100, the offset goes
    // from 50 to 80 and the row stays still on screen.
    scroll->jumpTo(m_layout.rowTop(i) - anchor.offset);
}

void SmartList::remeasureLiveRows(int width, const Anchor &anchor)
{
    // The rows keep their views. Those within a screen of the view are measured
    // at the new width now (a message row lays itself out for it); the other
    // built rows take the estimate, as rows not built do, and are measured when
    // they come near. The row in view stays where it was.
    QList<const LiveRow *> near;
    for (const LiveRow &row : std::as_const(m_live))
        if (row.index < m_layout.count() && nearView(row.index))
            near.append(&row);
    // The near rows were picked above because this call replaces the positions nearView() reads.
    // The pointers to them stay good, as m_live is not changed before they are used.
    m_layout.relayoutFrom(0);
    int first = INT_MAX;
    for (const LiveRow *row : std::as_const(near)) {
        m_layout.setMeasuredHeight(row->index, row->element->heightAt(width));
        first = std::min(first, row->index);
    }
    if (first == INT_MAX)
        return;
    m_layout.reflowFrom(first);
    if (anchor.index >= 0)
        holdAnchor(anchor);
}

bool SmartList::nearView(int index) const
{
    // Reaches one view beyond each edge: at offset 2000 with a 600 px viewport, rows touching the
    // span from 1400 to 3200 are near.
    const double pixels = m_controller->scrollController()->pixels();
    const double vh = m_viewport->height();
    return m_layout.rowTop(index) + m_layout.rowHeight(index) > pixels - vh &&
           m_layout.rowTop(index) < pixels + 2 * vh;
}

void SmartList::placeRows()
{
    const double pixels = m_controller->scrollController()->pixels();
    const int width = m_viewport->width();
    const QRect view = m_viewport->rect();
    for (const LiveRow &row : std::as_const(m_live)) {
        const double h = m_layout.rowHeight(row.index);
        const double y = screenY(m_layout.rowTop(row.index) - pixels, h);
        const QRect place(0, int(std::lround(y)), width, int(std::lround(h)));
        // A row not measured at this width stands off screen at its guessed
        // place and keeps its size: a new size would lay it out now.
        if (!m_layout.isMeasured(row.index) && !place.intersects(view))
            row.element->move(place.topLeft());
        else
            row.element->setGeometry(place);
        if (!row.element->isVisible())
            row.element->show();
    }
    // The footer follows the last row on the scroll axis, which puts it at the top of the screen
    // in a chat.
    const double footerY = screenY(m_layout.footerStart() - pixels, m_layout.footerExtent());
    for (QWidget *footer :
         {static_cast<QWidget *>(m_errorFooter), static_cast<QWidget *>(m_spinner)})
        if (footer)
            footer->setGeometry(0, int(std::lround(footerY)), width, int(m_layout.footerExtent()));
}

void SmartList::placeHeaders()
{
    QHash<std::pair<qint64, int>, PinnedDate *> kept;
    QHash<qint64, int> seen;
    const auto &groups = m_layout.groups();
    const double pixels = m_controller->scrollController()->pixels();
    const double vh = m_viewport->height();
    if (m_options.dayHeaders && !groups.empty()) {
        // Finds the group the view starts in, whose label may be pinned although its start is out
        // of sight. With groups at 0, 500 and 900 and offset 600, the search stops at 900 and the
        // one before it, 500, is taken.
        auto it =
            std::upper_bound(groups.begin(), groups.end(), pixels,
                             [](double p, const SmartListLayout::Group &g) { return p < g.start; });
        size_t g = it == groups.begin() ? 0 : size_t(it - groups.begin()) - 1;
        const QDate today = m_controller->today();
        for (; g < groups.size() && groups[g].start < pixels + vh; ++g) {
            const SmartListLayout::Group &group = groups[g];
            SliverConstraints c;
            c.scrollOffset = std::max(0.0, pixels - group.start);
            const double paintStart = std::max(0.0, group.start - pixels);
            c.remainingPaintExtent = std::max(0.0, vh - paintStart);
            // In a chat at offset 0 with a 600 px viewport, a 1000 px body and a 40 px label, the
            // header position is 560; screenY() turns it into 600 - 560 - 40 = 0, the top of the
            // screen.
            const auto geometry = SliverStickyHeaderGeometry::layout(
                group.headerExtent, group.bodyExtent, c, m_options.chat);
            if (!geometry.visible)
                continue;
            // The running number keeps labels apart when the same day occurs in more than one
            // group.
            const std::pair<qint64, int> id{group.day, seen[group.day]++};
            // Taking the label out of m_headers both reuses it, along with its painted pill, and
            // leaves behind just those no longer wanted, which are disposed of at the end.
            PinnedDate *label = m_headers.take(id);
            const QString key = pinnedDateGroup(QDate::fromJulianDay(group.day), today);
            if (!label)
                label = new PinnedDate(key, m_viewport);
            // The key is worked out at each layout, so a reused label turns from "Today" to
            // "Yesterday" once the controller's date has moved on.
            label->setKey(key);
            const double y = screenY(paintStart + geometry.headerPosition, group.headerExtent);
            label->setGeometry(m_options.padding.left(), int(std::lround(y)),
                               m_viewport->width() - m_options.padding.left() -
                                   m_options.padding.right(),
                               int(group.headerExtent));
            label->show();
            // Rows built since the last layout were stacked above the label, so it is lifted over
            // them again.
            label->raise();
            kept.insert(id, label);
        }
    }
    for (PinnedDate *stale : std::as_const(m_headers)) {
        disposeRow(stale);
    }
    m_headers = kept;
}

void SmartList::applyTheme()
{
    rebuildErrorPlaceholder();
    // A theme can change the label's text height; relayout() compares it with the layout's value
    // and builds the rows again if it differs.
    relayout();
}

void SmartList::retranslate()
{
    rebuildErrorPlaceholder();
}

void SmartList::rebuildErrorPlaceholder()
{
    // The error placeholder is built with its texts and colours.
    if (m_controller && m_placeholder &&
        m_placeholder->property("zelState").toInt() == int(SmartListState::error)) {
        // The state itself has not changed, so chooseBody() would keep the old widget; the -1
        // makes its comparison fail and a new one is built.
        m_placeholder->setProperty("zelState", -1);
        chooseBody();
    }
}

} // namespace zel
