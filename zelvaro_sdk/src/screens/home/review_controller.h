#pragma once

#include <QCoro/QCoroTask>

#include <functional>

class QWidget;

namespace zel {

// The store review request after enough good calls. Until it exists it asks
// for nothing; the step is replaceable so the home screen's order can be checked.
class ReviewController
{
public:
    using Step = std::function<QCoro::Task<>(QWidget *context)>;
    static QCoro::Task<> maybeRequest(QWidget *context);
    static void setStep(Step step);
};

} // namespace zel
