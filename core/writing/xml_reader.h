#pragma once
// A small XML reader, enough for application manifests: the elements with their namespaces
// resolved and their attributes; the text between elements, comments, processing
// instructions and CDATA sections are checked for their form and left out.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelimar {

struct XmlElement {
    std::string space;  // the namespace's name; empty for none
    std::string name;   // without its prefix
    // As written, prefixed and namespace declarations included; values with their character
    // and entity references replaced (as UTF-8).
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<XmlElement> children;

    const std::string* Attribute(std::string_view written) const;
    // The first child of that name in that namespace, or nothing.
    const XmlElement* Child(std::string_view childSpace, std::string_view childName) const;
};

// The document's root element, or nothing when the text is not well-formed as far as this
// reader looks: unclosed or crossed elements, a prefix never declared, an attribute twice, an
// unknown entity, anything but comments and processing instructions after the root. A leading
// UTF-8 byte-order mark is skipped.
std::optional<XmlElement> ReadXml(std::string_view text);

}  // namespace pelimar
