/*
 * Reads an XML text front to back by recursive descent, with at_ as the one reading position.
 * Document skips what precedes the root and calls Element, which reads a start tag and leaves the
 * inside to Content, which calls Element again for each child. An empty optional or false is
 * passed straight up, so the caller gets a whole tree or nothing. The namespace declarations of
 * the open elements lie on scopes_, which Element pushes and pops around the content.
 */
#include "xml_reader.h"

#include "pascal_text.h"
#include "utf8.h"

namespace pelimar {

namespace {

// Deeper documents are refused rather than read on a stack that might not hold them.
constexpr int kMostDepth = 64;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The colon is not among these, so Name returns a prefixed name in one piece and Element splits
// it.
bool EndsName(char c) { return IsBlank(c) || c == '=' || c == '>' || c == '/' || c == '<' || c == '"' || c == '\''; }

// `text` with its references replaced, or nothing when one is unknown or unfinished.
std::optional<std::string> Resolved(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] != '&') {
            out += text[at++];
            continue;
        }
        const std::size_t end = text.find(';', at);
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view name = text.substr(at + 1, end - at - 1);
        at = end + 1;
        static constexpr std::pair<std::string_view, char> kEntities[] = {
            {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        bool known = false;
        for (const auto& [entity, c] : kEntities)
            if (name == entity) {
                out += c;
                known = true;
            }
        // What is not one of the five named entities must be a numeric reference, "#" and at least
        // one more character.
        if (known) continue;
        if (!name.starts_with('#') || name.size() < 2) return std::nullopt;
        const bool hex = name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        // Eight digits at most keep the sum within 32 bits: FFFFFFFF in hexadecimal, 99999999 in
        // decimal.
        if (digits.empty() || digits.size() > 8) return std::nullopt;
        unsigned long code = 0;
        for (char c : digits) {
            const int digit = c >= '0' && c <= '9'                ? c - '0'
                              : hex && c >= 'a' && c <= 'f'       ? c - 'a' + 10
                              : hex && c >= 'A' && c <= 'F'       ? c - 'A' + 10
                                                                  : -1;
            if (digit < 0) return std::nullopt;
            // For "&#x41;" the digits give 4, then 4 * 16 + 1 = 65, the letter A; "&#65;" gives
            // the same.
            code = code * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
        }
        // 0x10FFFF is the last Unicode code point, and XML allows no NUL character even as a
        // reference.
        if (code == 0 || code > 0x10FFFF) return std::nullopt;
        AppendUtf8(out, static_cast<std::uint32_t>(code));
    }
    return out;
}

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::optional<XmlElement> Document() {
        if (text_.starts_with(kUtf8Bom)) at_ = kUtf8Bom.size();
        if (!Misc(true) || !Looking("<")) return std::nullopt;
        std::optional<XmlElement> root = Element(0);
        // Misc stops at the first thing it does not skip, so a second root or stray text leaves
        // at_ short of the end.
        if (!root || !Misc(false) || at_ != text_.size()) return std::nullopt;
        return root;
    }

private:
    using Declarations = std::vector<std::pair<std::string, std::string>>;  // prefix, namespace

    // at_ may equal the text's size, where substr gives an empty view, but beyond it substr would
    // throw. So at_ may move only over characters already seen.
    bool Looking(std::string_view what) const { return text_.substr(at_).starts_with(what); }

    void SkipBlanks() {
        while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
    }

    // Past the next `end`; false when there is none.
    bool SkipPast(std::string_view end) {
        const std::size_t found = text_.find(end, at_);
        if (found == std::string_view::npos) return false;
        at_ = found + end.size();
        return true;
    }

    // A comment, processing instruction or CDATA section at `at_`, skipped; false when it is unclosed.
    // `skipped` says whether one was there.
    bool SkipMarkup(bool cdata, bool& skipped) {
        skipped = true;
        if (Looking("<!--")) return SkipPast("-->");
        if (Looking("<?")) return SkipPast("?>");
        if (cdata && Looking("<![CDATA[")) return SkipPast("]]>");
        skipped = false;
        return true;
    }

    // Blanks, comments and processing instructions; before the root also a document type.
    bool Misc(bool beforeRoot) {
        for (;;) {
            SkipBlanks();
            bool skipped = false;
            if (!SkipMarkup(false, skipped)) return false;
            if (skipped) continue;
            if (beforeRoot && Looking("<!DOCTYPE")) {
                if (!SkipDoctype()) return false;
                continue;
            }
            return true;
        }
    }

    // A ">" inside the brackets belongs to an inner declaration: in `<!DOCTYPE a [<!ENTITY b
    // "c">]>` only the last one, with the count back at 0, ends the skip. Entities declared there
    // are not collected, so Resolved refuses references to them.
    bool SkipDoctype() {
        int brackets = 0;
        for (; at_ < text_.size(); ++at_) {
            const char c = text_[at_];
            if (c == '[') ++brackets;
            if (c == ']') --brackets;
            if (c == '>' && brackets == 0) {
                ++at_;
                return true;
            }
        }
        return false;
    }

    // Returns an empty name when at_ already stands on an ending character or at the end of the
    // text.
    std::string Name() {
        const std::size_t from = at_;
        while (at_ < text_.size() && !EndsName(text_[at_])) ++at_;
        return std::string(text_.substr(from, at_ - from));
    }

    std::optional<std::string> AttributeValue() {
        if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\'')) return std::nullopt;
        const char quote = text_[at_++];
        // Only the quote that opened the value closes it, so the other kind may stand inside.
        const std::size_t end = text_.find(quote, at_);
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view raw = text_.substr(at_, end - at_);
        at_ = end + 1;
        // XML forbids a bare "<" in a value. The test runs on the raw text, so "&lt;" still
        // passes.
        if (raw.find('<') != std::string_view::npos) return std::nullopt;
        return Resolved(raw);
    }

    // The namespace of `prefix` in the declarations in force, innermost first; nothing when undeclared.
    std::optional<std::string> Space(std::string_view prefix) const {
        for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope)
            for (const auto& [declared, space] : *scope)
                if (declared == prefix) return space;
        // Without a default declaration an unprefixed element is in no namespace, while the prefix
        // "xml" is bound by the standard without being declared.
        if (prefix.empty()) return std::string();
        if (prefix == "xml") return std::string("http://www.w3.org/XML/1998/namespace");
        return std::nullopt;
    }

    // An element from its "<", its content and its end tag.
    std::optional<XmlElement> Element(int depth) {
        // The root has depth 0, so depth 64 is still read and 65 ends the reading.
        if (depth > kMostDepth) return std::nullopt;
        ++at_;
        const std::string written = Name();
        if (written.empty()) return std::nullopt;
        XmlElement element;
        Declarations declared;
        bool empty = false;
        for (;;) {
            // If SkipBlanks moves nothing and the tag does not end here, two attributes touch, as
            // in `a="1"b="2"`.
            const std::size_t before = at_;
            SkipBlanks();
            if (Looking("/>")) {
                at_ += 2;
                empty = true;
                break;
            }
            if (Looking(">")) {
                ++at_;
                break;
            }
            if (at_ == before) return std::nullopt;  // attributes stand apart
            std::string name = Name();
            SkipBlanks();
            if (name.empty() || !Looking("=")) return std::nullopt;
            ++at_;
            SkipBlanks();
            std::optional<std::string> value = AttributeValue();
            if (!value || element.Attribute(name) != nullptr) return std::nullopt;
            // The declarations are copied before name and value are moved into the element below;
            // after that both are spent.
            if (name == "xmlns") declared.emplace_back("", *value);
            if (name.starts_with("xmlns:")) declared.emplace_back(name.substr(6), *value);
            element.attributes.emplace_back(std::move(name), std::move(*value));
        }
        // The scope goes on the stack before the element's own prefix is looked up, since the same
        // tag may declare it: `<a:b xmlns:a="u">` gets the namespace "u" and the name "b". It is
        // pushed even when empty, to match the pop below.
        scopes_.push_back(std::move(declared));
        const std::size_t colon = written.find(':');
        const std::optional<std::string> space = Space(colon == std::string::npos ? "" : written.substr(0, colon));
        if (!space) return std::nullopt;
        element.space = *space;
        element.name = colon == std::string::npos ? written : written.substr(colon + 1);
        if (!empty && !Content(element, written, depth)) return std::nullopt;
        scopes_.pop_back();
        return element;
    }

    // Children and text up to and past the end tag of `written`.
    bool Content(XmlElement& element, const std::string& written, int depth) {
        for (;;) {
            const std::size_t next = text_.find('<', at_);
            // The text is resolved only to check its references, and the result is dropped.
            // Finding no further "<" means the end tag is missing.
            if (next == std::string_view::npos || !Resolved(text_.substr(at_, next - at_))) return false;
            at_ = next;
            bool skipped = false;
            if (!SkipMarkup(true, skipped)) return false;
            if (skipped) continue;
            if (Looking("</")) {
                at_ += 2;
                // Compares the names as written, prefix included, so two prefixes for one
                // namespace do not match each other.
                const bool same = Name() == written;
                SkipBlanks();
                if (!same || !Looking(">")) return false;
                ++at_;
                return true;
            }
            std::optional<XmlElement> child = Element(depth + 1);
            if (!child) return false;
            element.children.push_back(std::move(*child));
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
    // One entry for each open element, innermost last; Space searches it from the back, so an
    // inner declaration hides an outer one.
    std::vector<Declarations> scopes_;
};

}  // namespace

// Gives a pointer into this element, valid while its attributes stay unchanged. Element also uses
// it to detect an attribute written twice.
const std::string* XmlElement::Attribute(std::string_view written) const {
    for (const auto& [attribute, value] : attributes)
        if (attribute == written) return &value;
    return nullptr;
}

// Looks at direct children only, and compares the namespace's name, not the prefix, so a document
// may choose its prefixes freely.
const XmlElement* XmlElement::Child(std::string_view childSpace, std::string_view childName) const {
    for (const XmlElement& child : children)
        if (child.space == childSpace && child.name == childName) return &child;
    return nullptr;
}

// Each call gets a fresh Parser. The tree holds its own strings, so it may outlive `text`.
std::optional<XmlElement> ReadXml(std::string_view text) { return Parser(text).Document(); }

}  // namespace pelimar
