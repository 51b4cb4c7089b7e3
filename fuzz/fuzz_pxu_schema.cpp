// The form package's readers of server data: the input as JSON (anything
// else is skipped), read as a page schema through every kind's property
// reader, the table and slider models and the row grouping, merged as a change list into a fixed
// schema, and the raw bytes read as a style sheet.
#include "core/css_helper.h"
#include "core/pxu_input_props.h"
#include "core/pxu_kinds.h"
#include "core/pxu_rows.h"
#include "core/pxu_slider_model.h"
#include "core/pxu_table_model.h"
#include "core/smart_page_response.h"
#include "core/view_updater.h"
#include "fuzz_support.h"
#include "utils/bounded_json.h"

namespace {
using pxu::Json;

// Deeper input is refused the way the client's bounded reader refuses it:
// copying a value recurses.
constexpr int kMaxDepth = 200;

void readAll(const Json &value)
{
    for (const QString &kind : pxu::pxuKinds()) {
        try {
            (void)pxu::readProps(kind, value);
        } catch (const pxu::PxuTypeError &) {
        }
    }
    // The table's rows and cells, and the slider's numbers made safe.
    try {
        const auto table = pxu::readTableProps(value);
        (void)pxu::PxuTableModel::read(table->head, table->body).rows.size();
        const pxu::PxuSliderModel slider(*pxu::readSliderProps(value));
        (void)slider.label(slider.snap(slider.startValue()));
    } catch (const pxu::PxuTypeError &) {
    }
    (void)pxu::groupRows(value);
    for (const char *key : {"forms", "sections", "content", "header"}) {
        if (const Json *list = pxu::member(value, key); list && list->is_array()) {
            (void)pxu::groupRows(*list);
            for (const Json &item : *list)
                for (const QString &kind : pxu::pxuKinds()) {
                    try {
                        (void)pxu::readProps(kind, item);
                    } catch (const pxu::PxuTypeError &) {
                    }
                }
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zelfuzz::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text = zelfuzz::textOf(data, size);
    (void)pxu::parseCss(QString::fromUtf8(text.data(), qsizetype(text.size()))).rules.size();
    (void)pxu::CssHelper::fromText(QString::fromUtf8(text.data(), qsizetype(text.size())))
        .isHidden(QStringLiteral("x"));
    const Json value = zel::parseJsonBounded(text, kMaxDepth);
    if (value.is_discarded())
        return 0;
    readAll(value);
    (void)pxu::SmartPageResponse::parse(205, value);
    Json schema = Json::parse(R"({"forms": [{"id": "f1", "sections": [{"id": "s1",
        "header": [{"class": "label", "id": "h", "value": "x"}],
        "content": [{"class": "edit", "id": "a", "row": 1}, {"class": "button", "id": "b", "row": 1}]}]}]})");
    try {
        pxu::ViewUpdater::applyChanges(schema, value);
        readAll(schema);
    } catch (const pxu::PxuMergeError &) {
    } catch (const pxu::PxuTypeError &) {
    }
    return 0;
}
