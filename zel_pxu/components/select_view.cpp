/*
 * Shows a choice as a clickable box and has PxuPickerPage change it, for one value as well as for
 * several. The selection is kept as a list in both modes, and the box text, the saved value and
 * the checked value are all derived from it. It starts from the props, gives way to an array kept
 * by the base class, and is replaced as a whole when the picker returns a result. That result is
 * written to the store before the box is redrawn, while error and help texts are refreshed
 * separately.
 */
#include "components/select_view.h"

#include "components/pxu_components.h"
#include "components/pxu_picker_page.h"
#include "core/pxu_choice_model.h"
#include "core/pxu_validator.h"
#include "widgets/hint_text.h"
#include "widgets/zel_pxu_icon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTextDocument>
#include <QVBoxLayout>

namespace pxu {

namespace {
class SelectBuilder : public PxuWidgetBuilder
{
public:
    explicit SelectBuilder(bool multi)
        : m_multi(multi)
    {}
    std::shared_ptr<PropsBase> props(const Json &map) const override
    {
        // The flag decides here which props type is made and in the view which type it is cast to,
        // so one builder must use the same flag for both.
        if (m_multi)
            return readMultiSelectProps(map);
        return readSelectProps(map);
    }
    QWidget *build(ZelPxuState &state, const ZelPxuParent &parent,
                   const std::shared_ptr<PropsBase> &base) const override
    {
        return new PxuSelectView(state, parent, base, m_multi);
    }

private:
    bool m_multi;
};
} // namespace

PxuSelectView::PxuSelectView(ZelPxuState &state, const ZelPxuParent &parent,
                             std::shared_ptr<PropsBase> props, bool multi, QWidget *widgetParent)
    : PxuInputView(state, parent, props, widgetParent)
    , m_multi(multi)
{
    setObjectName(multi ? QStringLiteral("pxu_multiselect") : QStringLiteral("pxu_select"));
    if (multi) {
        const auto &p = static_cast<const MultiSelectProps &>(*props);
        m_title = p.title;
        m_options = p.options;
        // A bare pointer into the props object, usable only as long as that object lives.
        m_messages = &p;
        m_selection = PxuChoiceModel::multiSelectStart(p.options, p.value);
    } else {
        const auto &p = static_cast<const SelectProps &>(*props);
        m_title = p.title;
        m_options = p.options;
        m_messages = &p;
        // No start value leaves the selection empty, which the rest of the class treats as nothing
        // chosen.
        if (const auto start = PxuChoiceModel::selectStart(p.options, p.value))
            m_selection = QStringList{*start};
    }
    // The picker's result is stored as an array in both modes, so this test fits single choices
    // too. A kept empty array also counts: it clears the start value, so a choice the user emptied
    // does not come back.
    if (const Json *held = kept(); held && held->is_array()) {
        m_selection.clear();
        for (const Json &v : *held)
            m_selection.append(textForm(v));
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("pxu_select_box"));
    // Makes a plain QWidget draw the background and border given by its style sheet, which the
    // error outline relies on.
    m_box->setAttribute(Qt::WA_StyledBackground);
    // Without focus the box would get no key presses, and the picker could not be opened from the
    // keyboard.
    m_box->setFocusPolicy(Qt::StrongFocus);
    m_box->setCursor(Qt::PointingHandCursor);
    m_box->setAccessibleName(m_title);
    m_box->setMinimumHeight(48);
    // The box is a plain widget without handlers of its own; its clicks, keys and resizes are
    // dealt with in eventFilter().
    m_box->installEventFilter(this);
    auto *boxLayout = new QHBoxLayout(m_box);
    boxLayout->setContentsMargins(12, 4, 8, 4);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_label = new QLabel(m_title, m_box);
    m_label->setTextFormat(Qt::PlainText);
    m_content = new QLabel(m_box);
    m_content->setObjectName(QStringLiteral("pxu_select_content"));
    m_content->setTextFormat(Qt::PlainText);
    // The text's width is left out of the layout's reckoning, so a long choice is shortened
    // instead of widening the view.
    m_content->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_label);
    texts->addWidget(m_content);
    boxLayout->addLayout(texts, 1);
    auto *arrow = new QLabel(m_box);
    arrow->setPixmap(
        ZelPxuIcon::icon(QStringLiteral("arrow_right"), palette().color(QPalette::WindowText))
            .pixmap(16, 16));
    boxLayout->addWidget(arrow);
    layout->addWidget(m_box);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("pxu_select_error"));
    m_error->setTextFormat(Qt::PlainText);
    QPalette pal = m_error->palette();
    pal.setColor(QPalette::WindowText, HintText::errorColor());
    m_error->setPalette(pal);
    layout->addWidget(m_error);
    m_hint = new HintText(this);
    layout->addWidget(m_hint);
    refreshBox();
    refreshMessages();
}

PxuSelectView::~PxuSelectView()
{
    // The picker is a child of the window and not of this view, so it would stay open. Closing it
    // calls the callback with no result, which changes nothing.
    if (m_picker)
        m_picker->back();
}

QString PxuSelectView::boxText() const
{
    if (m_multi)
        return PxuChoiceModel::multiSelectText(m_options, m_selection);
    return PxuChoiceModel::selectText(
        m_options, m_selection.isEmpty() ? std::nullopt : std::optional<QString>(m_selection[0]));
}

void PxuSelectView::refreshBox()
{
    const QString text = boxText();
    // The label is a placeholder while nothing is selected, a caption above otherwise.
    const bool empty = m_selection.isEmpty();
    QFont f = font();
    // A font sized in pixels reports a point size of -1; it is left as it is, since scaling would
    // give an invalid size. A 10 point font becomes 8 points.
    if (!empty && f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * 0.8);
    m_label->setFont(f);
    m_content->setVisible(!empty);
    // Before the first layout the width can be tiny, hence the floor of 40 pixels; each resize of
    // the box shortens the text anew from the full string.
    m_content->setText(m_content->fontMetrics().elidedText(text, Qt::ElideRight,
                                                           std::max(40, m_content->width())));
    // The chosen options are form data: shown as written, never as markup.
    m_content->setToolTip(text.isEmpty() ? text : Qt::convertFromPlainText(text));
    // Keeps the whole text available, as the label itself may hold only the shortened one.
    m_content->setProperty("fullText", text);
}

Json PxuSelectView::currentValue() const
{
    if (m_multi) {
        Json list = Json::array();
        for (const QString &v : m_selection)
            list.push_back(v.toStdString());
        return list;
    }
    // A single choice is saved as a plain string, or null when empty, unlike the array that
    // openPicker() keeps.
    return m_selection.isEmpty() ? Json() : Json(m_selection[0].toStdString());
}

std::optional<QString> PxuSelectView::check() const
{
    // Nothing chosen is passed on as no value, not as an empty string; the values "a" and "b" are
    // checked as "a,b".
    const std::optional<QString> value =
        m_selection.isEmpty() ? std::nullopt
                              : std::optional<QString>(m_selection.join(QLatin1Char(',')));
    return PxuValidator::validate(value, *m_props);
}

void PxuSelectView::refreshMessages()
{
    // The box's error text; the help line only while the box shows no error.
    std::optional<QString> error = m_checkError;
    // An error from the check comes first; the one given in the props is used only if there is
    // none.
    if (!error && m_messages->error && !m_messages->errorMsg.isEmpty())
        error = m_messages->errorMsg;
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    m_box->setStyleSheet(HintText::outline(QStringLiteral("#pxu_select_box"), error.has_value()));
    std::optional<PxuHint> hint;
    // If the props flag an error but give no text, neither an error nor the help line appears.
    if (!error && !m_messages->error && !m_messages->helpMsg.isEmpty())
        hint = PxuHint{m_messages->helpMsg, false};
    m_hint->setHint(hint);
}

void PxuSelectView::openPicker()
{
    // One picker at a time: further clicks and keys are ignored while it is open.
    if (m_picker)
        return;
    // The picker can outlive this view, so its callback must not rely on a plain this.
    QPointer<PxuSelectView> self(this);
    m_picker = PxuPickerPage::open(this, m_title, PxuChoiceModel::visibleOptions(m_options),
                                   m_selection, m_multi, [self](std::optional<QStringList> result) {
                                       // No result means the page was left with Back or Escape,
                                       // and the old selection stays. An empty list goes on and
                                       // clears it.
                                       if (!self || !result)
                                           return;
                                       // Only records the value; the check runs at the next submit.
                                       self->m_selection = *result;
                                       Json held = Json::array();
                                       for (const QString &v : *result)
                                           held.push_back(v.toStdString());
                                       self->keep(held);
                                       self->refreshBox();
                                   });
}

bool PxuSelectView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_box) {
        // Opens on release, and the event stops here.
        if (event->type() == QEvent::MouseButtonRelease) {
            openPicker();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                openPicker();
                return true;
            }
        }
        // Not consumed: the text is fitted to the new width and the event goes on to the base
        // class.
        if (event->type() == QEvent::Resize)
            refreshBox();
    }
    return PxuInputView::eventFilter(watched, event);
}

// Both factories use SelectBuilder; only the flag tells the two components apart.
std::unique_ptr<PxuWidgetBuilder> makeSelectBuilder()
{
    return std::make_unique<SelectBuilder>(false);
}
std::unique_ptr<PxuWidgetBuilder> makeMultiSelectBuilder()
{
    return std::make_unique<SelectBuilder>(true);
}

} // namespace pxu
