/*
 * Declares one factory function per component, each handing a newly made builder to the caller as
 * its owner, so that code registering them needs no knowledge of the concrete builder classes.
 */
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
std::unique_ptr<PxuWidgetBuilder> makeTableBuilder();
std::unique_ptr<PxuWidgetBuilder> makeEditBuilder();
std::unique_ptr<PxuWidgetBuilder> makePhoneViewBuilder();
std::unique_ptr<PxuWidgetBuilder> makeRadioViewBuilder();
std::unique_ptr<PxuWidgetBuilder> makeCheckBuilder();
std::unique_ptr<PxuWidgetBuilder> makeToogleBuilder();
// This factory and the next return the same builder class, with its flag for several values off
// here and on there.
std::unique_ptr<PxuWidgetBuilder> makeSelectBuilder();
std::unique_ptr<PxuWidgetBuilder> makeMultiSelectBuilder();
std::unique_ptr<PxuWidgetBuilder> makeSliderBuilder();

} // namespace pxu
