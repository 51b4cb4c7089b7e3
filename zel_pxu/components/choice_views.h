/*
 * Declares the choice fields of a form, which plug into PxuInputView by overriding currentValue(),
 * check() and refreshMessages(). Each view holds its answer in a member that its control's signals
 * update. The flag view reaches its check box or PxuSwitch through QAbstractButton, so one
 * connection serves both.
 */
#pragma once

#include "core/pxu_input_props.h"
#include "widgets/pxu_input_view.h"

#include <QAbstractButton>

class QButtonGroup;
class QLabel;
class QRadioButton;

namespace pxu {

class HintText;

// The radio component: one option of a list, chosen in place.
class PxuRadioView : public PxuInputView
{
    Q_OBJECT
public:
    PxuRadioView(ZelPxuState &state, const ZelPxuParent &parent, std::shared_ptr<RadioProps> props,
                 QWidget *widgetParent = nullptr);

    const std::optional<QString> &selected() const { return m_selected; }
    // Hidden options get no button, so an index here can differ from the index in the props'
    // option list.
    QList<QRadioButton *> buttons() const { return m_buttons; }
    int dividerCount() const { return m_dividers; }
    Json currentValue() const override;

protected:
    std::optional<QString> check() const override;
    void refreshMessages() override;

private:
    std::shared_ptr<RadioProps> m_radio;
    // Must stay declared after m_radio, because the constructor initialises it from m_radio.
    std::optional<QString> m_selected;
    QList<QRadioButton *> m_buttons;
    int m_dividers = 0;
    HintText *m_hint;
};

// The switch of the toggle: a painted on/off control.
class PxuSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PxuSwitch(QWidget *parent = nullptr);
    // Only a preferred size: paintEvent() derives its geometry from the actual rect.
    QSize sizeHint() const override { return {40, 24}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// "check" and "toogle": one flag, with a check box or a switch beside the title.
class PxuCheckView : public PxuInputView
{
    Q_OBJECT
public:
    PxuCheckView(ZelPxuState &state, const ZelPxuParent &parent, std::shared_ptr<CheckProps> props,
                 bool toggle, QWidget *widgetParent = nullptr);

    bool flag() const { return m_flag; }
    QAbstractButton *control() const { return m_control; }
    QLabel *titleLabel() const { return m_title; }
    Json currentValue() const override;

protected:
    std::optional<QString> check() const override;
    void refreshMessages() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::shared_ptr<CheckProps> m_check;
    // Mirrors the checked state of m_control and, like m_selected, is initialised from the props
    // member declared before it.
    bool m_flag = false;
    QAbstractButton *m_control;
    QLabel *m_title;
    HintText *m_hint;
};

} // namespace pxu
