/*
 * Decides from scroll positions when to load more at the end or refresh at the start. Normal
 * scrolling fires once per approach to an edge, held back by a latch per edge, while overscroll
 * ignores the latches. Both go through run, which allows one callback at a time for the two edges
 * together.
 */
#include "lazy_load_scroll_view.h"

#include "core/guard/guarded.h"

#include <QPointer>

#include <algorithm>

namespace zel {

LazyLoadScrollView::LazyLoadScrollView(Callback onEndOfPage, Callback onStartOfPage,
                                       QObject *parent)
    : QObject(parent)
    , m_onEnd(std::move(onEndOfPage))
    , m_onStart(std::move(onStartOfPage))
{}

void LazyLoadScrollView::onScrollUpdate(double pixels, double minExtent, double maxExtent)
{
    const double remaining = std::max(0.0, maxExtent - pixels);
    const double leading = std::max(0.0, pixels - minExtent);
    if (!m_busy) {
        if (remaining <= kTriggerDistance && !m_farLatch) {
            m_farLatch = true;
            run(true);
        } else if (remaining > 300) {
            // Re-arms only beyond 300: at 1000 maximum, position 650 leaves 350 and re-arms, while
            // 750 leaves 250 and does not.
            m_farLatch = false;
        }
    }
    // Checked again because the end load may just have started; in a short list both edges can be
    // reached at once.
    if (!m_busy) {
        if (leading <= 0 && !m_nearLatch) {
            m_nearLatch = true;
            run(false);
        } else if (leading > 100) {
            m_nearLatch = false;
        }
    }
}

void LazyLoadScrollView::onOverscroll(double pixels, double minExtent, double maxExtent)
{
    if (!m_busy && std::max(0.0, maxExtent - pixels) == 0)
        run(true);
    if (!m_busy && std::max(0.0, pixels - minExtent) == 0)
        run(false);
}

namespace {
// Parameters live in the coroutine frame, so nothing dangles while it waits.
QCoro::Task<> runGuarded(QPointer<LazyLoadScrollView> watcher, LazyLoadScrollView::Callback cb,
                         QString name, std::function<void()> done)
{
    auto op = [cb]() { return cb(); };
    auto task = guardedAsync(std::move(op), std::move(name));
    co_await std::move(task);
    // done uses the watcher's raw pointer, so it may run only while the watcher exists.
    if (watcher)
        done();
}
} // namespace

void LazyLoadScrollView::run(bool endOfPage)
{
    const Callback &callback = endOfPage ? m_onEnd : m_onStart;
    if (m_busy || !callback)
        return;
    // Set before the start, since a callback that finishes at once resets the flag before
    // runGuarded returns.
    m_busy = true;
    runGuarded(QPointer<LazyLoadScrollView>(this), callback,
               endOfPage ? QStringLiteral("lazy_scroll_load_more")
                         : QStringLiteral("lazy_scroll_load_refresh"),
               [this] { m_busy = false; });
}

} // namespace zel
