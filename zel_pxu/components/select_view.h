#pragma once

#include "core/pxu_input_props.h"
#include "widgets/pxu_input_view.h"

#include <QPointer>

class QLabel;

namespace pxu {

class HintText;
class PxuPickerPage;

// The closed box of select and multiselect: title, current choice, arrow.
// A click opens the full-window picker; its answer becomes the selection.
class PxuSelectView : public PxuInputView
{
    Q_OBJECT
public:
    PxuSelectView(ZelPxuState &state, const ZelPxuParent &parent, std::shared_ptr<PropsBase> props,
                  bool multi, QWidget *widgetParent = nullptr);
    // An open picker goes with its component, handing back nothing.
    ~PxuSelectView() override;

    // select: none or one value; multiselect: the values in picking order.
    const QStringList &selection() const { return m_selection; }
    QString boxText() const;
    QWidget *box() const { return m_box; }
    PxuPickerPage *picker() const { return m_picker; }
    void openPicker();
    Json currentValue() const override;

protected:
    std::optional<QString> check() const override;
    void refreshMessages() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshBox();

    bool m_multi;
    QString m_title;
    QList<PxuOption> m_options;
    const InputMessages *m_messages;
    QStringList m_selection;
    QWidget *m_box;
    QLabel *m_label;
    QLabel *m_content;
    QLabel *m_error;
    HintText *m_hint;
    QPointer<PxuPickerPage> m_picker;
};

} // namespace pxu
