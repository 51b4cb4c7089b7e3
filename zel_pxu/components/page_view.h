#pragma once

#include "core/zel_pxu_form.h"
#include "widgets/zel_pxu_state.h"

#include <QAbstractAnimation>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace pxu {

// The view of a "form": its sections in a column, over the form's value
// store, which lives as long as the view state.
class PxuFormView : public QWidget
{
    Q_OBJECT
public:
    PxuFormView(std::shared_ptr<ZelPxuForm> form, QWidget *parent = nullptr);
    ~PxuFormView() override;
    const std::shared_ptr<ZelPxuForm> &form() const { return m_form; }
    // Each of the two moves of the scroll to the first invalid field.
    static constexpr int kScrollStepMs = 100;
    // The scroll to the first invalid field under way (or the last one).
    QAbstractAnimation *scrollAnimation() const { return m_scroll; }

private:
    void scrollToFirstError();
    std::shared_ptr<ZelPxuForm> m_form;
    QPointer<QAbstractAnimation> m_scroll;
};

} // namespace pxu
