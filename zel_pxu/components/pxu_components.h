#pragma once

#include "widgets/pxu_builder.h"

#include <memory>

namespace pxu {

// The builders of the registry.
std::unique_ptr<PxuWidgetBuilder> makePageViewBuilder();
std::unique_ptr<PxuWidgetBuilder> makeFormBuilder();
std::unique_ptr<PxuWidgetBuilder> makeSectionBuilder();
std::unique_ptr<PxuWidgetBuilder> makeLabelBuilder();
std::unique_ptr<PxuWidgetBuilder> makeButtonBuilder();
std::unique_ptr<PxuWidgetBuilder> makeImageBuilder();
std::unique_ptr<PxuWidgetBuilder> makeDividerBuilder();
std::unique_ptr<PxuWidgetBuilder> makeCopyViewBuilder();
// The kinds whose own builders come later (table and the input kinds): the
// final builder interface over the common keys, showing an empty box.
std::unique_ptr<PxuWidgetBuilder> makePlaceholderBuilder(const QString &kind);

} // namespace pxu
