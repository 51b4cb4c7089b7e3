#pragma once

#include "core/pxu_props.h"
#include "widgets/zel_pxu_state.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QWidget;

namespace pxu {

// A component builder: reads the component's keys, then makes its view.
class PxuWidgetBuilder
{
public:
    virtual ~PxuWidgetBuilder() = default;
    virtual std::shared_ptr<PropsBase> props(const Json &map) const = 0;
    virtual QWidget *build(ZelPxuState &state, const ZelPxuParent &parent,
                           const std::shared_ptr<PropsBase> &props) const = 0;
};

// The registry of the 17 component kinds and the building of schema elements.
class PxuBuilder
{
public:
    // The registry in its order: kind and builder.
    static const std::vector<std::pair<QString, std::unique_ptr<PxuWidgetBuilder>>> &registry();
    static const PxuWidgetBuilder *find(const QString &kind);

    // Builds one element as the kind name; raises what its builder raises.
    // An unknown kind prints a warning and gives an empty 0 x 0 box, a
    // hidden one the same box; everything else is wrapped in BaseComponent.
    static QWidget *build(const QString &name, ZelPxuState &state, const ZelPxuParent &parent,
                          const Json &map);
    // The same, with a failure caught: the error panel takes the element's place.
    static QWidget *buildGuarded(const QString &name, ZelPxuState &state,
                                 const ZelPxuParent &parent, const Json &map);
    // build with the name from the map's "class" ("undefind_component" when absent).
    static QWidget *buildFromMap(ZelPxuState &state, const ZelPxuParent &parent, const Json &map);
    // The items of a section: rows grouped, each element guarded.
    static QList<QWidget *> buildFromList(ZelPxuState &state, const ZelPxuParent &parent,
                                          const Json &items);

    // An empty box of 0 x 0 that takes no space.
    static QWidget *emptyBox();
};

// A server text as a button's, action's or menu's text: "&" is shown, never
// taken as a keyboard mnemonic.
QString buttonText(const QString &serverText);

// The error panel: "error_build" over the message, centred.
QWidget *errorPanel(const QString &message);

} // namespace pxu
