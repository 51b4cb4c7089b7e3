/*
 * Runs a replaceable step, kept in one static for the whole program, and completes without doing
 * anything while none is set.
 */
#include "screens/home/review_controller.h"

namespace zel {

namespace {
ReviewController::Step &step()
{
    static ReviewController::Step s;
    return s;
}
} // namespace

QCoro::Task<> ReviewController::maybeRequest(QWidget *context)
{
    if (!step())
        co_return;
    auto request = step()(context);
    co_await std::move(request);
}

void ReviewController::setStep(Step s)
{
    step() = std::move(s);
}

} // namespace zel
