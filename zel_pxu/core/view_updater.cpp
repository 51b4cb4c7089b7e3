#include "core/view_updater.h"

#include <QList>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace pxu {

namespace {
using Index = std::map<std::string, std::vector<int>>;

// A value under the node that a change brought in: its path of keys from the
// node, and the change.
struct Mark
{
    std::vector<std::string> path;
    int change;
};

// The nodes (maps, lists and plain values) of value, counted without recursion.
long nodeCount(const Json &value)
{
    long count = 0;
    std::vector<const Json *> stack{&value};
    while (!stack.empty()) {
        const Json *node = stack.back();
        stack.pop_back();
        ++count;
        if (node->is_structured())
            for (const Json &child : *node)
                stack.push_back(&child);
    }
    return count;
}

// The positions of one map's members by key, built once the map is large
// enough for a linear look-up to cost more than the table; the members a
// merge recurses into keep their own index. Positions stay valid while the
// map's walk lasts: a merge only appends members or replaces values.
struct KeyIndex
{
    static constexpr size_t kFrom = 16;
    bool built = false;
    std::unordered_map<std::string, size_t> position;
    std::unordered_map<size_t, std::unique_ptr<KeyIndex>> children;

    KeyIndex &child(size_t at)
    {
        std::unique_ptr<KeyIndex> &slot = children[at];
        if (!slot)
            slot = std::make_unique<KeyIndex>();
        return *slot;
    }
};

struct Walker
{
    const Json &changes;
    Index index;
    long budget = 0;
    // Members merged and nodes copied in: a change list that overwrites one
    // value again and again copies nodes the walk never visits.
    long copyBudget = 0;

    void spend()
    {
        if (--budget < 0)
            throw PxuMergeError("changes bring in too many nodes");
    }
    void spendCopy(long count)
    {
        copyBudget -= count;
        if (copyBudget < 0)
            throw PxuMergeError("changes copy in too many nodes");
    }

    static constexpr size_t kAbsent = size_t(-1);

    size_t find(const Json::object_t::Container &members, KeyIndex &keys, const std::string &key)
    {
        if (!keys.built && members.size() >= KeyIndex::kFrom) {
            spendCopy(long(members.size()));
            keys.position.reserve(members.size());
            for (size_t i = 0; i < members.size(); ++i)
                keys.position.emplace(members[i].first, i);
            keys.built = true;
        }
        if (keys.built) {
            const auto found = keys.position.find(key);
            return found == keys.position.end() ? kAbsent : found->second;
        }
        for (size_t i = 0; i < members.size(); ++i)
            if (members[i].first == key)
                return i;
        return kAbsent;
    }

    // Merges change into target, recording every value it stores.
    void merge(Json &target, const Json &change, int changeIndex, std::vector<std::string> &path,
               std::vector<Mark> &marks, int depth, KeyIndex &keys)
    {
        if (depth > ViewUpdater::kMaxDepth)
            throw PxuMergeError("change nests too deep");
        // The map's own vector: appending there skips the map's linear search.
        auto &list = static_cast<Json::object_t::Container &>(target.get_ref<Json::object_t &>());
        for (auto it = change.begin(); it != change.end(); ++it) {
            if (it.key() == "id")
                continue;
            spendCopy(1);
            path.push_back(it.key());
            const Json &value = it.value();
            const size_t at = find(list, keys, it.key());
            if (value.is_object() && at != kAbsent && list[at].second.is_object()) {
                merge(list[at].second, value, changeIndex, path, marks, depth + 1, keys.child(at));
            } else {
                if (jsonDepth(value, ViewUpdater::kMaxDepth) > ViewUpdater::kMaxDepth)
                    throw PxuMergeError("change nests too deep");
                if (value.is_structured())
                    spendCopy(nodeCount(value));
                if (at != kAbsent) {
                    list[at].second = value;
                    keys.children.erase(at);
                } else {
                    list.emplace_back(it.key(), value);
                    if (keys.built)
                        keys.position.emplace(it.key(), list.size() - 1);
                }
                if (value.is_structured())
                    marks.push_back({path, changeIndex});
            }
            path.pop_back();
        }
    }

    void walk(Json &node, const std::set<int> &excluded, std::vector<Mark> marks, int depth)
    {
        if (depth > ViewUpdater::kMaxDepth)
            throw PxuMergeError("schema nests too deep");
        spend();
        if (node.is_array()) {
            for (Json &item : node)
                walk(item, excluded, {}, depth + 1);
            return;
        }
        if (!node.is_object())
            return;
        const auto id = node.find("id");
        if (id != node.end() && id->is_string()) {
            const auto entry = index.find(id->get<std::string>());
            if (entry != index.end()) {
                KeyIndex keys;
                for (int c : entry->second) {
                    if (excluded.count(c))
                        continue;
                    std::vector<std::string> path;
                    merge(node, changes[size_t(c)], c, path, marks, depth, keys);
                }
            }
        }
        // The marks by the member they lie under: a node that took many
        // values has as many members to hand them to.
        std::unordered_map<std::string, std::vector<const Mark *>> marksByKey;
        for (const Mark &m : marks)
            if (!m.path.empty())
                marksByKey[m.path.front()].push_back(&m);
        // The node's own key list no longer changes while its children are walked.
        for (auto it = node.begin(); it != node.end(); ++it) {
            if (!it.value().is_structured())
                continue;
            std::set<int> childExcluded = excluded;
            std::vector<Mark> childMarks;
            static const std::vector<const Mark *> none;
            const auto under = marksByKey.find(it.key());
            for (const Mark *mark : under == marksByKey.end() ? none : under->second) {
                const Mark &m = *mark;
                if (m.path.size() == 1)
                    childExcluded.insert(m.change);
                else
                    childMarks.push_back({{m.path.begin() + 1, m.path.end()}, m.change});
            }
            walk(it.value(), childExcluded, std::move(childMarks), depth + 1);
        }
    }
};
} // namespace

void ViewUpdater::applyChanges(Json &schema, const Json &changes)
{
    if (!changes.is_array() || changes.empty())
        return;
    if (changes.size() > size_t(kMaxChanges))
        throw PxuMergeError("too many changes");
    Walker walker{changes, {}};
    for (size_t i = 0; i < changes.size(); ++i) {
        const Json &change = changes[i];
        if (!change.is_object())
            continue;
        const auto id = change.find("id");
        if (id == change.end() || id->is_null())
            continue;
        if (!id->is_string())
            throw PxuTypeError(QStringLiteral("type '%1' is not a subtype of type 'String' of "
                                              "'id' in a change")
                                   .arg(typeName(*id)));
        walker.index[id->get<std::string>()].push_back(int(i));
    }
    if (walker.index.empty())
        return;
    // Inserting a key into a map of this JSON type copies its other entries
    // (recursively): a schema too deep for the walk is refused before any change.
    if (jsonDepth(schema, kMaxDepth) > kMaxDepth)
        throw PxuMergeError("schema nests too deep");
    walker.budget = kNodeFloor + kNodeFactor * (nodeCount(schema) + nodeCount(changes));
    walker.copyBudget = walker.budget;
    walker.walk(schema, {}, {}, 0);
}

} // namespace pxu
