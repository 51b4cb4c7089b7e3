/*
 * Carries a submit from a button to the host. The order is fixed: the form is validated first, its
 * values are read only when that succeeds, the overlay goes up, and the callback is queued for the
 * event loop. A missing form or a failed validation ends the run before the overlay is shown.
 */
#include "widgets/pxu_actions.h"

#include <QApplication>
#include <QTimer>

namespace pxu {

// The callback is optional; without one the submit goes on with no overlay.
void tryShowLoader(ZelPxuState &state)
{
    if (state.loading)
        state.loading(true);
}

void runActionSubmit(const ZelPxuParent &parent, ZelPxuState &state, const QString &buttonId,
                     const Json &buttonData)
{
    pxuLog(QStringLiteral("[PXU][runActionSubmit] start buttonId=") + buttonId +
           QStringLiteral(" buttonData=") +
           (buttonData.is_null() ? QStringLiteral("null") : textForm(buttonData)));
    if (!parent.form) {
        pxuLog(QStringLiteral("[PXU][runActionSubmit] aborted: parent.form is null"));
        return;
    }
    if (!parent.form->validate()) {
        pxuLog(
            QStringLiteral("[PXU][runActionSubmit] validation failed, scrolling to first error"));
        if (parent.form->scrollToFirstError)
            parent.form->scrollToFirstError();
        return;
    }
    const Json data = parent.form->getCurrentData(Json::object());
    const Json submit = buildSubmitMap(state.pageName, parent.form->formId(), parent.sectionId,
                                       buttonId, buttonData, data);
    pxuLog(QStringLiteral("[PXU][runActionSubmit] validated OK, sendData=") +
           textForm(submitMapForLog(submit)));
    tryShowLoader(state);
    // Take the keyboard focus away from the current field of the page.
    if (QWidget *focus = QApplication::focusWidget()) {
        if (state.pageContext && state.pageContext->isAncestorOf(focus))
            focus->clearFocus();
    }
    pxuLog(QStringLiteral("[PXU][runActionSubmit] dispatching ZelPxuActionSubmit to onAction"));
    if (state.onAction) {
        // Not awaited: the host works on while the overlay blocks the view.
        QTimer::singleShot(
            0, qApp,
            [onAction = state.onAction, action = ZelPxuActionSubmit{submit}] { onAction(action); });
    }
}

} // namespace pxu
