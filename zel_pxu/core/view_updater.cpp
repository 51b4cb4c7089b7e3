#include "core/view_updater.h"

#include <QList>

#include <map>
#include <set>
#include <string>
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

struct Walker
{
    const Json &changes;
    Index index;
    long budget = 0;

    void spend()
    {
        if (--budget < 0)
            throw PxuMergeError("changes bring in too many nodes");
    }

    // Merges change into target, recording every value it stores.
    void merge(Json &target, const Json &change, int changeIndex, std::vector<std::string> &path,
               std::vector<Mark> &marks, int depth)
    {
        if (depth > ViewUpdater::kMaxDepth)
            throw PxuMergeError("change nests too deep");
        for (auto it = change.begin(); it != change.end(); ++it) {
            if (it.key() == "id")
                continue;
            path.push_back(it.key());
            const Json &value = it.value();
            auto existing = target.find(it.key());
            if (value.is_object() && existing != target.end() && existing->is_object()) {
                merge(*existing, value, changeIndex, path, marks, depth + 1);
            } else {
                if (jsonDepth(value, ViewUpdater::kMaxDepth) > ViewUpdater::kMaxDepth)
                    throw PxuMergeError("change nests too deep");
                target[it.key()] = value;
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
                for (int c : entry->second) {
                    if (excluded.count(c))
                        continue;
                    std::vector<std::string> path;
                    merge(node, changes[size_t(c)], c, path, marks, depth);
                }
            }
        }
        // The node's own key list no longer changes while its children are walked.
        for (auto it = node.begin(); it != node.end(); ++it) {
            if (!it.value().is_structured())
                continue;
            std::set<int> childExcluded = excluded;
            std::vector<Mark> childMarks;
            for (const Mark &m : marks) {
                if (m.path.empty() || m.path.front() != it.key())
                    continue;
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
    walker.walk(schema, {}, {}, 0);
}

} // namespace pxu
