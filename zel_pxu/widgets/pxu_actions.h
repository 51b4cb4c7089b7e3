#pragma once

#include "core/pxu_json.h"
#include "widgets/zel_pxu_state.h"

#include <QString>

namespace pxu {

// The submit of a button (or table cell, table row, slider): validates the
// form that holds it, scrolls to the first invalid field, or collects the
// form's values, lays the busy overlay over the view, drops the keyboard
// focus and hands the submit to the view's action callback without waiting.
void runActionSubmit(const ZelPxuParent &parent, ZelPxuState &state, const QString &buttonId,
                     const Json &buttonData = Json());

// Turns the view's busy overlay on, with its spinner.
void tryShowLoader(ZelPxuState &state);

} // namespace pxu
