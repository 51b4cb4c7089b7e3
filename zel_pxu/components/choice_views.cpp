/*
 * Builds the radio, check box and switch fields of a form and the factories that create them. A
 * builder's build() casts the props back to the type its own props() made, so the two have to be
 * used as a pair. Each view starts from its props, lets a value from kept() override them, and
 * passes later user changes to keep(). currentValue() and check() read the view's member rather
 * than the widgets, so the toggled handlers must keep that member in step.
 */
#include "components/choice_views.h"

#include "components/pxu_components.h"
#include "core/pxu_choice_model.h"
#include "core/pxu_validator.h"
#include "widgets/hint_text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QVBoxLayout>

namespace pxu {

namespace {
QLabel *titleOf(const QString &text, QWidget *parent, bool bold)
{
    auto *label = new QLabel(text, parent);
    // Without this QLabel guesses the format and would render a title that looks like HTML.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont f = label->font();
    f.setPixelSize(16);
    f.setBold(bold);
    label->setFont(f);
    return label;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("pxu_radio_divider"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

// The whole row chooses the option, not only the circle and its text.
class RowRadioButton : public QRadioButton
{
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

class RadioViewBuilder : public PxuWidgetBuilder
{
public:
    std::shared_ptr<PropsBase> props(const Json &map) const override { return readRadioProps(map); }
    QWidget *build(ZelPxuState &state, const ZelPxuParent &parent,
                   const std::shared_ptr<PropsBase> &base) const override
    {
        // The view is made without a widget parent, so the caller of build() has to place it or
        // own it.
        return new PxuRadioView(state, parent, std::static_pointer_cast<RadioProps>(base));
    }
};

class CheckBuilder : public PxuWidgetBuilder
{
public:
    explicit CheckBuilder(bool toggle)
        : m_toggle(toggle)
    {}
    std::shared_ptr<PropsBase> props(const Json &map) const override
    {
        // The one flag picks both the component name here and the control that build() asks for.
        return readCheckProps(m_toggle ? QStringLiteral("toogle") : QStringLiteral("check"), map);
    }
    QWidget *build(ZelPxuState &state, const ZelPxuParent &parent,
                   const std::shared_ptr<PropsBase> &base) const override
    {
        return new PxuCheckView(state, parent, std::static_pointer_cast<CheckProps>(base),
                                m_toggle);
    }

private:
    bool m_toggle;
};
} // namespace

// The base gets a copy of the pointer before the move. From then on props is empty, so m_selected
// has to be computed from m_radio.
PxuRadioView::PxuRadioView(ZelPxuState &state, const ZelPxuParent &parent,
                           std::shared_ptr<RadioProps> props, QWidget *widgetParent)
    : PxuInputView(state, parent, props, widgetParent)
    , m_radio(std::move(props))
    , m_selected(PxuChoiceModel::radioStart(m_radio->options, m_radio->value))
{
    setObjectName(QStringLiteral("pxu_radio"));
    // A held JSON null means that nothing was chosen and clears the start value, while a null
    // pointer means nothing is held and leaves the start value in place.
    if (const Json *held = kept())
        m_selected = held->is_null() ? std::nullopt : std::optional<QString>(textForm(*held));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(divider(this));
    auto *title = titleOf(m_radio->title, this, true);
    title->setContentsMargins(8, 8, 0, 4);
    layout->addWidget(title);
    auto *group = new QButtonGroup(this);
    group->setExclusive(true);
    // The last shown option gets no divider after it.
    int lastShown = -1;
    // With options A, B and a hidden C this ends at 1, so a divider follows A but not B. If every
    // option is hidden it stays -1 and the second loop adds nothing.
    for (int i = 0; i < m_radio->options.size(); ++i)
        if (!m_radio->options[i].hidden())
            lastShown = i;
    for (int i = 0; i < m_radio->options.size(); ++i) {
        const PxuOption &o = m_radio->options[i];
        if (o.hidden())
            continue;
        auto *button = new RowRadioButton(buttonText(o.title), this);
        button->setObjectName(QStringLiteral("pxu_radio_option"));
        QFont f = button->font();
        f.setPixelSize(16);
        button->setFont(f);
        button->setMinimumHeight(40);
        button->setEnabled(!o.disabled());
        // Set before the signal is connected, so showing the start value does not call keep(). A
        // value that belongs to no shown option checks no button, though m_selected still holds
        // it.
        button->setChecked(m_selected && *m_selected == o.value);
        group->addButton(button);
        // A change of choice fires toggled twice, for the button going off and for the one going
        // on, and only the second carries the new value. The value is captured by copy, so the
        // handler does not depend on the option list.
        connect(button, &QRadioButton::toggled, this, [this, value = o.value](bool on) {
            if (on) {
                m_selected = value; // written when the form saves
                keep(Json(value.toStdString()));
            }
        });
        m_buttons.append(button);
        layout->addWidget(button);
        if (i != lastShown) {
            layout->addWidget(divider(this));
            ++m_dividers;
        }
    }
    m_hint = new HintText(this);
    layout->addWidget(m_hint);
    // Needs m_hint, so it comes after the hint is made. Called from a constructor, the virtual
    // call resolves to this class's own version.
    refreshMessages();
}

Json PxuRadioView::currentValue() const
{
    // No choice gives a default Json rather than an empty string, so it stays distinct from an
    // option whose value is empty.
    return m_selected ? Json(m_selected->toStdString()) : Json();
}

std::optional<QString> PxuRadioView::check() const
{
    return PxuValidator::validate(m_selected, *m_radio);
}

void PxuRadioView::refreshMessages()
{
    m_hint->setHint(hintLine(m_checkError, *m_radio));
}

PxuSwitch::PxuSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    // QAbstractButton is not checkable by default, and without this a click would never emit
    // toggled.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void PxuSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    // At the hinted 40 by 24 the track is 38 by 18, starting at (1, 3). The side inset of 1 leaves
    // room for the outer half of the 1.5 wide outline.
    const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
    // Asking for the Active group keeps the colour of a switched-on track when the window loses
    // focus, while a disabled switch still looks disabled.
    const QColor on =
        pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Highlight);
    p.setPen(isChecked() ? Qt::NoPen : QPen(pal.color(QPalette::Mid), 1.5));
    p.setBrush(isChecked() ? on : pal.color(QPalette::Base));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob keeps a gap of 3 inside the track. For a track 18 high it is 12 wide, at x = 4 when
    // off and x = 39 - 3 - 12 = 24 when on.
    const qreal d = track.height() - 6;
    const qreal x = isChecked() ? track.right() - 3 - d : track.left() + 3;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Mid));
    p.drawEllipse(QRectF(x, track.top() + 3, d, d));
}

PxuCheckView::PxuCheckView(ZelPxuState &state, const ZelPxuParent &parent,
                           std::shared_ptr<CheckProps> props, bool toggle, QWidget *widgetParent)
    : PxuInputView(state, parent, props, widgetParent)
    , m_check(std::move(props))
    , m_flag(m_check->value)
{
    setObjectName(toggle ? QStringLiteral("pxu_toogle") : QStringLiteral("pxu_check"));
    // Only a held boolean counts; with any other type the flag keeps the value from the props.
    if (const Json *held = kept(); held && held->is_boolean())
        m_flag = held->get<bool>();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *row = new QHBoxLayout;
    row->setSpacing(toggle ? 10 : 6);
    if (toggle)
        m_control = new PxuSwitch(this);
    else
        m_control = new QCheckBox(this);
    m_control->setObjectName(QStringLiteral("pxu_flag"));
    m_control->setAccessibleName(m_check->title);
    // Set before the connection below, so the start value is not reported to keep() as a user
    // change.
    m_control->setChecked(m_flag);
    connect(m_control, &QAbstractButton::toggled, this, [this](bool on) {
        m_flag = on;
        keep(Json(on));
    });
    row->addWidget(m_control, 0, Qt::AlignVCenter);
    m_title = titleOf(m_check->title, this, false);
    m_title->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter() watches its mouse events instead.
    m_title->installEventFilter(this);
    row->addWidget(m_title, 1);
    layout->addLayout(row);
    m_hint = new HintText(this);
    layout->addWidget(m_hint);
    refreshMessages();
}

Json PxuCheckView::currentValue() const
{
    return Json(m_flag);
}

std::optional<QString> PxuCheckView::check() const
{
    // An off flag is passed as no value instead of "false", in the same way as the radio passes a
    // missing choice.
    return PxuValidator::validate(
        m_flag ? std::optional<QString>(QStringLiteral("true")) : std::nullopt, *m_check);
}

void PxuCheckView::refreshMessages()
{
    m_hint->setHint(hintLine(m_checkError, *m_check));
}

bool PxuCheckView::eventFilter(QObject *watched, QEvent *event)
{
    // A click on the title flips the flag, like a click on the control.
    if (watched == m_title && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // toggle() emits toggled, so the handler from the constructor updates m_flag and calls
        // keep(); setting m_flag here as well is not needed.
        m_control->toggle();
        return true;
    }
    return PxuInputView::eventFilter(watched, event);
}

std::unique_ptr<PxuWidgetBuilder> makeRadioViewBuilder()
{
    return std::make_unique<RadioViewBuilder>();
}
std::unique_ptr<PxuWidgetBuilder> makeCheckBuilder()
{
    return std::make_unique<CheckBuilder>(false);
}
std::unique_ptr<PxuWidgetBuilder> makeToogleBuilder()
{
    return std::make_unique<CheckBuilder>(true);
}

} // namespace pxu
