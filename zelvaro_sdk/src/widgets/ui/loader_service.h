#pragma once

#include "core/ui/clock_delay.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <optional>

namespace zel {

// The blocking loader's visual: a raised card with a circular spinner.
class KitBlockingSpinner : public QWidget
{
    Q_OBJECT
public:
    explicit KitBlockingSpinner(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    bool event(QEvent *event) override;

private:
    void retranslate();

    int m_angle = 0;
    int m_timer = 0;
};

// Covers the window with a scrim and a spinner while an operation runs, for at
// least 100 ms. Loaders do not nest: overlapping operations share one overlay,
// removed when the first of them completes.
class LoaderService
{
public:
    static constexpr qint64 kMinimumMs = 100;

    // The window area the overlay covers (the root view sets it). Without one
    // nothing is shown, but operations still run and return.
    static void setOverlayHost(QWidget *host);
    static void setClock(Clock *clock);
    static Clock &clock();

    template <class T> static QCoro::Task<T> show(QCoro::Task<T> operation)
    {
        showOverlay();
        const qint64 start = clock().monotonicMs();
        std::optional<T> result;
        std::exception_ptr error;
        try {
            result.emplace(co_await std::move(operation));
        } catch (...) {
            error = std::current_exception();
        }
        co_await waitRest(start);
        hide();
        if (error)
            std::rethrow_exception(error);
        co_return T(std::move(*result));
    }
    static QCoro::Task<> show(QCoro::Task<> operation);

    static void hide();
    static bool isShown();
    // The overlay while it is shown (tests look at it).
    static QWidget *overlay();

private:
    static void showOverlay();
    static QCoro::Task<> waitRest(qint64 start);
};

} // namespace zel
