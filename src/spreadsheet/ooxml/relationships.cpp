#include "relationships.h"

#include "xml_part.h"

#include <vector>

namespace brindlemark::spreadsheet::ooxml {
namespace {

std::string_view lastSegment(std::string_view uri) {
    const auto slash = uri.rfind('/');
    return slash == std::string_view::npos ? uri : uri.substr(slash + 1);
}

} // namespace

std::string relationshipsPartOf(std::string_view sourcePart) {
    const auto slash = sourcePart.rfind('/');
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view{} : sourcePart.substr(0, slash + 1);
    const std::string_view file =
        slash == std::string_view::npos ? sourcePart : sourcePart.substr(slash + 1);
    return std::string(folder) + "_rels/" + std::string(file) + ".rels";
}

std::string resolvePartName(std::string_view sourcePart, std::string_view target) {
    std::vector<std::string> segments;
    if (!target.empty() && target.front() == '/') {
        target.remove_prefix(1);
    } else {
        const auto slash = sourcePart.rfind('/');
        std::string_view folder =
            slash == std::string_view::npos ? std::string_view{} : sourcePart.substr(0, slash);
        while (!folder.empty()) {
            const auto next = folder.find('/');
            segments.emplace_back(folder.substr(0, next));
            folder = next == std::string_view::npos ? std::string_view{} : folder.substr(next + 1);
        }
    }
    while (!target.empty()) {
        const auto next = target.find('/');
        const std::string_view segment = target.substr(0, next);
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.emplace_back(segment);
        }
        target = next == std::string_view::npos ? std::string_view{} : target.substr(next + 1);
    }
    std::string name;
    for (const auto& segment : segments) {
        if (!name.empty()) name += '/';
        name += segment;
    }
    return name;
}

Relationships::Relationships(std::string_view bytes, std::string sourcePart,
                             const std::string& partName)
    : sourcePart_(std::move(sourcePart)) {
    loadPart(document_, bytes, partName);
}

Relationship Relationships::describe(const pugi::xml_node& node) const {
    Relationship relationship;
    relationship.id = node.attribute("Id").value();
    relationship.type = lastSegment(node.attribute("Type").value());
    relationship.external = std::string_view(node.attribute("TargetMode").value()) == "External";
    relationship.target = relationship.external
                              ? node.attribute("Target").value()
                              : resolvePartName(sourcePart_, node.attribute("Target").value());
    return relationship;
}

std::optional<Relationship> Relationships::byId(std::string_view id) const {
    for (pugi::xml_node node : firstChild(document_, "Relationships").children()) {
        if (hasLocalName(node, "Relationship") && node.attribute("Id").value() == id)
            return describe(node);
    }
    return std::nullopt;
}

std::optional<Relationship> Relationships::firstOfType(std::string_view typeSegment) const {
    for (pugi::xml_node node : firstChild(document_, "Relationships").children()) {
        if (hasLocalName(node, "Relationship") &&
            lastSegment(node.attribute("Type").value()) == typeSegment)
            return describe(node);
    }
    return std::nullopt;
}

bool Relationships::removeType(std::string_view typeSegment) {
    auto root = firstChild(document_, "Relationships");
    bool removed = false;
    for (pugi::xml_node node = root.first_child(); node;) {
        const pugi::xml_node next = node.next_sibling();
        if (hasLocalName(node, "Relationship") &&
            lastSegment(node.attribute("Type").value()) == typeSegment) {
            root.remove_child(node);
            removed = true;
        }
        node = next;
    }
    return removed;
}

std::string Relationships::bytes() const {
    return savePart(document_);
}

} // namespace brindlemark::spreadsheet::ooxml
