/*
 * Builds the smart-page JSON of the demo survey and writes it to the store. Small builders return
 * single components, larger ones assemble pages from them, and seedSmartPages puts the results
 * into the survey's stored doc before it adds a second script and the events that refer to the
 * survey. The parts are tied together by strings: an answer is keyed by the id of its button, its
 * "nextPage" can be the key of a page, and a "styleClass" is matched by the style rule. The
 * survey's actor row has to exist beforehand, because it is updated here and not created.
 */
#include "seed.h"

#include "dev_store.h"
#include "rpc_context.h"

namespace zeldev {

namespace {
// Keys from extra are copied in last, so they add to the basic three or replace them: an extra of
// {"visibility": "hidden"} adds a fourth key, while an extra "value" would win over the argument.
Json label(const char *id, const char *value, Json extra = Json::object())
{
    Json item{{"class", "label"}, {"id", id}, {"value", value}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        item[it.key()] = it.value();
    return item;
}

// An empty type leaves the "type" key out altogether instead of writing an empty string. The type
// is dereferenced to test this, so it must not be null. As in label(), keys from extra win over
// the ones set here.
Json button(const char *id, const char *title, const char *type = "", Json extra = Json::object())
{
    Json item{{"class", "button"}, {"id", id}, {"title", title}};
    if (*type)
        item["type"] = type;
    for (auto it = extra.begin(); it != extra.end(); ++it)
        item[it.key()] = it.value();
    return item;
}

// A 2 x 2 PNG, as an inline image of the demo page.
const char *kPixel =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAE0lEQVR4"
    "2mMwqTjxYYsNAxADWQAu5gaptJxsowAAAABJRU5ErkJggg==";

// The survey's first page: every layout component, rows, hidden items and two
// forms whose buttons answer "page/send" in each of its shapes.
Json surveyIndex()
{
    // The ids matter beyond this page. The four buttons are looked up by id in surveyAnswers(),
    // the "change" answer rewrites the component "intro", and the class "team-only" on "secret" is
    // the one that the style set in seedSmartPages() hides.
    Json first = Json::array(
        {label("intro",
               "[b]How was the week?[/b]\nPick an [url=https://example.org/help]answer[/url]."),
         Json{{"class", "image"}, {"id", "logo"}, {"value", kPixel}},
         Json{{"class", "divider"}, {"id", "d1"}},
         Json{{"class", "copy"}, {"id", "code"}, {"title", "Survey code"}, {"value", "SV-2026"}},
         label("secret", "Only for the survey team", {{"styleClass", "team-only"}}),
         label("hiddenNote", "Hidden", {{"visibility", "hidden"}}),
         Json{{"class", "edit"}, {"id", "mood"}, {"label", "Mood"}},
         button("step2", "Next step", "", {{"row", 1}}),
         button("open", "Open help", "secondary", {{"row", 1}}),
         button("done", "Finish", "tertiary"), button("change", "Update intro", "text")});
    // Here the "row" value is a string, while the first form uses the number 1, so the demo covers
    // both kinds of row key. The two buttons that share "a" carry the same key.
    Json second = Json::array(
        {label("other", "Quick actions"), button("save", "Save", "", {{"row", "a"}}),
         button("empty", "Nothing", "secondary", {{"row", "a"}}), button("fail", "Break", "text"),
         button("allPage", "All components", "quaternary")});
    // A braced list made up only of pairs with a string first turns into a JSON object. Real lists
    // are therefore spelled Json::array, here for the forms, the sections and their content.
    return Json{
        {"title", "How was the week?"},
        {"forms",
         Json::array(
             {{{"id", "f1"}, {"sections", Json::array({{{"id", "s1"}, {"content", first}}})}},
              {{"id", "f2"}, {"sections", Json::array({{{"id", "s2"}, {"content", second}}})}}})}};
}

// Without a visibility the key is left out, so option("Small", "s") gives only a title and a
// value. The survey passes "disabled" and "hidden" here to show the other cases.
Json option(const char *title, const char *value, const char *visibility = nullptr)
{
    Json o{{"title", title}, {"value", value}};
    if (visibility)
        o["visibility"] = visibility;
    return o;
}

// The page "all": every component kind of a form, with required and disabled
// fields, a table with button, copy and text cells and clickable rows, a
// phone with options and a pattern, and a slider that submits on change.
Json surveyAll()
{
    // Table cells are matched to columns by their "value": the cell "code" of row 7 belongs to the
    // head entry "code". Row 8 has no "cost" cell and no "clickable" key, which shows a row with
    // parts left out. The phone pattern wants a plus and 7 to 15 digits: "+49" with ten more
    // digits has 12 and fits, while "+49" joined to the empty starting number has only two and
    // does not.
    Json items = Json::array(
        {label("allIntro", "[b]Every component[/b]\nFields marked required must be filled."),
         Json{{"class", "edit"},
              {"id", "name"},
              {"title", "Name"},
              {"required", true},
              {"helpMsg", "As on your badge"}},
         Json{{"class", "edit"}, {"id", "age"}, {"type", "int"}, {"title", "Age"}, {"row", 1}},
         Json{{"class", "edit"},
              {"id", "height"},
              {"type", "float"},
              {"title", "Height"},
              {"row", 1}},
         Json{{"class", "edit"}, {"id", "email"}, {"type", "email"}, {"title", "E-mail"}},
         Json{{"class", "edit"},
              {"id", "password"},
              {"type", "password"},
              {"title", "Password"},
              {"required", true}},
         Json{{"class", "edit"}, {"id", "desk"}, {"type", "phone"}, {"title", "Desk phone"}},
         Json{{"class", "edit"},
              {"id", "notes"},
              {"type", "multiline"},
              {"title", "Notes"},
              {"maxLines", 4}},
         Json{{"class", "edit"}, {"id", "start"}, {"type", "date"}, {"title", "Start date"}},
         Json{{"class", "edit"},
              {"id", "locked"},
              {"title", "Optional while locked"},
              {"required", true},
              {"disabled", true}},
         Json{{"class", "phone"},
              {"id", "mobile"},
              {"title", "Mobile"},
              {"required", true},
              {"value", {{"countryCode", "+49"}, {"number", ""}}},
              {"regexp", "^\\+\\d{7,15}$"},
              {"errorMsg", "Enter the full number"},
              {"options",
               Json::array({option("DE", "+49"), option("US", "+1"), option("FR", "+33")})}},
         Json{{"class", "select"},
              {"id", "team"},
              {"title", "Team"},
              {"required", true},
              {"options", Json::array({option("Design", "design"), option("Sales", "sales"),
                                       option("Support", "support", "disabled"),
                                       option("Board", "board", "hidden")})}},
         Json{{"class", "multiselect"},
              {"id", "topics"},
              {"title", "Topics"},
              {"value", Json::array({"ux"})},
              {"options", Json::array({option("UX research", "ux"), option("Hiring", "hiring"),
                                       option("Budget", "budget"), option("Travel", "travel")})}},
         Json{{"class", "radio"},
              {"id", "size"},
              {"title", "T-shirt size"},
              {"options",
               Json::array({option("Small", "s"), option("Medium", "m"), option("Large", "l")})}},
         Json{{"class", "check"},
              {"id", "agree"},
              {"title", "I agree to the terms"},
              {"required", true}},
         Json{{"class", "toogle"}, {"id", "notify"}, {"title", "Notify me"}, {"value", true}},
         Json{{"class", "slider"},
              {"id", "mood"},
              {"title", "Mood"},
              {"value", 50},
              {"submitOnChange", true},
              {"extra", {{"min", 0}, {"max", 100}, {"measure", "%"}}}},
         Json{{"class", "slider"},
              {"id", "volume"},
              {"title", "Volume"},
              {"value", 3},
              {"extra", {{"min", 0}, {"max", 10}, {"step", 1}, {"dots", true}}}},
         Json{{"class", "table"},
              {"id", "orders"},
              {"head",
               Json::array({{{"value", "item"}, {"title", "Item"}, {"visibility", "visible"}},
                            {{"value", "code"}, {"title", "Code"}, {"visibility", "visible"}},
                            {{"value", "edit"}, {"title", "Edit"}, {"visibility", "visible"}},
                            {{"value", "cost"}, {"title", "Cost"}}})},
              {"body",
               Json::array(
                   {{{"value", 7},
                     {"clickable", true},
                     {"options",
                      Json::array(
                          {{{"value", "item"}, {"title", "[b]Chairs[/b]"}},
                           {{"value", "code"},
                            {"copy",
                             {{"title", "Copy"}, {"value", "CH-7"}, {"visibility", "visible"}}}},
                           {{"value", "edit"}, {"button", {{"title", "Edit"}}}},
                           {{"value", "cost"}, {"title", "120"}}})}},
                    {{"value", 8},
                     {"options",
                      Json::array(
                          {{{"value", "item"}, {"title", "Desks"}},
                           {{"value", "code"}, {"copy", {{"title", "Copy"}, {"value", "DE-8"}}}},
                           {{"value", "edit"},
                            {"button", {{"title", "Edit"}, {"visibility", "disabled"}}}}})}}})}},
         button("allSend", "Send all")});
    return Json{
        {"title", "Every component"},
        {"forms",
         Json::array({{{"id", "fAll"},
                       {"sections", Json::array({{{"id", "sAll"}, {"content", items}}})}}})}};
}

// The section id "s" and the label id "text" are the same in every page made here, so only the
// form id tells such pages apart. There is no "title" key. A caller that needs other top-level
// keys takes "forms" out and builds its own page, as seedSmartPages() does for "done".
Json simplePage(const char *id, const char *text)
{
    return Json{
        {"forms",
         Json::array(
             {{{"id", id},
               {"sections",
                Json::array({{{"id", "s"}, {"content", Json::array({label("text", text)})}}})}}})}};
}

// What "page/send" answers, per pressed button.
Json surveyAnswers()
{
    // Each key is the id of a button on the pages above. "step2" answers with code 205 and carries
    // the whole new page inline, while the others use code 0. A "nextPage" is either a full URL,
    // as for "open", or a key under "pages", as with "done" and "all". The button "fail" has no
    // entry, so a lookup by its id finds nothing here.
    return Json{
        {"step2",
         {{"code", 205}, {"data", {{"page", simplePage("f3", "Step two")}, {"pageId", "step2"}}}}},
        {"open", {{"code", 0}, {"data", {{"nextPage", "https://example.org/survey/help"}}}}},
        {"done", {{"code", 0}, {"data", {{"nextPage", "done"}}}}},
        {"change",
         {{"code", 0},
          {"data",
           {{"changes", Json::array({{{"id", "intro"}, {"value", "[b]Updated[/b] intro"}}})}}}}},
        {"save",
         {{"code", 0},
          {"data", {{"notifications", Json::array({{{"type", "success"}, {"text", "Saved"}}})}}}}},
        {"empty", {{"code", 0}, {"data", Json::object()}}},
        {"allPage", {{"code", 0}, {"data", {{"nextPage", "all"}}}}},
        {"allSend",
         {{"code", 0},
          {"data",
           {{"notifications",
             Json::array({{{"type", "success"}, {"text", "All answers received"}}})}}}}}};
}
} // namespace

// The time now is in seconds, as the offsets show: 86400 is one day. The survey is patched in
// place, and the private script and the events are inserted as new rows.
void seedSmartPages(DevStore &store, qint64 now)
{
    // The survey: its pages, a style rule that hides one class, and answers.
    const auto doc = store.scalar(QStringLiteral("SELECT doc FROM actors WHERE id = ?"),
                                  {QStringLiteral("acme-script-survey")});
    // Without a survey row only this patch is skipped. The private script and the events below are
    // still written, and the events then name a script that is not there.
    if (doc) {
        // The doc is read, changed and written back as a whole. Only the keys assigned below are
        // replaced, so everything else already stored in it stays.
        Json d = DevStore::parse(*doc);
        d["data"]["style"] = ".title{font-weight:bold} .team-only{display:none}";
        // Indexing creates "pages" if the doc has none, and pages stored under other keys are
        // kept.
        d["data"]["pages"]["index"] = surveyIndex();
        // The notifications of a page are plain strings here, unlike those in the "save" answer,
        // which are objects with a type and a text.
        d["data"]["pages"]["done"] = Json{{"notifications", Json::array({"All done"})},
                                          {"forms", simplePage("f4", "Thank you!")["forms"]}};
        d["data"]["pages"]["all"] = surveyAll();
        // The answers sit beside "pages" and not inside it, so they cannot be mistaken for a page
        // key.
        d["data"]["answers"] = surveyAnswers();
        store.exec(QStringLiteral("UPDATE actors SET doc = ? WHERE id = ?"),
                   {DevStore::dump(d), QStringLiteral("acme-script-survey")});
    }
    // A second script, shared with nobody.
    const Json privateDoc{{"description", ""},
                          {"data",
                           {{"script", 1},
                            {"sharedWith", Json::array()},
                            {"style", ""},
                            {"pages", {{"index", simplePage("p1", "Private script")}}}}}};
    // The nine values are bound by position without column names, so their order has to follow the
    // columns of the actors table. Both times are ten days before now.
    store.exec(QStringLiteral("INSERT INTO actors VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {QStringLiteral("acme-script-private"), QStringLiteral("ws-acme"), 1003, 1,
                QStringLiteral("private"), QStringLiteral("Private script"), now - 86400 * 10,
                now - 86400 * 10, DevStore::dump(privateDoc)});
    // User 1 gets every right on the private script. No access row for another user is added here,
    // in line with the empty "sharedWith" list.
    store.exec(QStringLiteral("INSERT OR REPLACE INTO access VALUES (?, ?, ?)"),
               {QStringLiteral("acme-script-private"), 1,
                QStringLiteral(
                    R"({"view":true,"modify":true,"remove":true,"sign":true,"execute":true})")});
    // Demo events carrying the survey as their smart form.
    struct FormEvent
    {
        const char *id;
        const char *title;
        // Stored unchanged as the event's "appSettings"; this is the only part of the doc that
        // differs between the events.
        Json settings;
    };
    // Each entry shows one way of offering the form: to everyone, to user 5, to group 101, already
    // expired, and without autorun. The braced {5} and {101} become one-element arrays. The
    // expired entry uses now - 60, so it is a minute in the past from the moment of seeding.
    const FormEvent events[] = {
        {"acme-event-form-anyone", "Survey for everyone", Json{{"autorun", true}}},
        {"acme-event-form-user", "Survey for Elena", Json{{"users", {5}}, {"autorun", true}}},
        {"acme-event-form-group", "Survey for Design", Json{{"groups", {101}}, {"autorun", true}}},
        {"acme-event-form-expired", "Expired survey",
         Json{{"autorun", true}, {"expired", now - 60}}},
        {"acme-event-form-manual", "Survey on request", Json{{"autorun", false}}},
    };
    for (const FormEvent &e : events) {
        // "appId" links the event to the survey script patched above. The event starts a day after
        // seeding and lasts an hour: 90000 - 86400 = 3600 seconds.
        const Json eventDoc{{"description", "An event with a smart form."},
                            {"data", {{"startDate", now + 86400}, {"endDate", now + 90000}}},
                            {"appId", "acme-script-survey"},
                            {"appSettings", e.settings}};
        // Same column order as for the private script, but the fifth value is a null string where
        // the script has "private". The event rows are dated 450 days back, although the dates
        // inside their docs lie ahead.
        store.exec(QStringLiteral("INSERT INTO actors VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {QString::fromLatin1(e.id), QStringLiteral("ws-acme"), 1001, 1, QString(),
                    QString::fromLatin1(e.title), now - 86400 * 450, now - 86400 * 450,
                    DevStore::dump(eventDoc)});
        store.exec(
            QStringLiteral("INSERT OR REPLACE INTO access VALUES (?, ?, ?)"),
            {QString::fromLatin1(e.id), 1,
             QStringLiteral(
                 R"({"view":true,"modify":true,"remove":true,"sign":true,"execute":true})")});
        // Three more users may only view the event, which makes four access rows per event with
        // user 1. User 5 has to be among them, as "acme-event-form-user" is addressed to that
        // user.
        for (qint64 user : {3, 5, 7})
            store.exec(
                QStringLiteral("INSERT OR REPLACE INTO access VALUES (?, ?, ?)"),
                {QString::fromLatin1(e.id), user,
                 QStringLiteral(
                     R"({"view":true,"modify":false,"remove":false,"sign":false,"execute":false})")});
    }
}

} // namespace zeldev
