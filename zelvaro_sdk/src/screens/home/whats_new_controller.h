#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace zel {

// What the what's-new step decided: the release note it showed, if any.
struct WhatsNewDecision
{
    std::optional<QString> note;
};

// The what's-new sheet offered once per version. Until the sheet exists it
// shows nothing; the step is replaceable so the home screen's order can be checked.
class WhatsNewController
{
public:
    using Step = std::function<QCoro::Task<std::optional<WhatsNewDecision>>(QWidget *context)>;
    static QCoro::Task<std::optional<WhatsNewDecision>> maybeShowAuto(QWidget *context);
    static void setStep(Step step);
};

} // namespace zel
