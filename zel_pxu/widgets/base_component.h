#pragma once

#include "core/pxu_props.h"
#include "widgets/zel_pxu_state.h"

#include <QWidget>

#include <memory>

namespace pxu {

// The wrapper of every visible component: a bottom margin of 16, a key made
// of the view state's key and the component id, and hiding by style sheet. A
// component hidden by the style sheet stays alive (its fields are still
// validated and saved) but takes no space and no input.
class BaseComponent : public QWidget
{
    Q_OBJECT
public:
    BaseComponent(const ZelPxuState &state, std::shared_ptr<PropsBase> props, QWidget *child,
                  QWidget *parent = nullptr);

    QString componentKey() const { return objectName(); }
    const PropsBase &props() const { return *m_props; }
    QWidget *child() const { return m_child; }
    bool hiddenByStyle() const { return m_hiddenByStyle; }

    static constexpr int kBottomMargin = 16;

private:
    std::shared_ptr<PropsBase> m_props;
    QWidget *m_child;
    bool m_hiddenByStyle = false;
};

} // namespace pxu
