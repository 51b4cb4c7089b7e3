/*
 * Awaits a replaceable step, kept in one static for the whole program, and passes on its decision,
 * or nullopt while none is set.
 */
#include "screens/home/whats_new_controller.h"

namespace zel {

namespace {
WhatsNewController::Step &step()
{
    static WhatsNewController::Step s;
    return s;
}
} // namespace

QCoro::Task<std::optional<WhatsNewDecision>> WhatsNewController::maybeShowAuto(QWidget *context)
{
    if (!step())
        co_return std::nullopt; // nothing shown
    auto shown = step()(context);
    co_return co_await std::move(shown);
}

void WhatsNewController::setStep(Step s)
{
    step() = std::move(s);
}

} // namespace zel
