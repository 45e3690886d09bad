#pragma once
// A tree of sections and texts that a script value can carry by reference (a configuration file's
// nodes). The codec sends a section as an object with one property per key, in key order, a text as a
// string, and any other node as nothing. Whoever owns such trees implements this; the value layer and
// the codec know nothing more of them.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace external {

class TreeNode {
public:
    virtual ~TreeNode() = default;

    virtual bool isSection() const noexcept { return false; }
    // A section's keys in their order; none for any other node.
    virtual std::vector<std::string> sectionKeys() const { return {}; }
    // A section's entry under `key`, or null.
    virtual std::shared_ptr<const TreeNode> sectionEntry(const std::string& key) const { return nullptr; }
    // A text's value; none for sections and other values.
    virtual std::optional<std::string> leafText() const { return std::nullopt; }

protected:
    TreeNode() = default;
    TreeNode(const TreeNode&) = default;
    TreeNode& operator=(const TreeNode&) = default;
};

}  // namespace external
