#pragma once

#include "core/zel_pxu_form.h"
#include "widgets/zel_pxu_state.h"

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

private:
    void scrollToFirstError();
    std::shared_ptr<ZelPxuForm> m_form;
};

} // namespace pxu
