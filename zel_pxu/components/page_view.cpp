/*
 * Builds the widget tree of a page in three nested levels: a page stacks forms, a form stacks
 * sections, and a section stacks the widgets of its header and content lists. Children are built
 * through PxuBuilder with a ZelPxuParent that gains the form on one level and the section id on
 * the next. A form's value store comes from the view state under a key that counts forms, so the
 * page must reset that counter before building them. The form view also gives its form a callback
 * that scrolls to the first invalid field.
 */
#include "components/page_view.h"

#include "components/pxu_components.h"
#include "core/pxu_props.h"

#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QSequentialAnimationGroup>
#include <QVBoxLayout>

#include <algorithm>

namespace pxu {

namespace {
QVBoxLayout *column(QWidget *w)
{
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

class PageViewBuilder : public PxuWidgetBuilder
{
public:
    std::shared_ptr<PropsBase> props(const Json &map) const override { return readPageProps(map); }
    QWidget *build(ZelPxuState &state, const ZelPxuParent &parent,
                   const std::shared_ptr<PropsBase> &base) const override
    {
        // The cast relies on base coming from this builder's own props(); the other two builders
        // rest on the same rule.
        const auto &p = static_cast<const PageProps &>(*base);
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("pxu_page"));
        state.pageContext = page;
        // Counting starts again for each page build, so a rebuilt page asks formFor for its forms
        // under the same keys as before, as long as their order and ids stay the same.
        state.nextFormIndex = 0;
        auto *layout = column(page);
        // Every entry of "forms" is a form, whatever its "class".
        for (const Json &entry : p.forms)
            layout->addWidget(
                PxuBuilder::buildGuarded(QStringLiteral("form"), state, parent, entry));
        return page;
    }
};

class FormBuilder : public PxuWidgetBuilder
{
public:
    std::shared_ptr<PropsBase> props(const Json &map) const override { return readFormProps(map); }
    QWidget *build(ZelPxuState &state, const ZelPxuParent &parent,
                   const std::shared_ptr<PropsBase> &base) const override
    {
        const auto &p = static_cast<const FormProps &>(*base);
        // The position keeps forms with equal ids apart: two forms with id "a" get the keys "0:a"
        // and "1:a".
        const QString key = QString::number(state.nextFormIndex++) + QLatin1Char(':') + p.id;
        auto *view = new PxuFormView(state.formFor(key, p.id));
        const ZelPxuParent inner = parent.copyWith(view->form(), std::nullopt);
        auto *layout = column(view);
        for (const Json &entry : p.sections)
            layout->addWidget(
                PxuBuilder::buildGuarded(QStringLiteral("section"), state, inner, entry));
        return view;
    }
};

class SectionBuilder : public PxuWidgetBuilder
{
public:
    std::shared_ptr<PropsBase> props(const Json &map) const override
    {
        return readSectionProps(map);
    }
    QWidget *build(ZelPxuState &state, const ZelPxuParent &parent,
                   const std::shared_ptr<PropsBase> &base) const override
    {
        const auto &p = static_cast<const SectionProps &>(*base);
        const ZelPxuParent inner = parent.copyWith(std::nullopt, p.id);
        auto *section = new QWidget;
        section->setObjectName(QStringLiteral("pxu_section"));
        auto *layout = column(section);
        // Every header widget gets 12 pixels above it, the first one too, while content widgets
        // follow without a gap.
        for (QWidget *w : PxuBuilder::buildFromList(state, inner, p.header)) {
            layout->addSpacing(12);
            layout->addWidget(w);
        }
        for (QWidget *w : PxuBuilder::buildFromList(state, inner, p.content))
            layout->addWidget(w);
        return section;
    }
};
} // namespace

PxuFormView::PxuFormView(std::shared_ptr<ZelPxuForm> form, QWidget *parent)
    : QWidget(parent)
    , m_form(std::move(form))
{
    setObjectName(QStringLiteral("pxu_form"));
    // The form is shared and can outlive this view, so the callback holds a guarded pointer and
    // does nothing once the view is gone.
    QPointer<PxuFormView> self(this);
    m_form->scrollToFirstError = [self] {
        if (self)
            self->scrollToFirstError();
    };
}

PxuFormView::~PxuFormView() = default;

void PxuFormView::scrollToFirstError()
{
    const auto &invalid = m_form->invalidFields();
    if (invalid.isEmpty())
        return;
    auto *field = qobject_cast<QWidget *>(invalid.first()->fieldObject());
    if (!field)
        return;
    // Only the nearest enclosing scroll area that has a content widget is moved; without one the
    // call has no effect.
    for (QWidget *w = field->parentWidget(); w; w = w->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(w);
        if (!area || !area->widget())
            continue;
        // First the field's top to the top of the viewport, then on by its
        // height less half the viewport: it ends up around the middle.
        QScrollBar *bar = area->verticalScrollBar();
        const int top = field->mapTo(area->widget(), QPoint(0, 0)).y();
        const int first = std::clamp(top, bar->minimum(), bar->maximum());
        // With a field at 900, 60 high, in a viewport of 400 and a range of 0 to 2000, first is
        // 900 and last is 900 + 60 - 200 = 760. Both are clamped, so near the ends of the content
        // the field stays off the middle.
        const int last = std::clamp(first + field->height() - area->viewport()->height() / 2,
                                    bar->minimum(), bar->maximum());
        // A scroll still running would write to the same bar as the new one, so it is stopped
        // first.
        if (m_scroll)
            m_scroll->stop();
        auto *group = new QSequentialAnimationGroup(bar);
        auto *toTop = new QPropertyAnimation(bar, "value", group);
        toTop->setDuration(kScrollStepMs);
        toTop->setStartValue(bar->value());
        toTop->setEndValue(first);
        auto *toMiddle = new QPropertyAnimation(bar, "value", group);
        toMiddle->setDuration(kScrollStepMs);
        toMiddle->setStartValue(first);
        toMiddle->setEndValue(last);
        // Fast and linear at first, easing in slowly at the end.
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.18, 1.0), QPointF(0.04, 1.0), QPointF(1.0, 1.0));
        toMiddle->setEasingCurve(curve);
        group->addAnimation(toTop);
        group->addAnimation(toMiddle);
        m_scroll = group;
        // The group deletes itself after it stops; m_scroll is a guarded pointer and becomes null
        // then.
        group->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
}

std::unique_ptr<PxuWidgetBuilder> makePageViewBuilder()
{
    return std::make_unique<PageViewBuilder>();
}
std::unique_ptr<PxuWidgetBuilder> makeFormBuilder()
{
    return std::make_unique<FormBuilder>();
}
std::unique_ptr<PxuWidgetBuilder> makeSectionBuilder()
{
    return std::make_unique<SectionBuilder>();
}

} // namespace pxu
