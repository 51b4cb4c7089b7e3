#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>

namespace zel {

// Watches a list's scrolling and asks for the next page when the user nears
// the far end (within 200 px) and for newer items at the near edge. The
// latches make each approach load once; one busy flag lets only one of the two
// loads run at a time.
class LazyLoadScrollView : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<QCoro::Task<>()>;
    static constexpr double kTriggerDistance = 200;

    LazyLoadScrollView(Callback onEndOfPage, Callback onStartOfPage, QObject *parent = nullptr);

    // A scroll update: the offset moved to pixels within [minExtent, maxExtent].
    void onScrollUpdate(double pixels, double minExtent, double maxExtent);
    // A scroll that could not move past an end.
    void onOverscroll(double pixels, double minExtent, double maxExtent);

    bool isBusy() const { return m_busy; }

private:
    void run(bool endOfPage);

    Callback m_onEnd;
    Callback m_onStart;
    bool m_busy = false;
    bool m_farLatch = false;
    bool m_nearLatch = false;
};

} // namespace zel
