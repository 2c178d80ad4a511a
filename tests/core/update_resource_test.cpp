/*
 * Checks the three layers behind the update program's resource: the .res writer and reader, the
 * XML reader, and the search for the execution level a manifest asks for. The first test follows
 * one written file through them all: a fake system catches it, the resource reader splits it into
 * entries, and the XML reader turns the manifest into a tree that is walked by namespace and name.
 * The other tests feed the layers bytes built by hand, good and broken. They share constants and
 * small helpers but no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <set>

#include "fake_system.h"
#include "golden.h"
#include "resource_file.h"
#include "sales_fields.h"
#include "update_manifest.h"
#include "update_program.h"
#include "xml_reader.h"

namespace pelimar {
namespace {

using testing::FakeSystem;
using testing::SalesFields;

// The XML reader resolves prefixes, so elements are looked up by these full names. The root
// belongs to asm.v1, while trustInfo and what it holds belong to asm.v3; a lookup of trustInfo
// under the root's namespace would find nothing.
constexpr std::string_view kAsmV1 = "urn:schemas-microsoft-com:asm.v1";
constexpr std::string_view kAsmV3 = "urn:schemas-microsoft-com:asm.v3";
constexpr std::string_view kCompatibility = "urn:schemas-microsoft-com:compatibility.v1";

// The defaults keep a case down to what it is about. Type, name and data are taken by value and
// moved in, so a temporary is not copied again.
ResourceEntry Entry(ResourceId type, ResourceId name, std::string data, std::uint16_t language = 0x0409,
                    std::uint16_t flags = 0x1030) {
    ResourceEntry entry;
    entry.type = std::move(type);
    entry.name = std::move(name);
    entry.data = std::move(data);
    entry.language = language;
    entry.memoryFlags = flags;
    return entry;
}

ResourceId Number(std::uint16_t n) { return ResourceId::Numbered(n); }

// Every element of the tree, depth first.
void Collect(const XmlElement& element, std::vector<const XmlElement*>& all) {
    // The element goes in before its children, so the root comes first. The pointers lead into the
    // caller's tree and hold only while that tree lives and is not changed.
    all.push_back(&element);
    for (const XmlElement& child : element.children) Collect(child, all);
}

// The written Update.res read back entry by entry: the manifest is the one resource, and its
// XML says what Windows needs to start the program as the user who starts it. The bytes are
// windres's for the same XML (the golden file was made by windres; resources_windres_test
// makes it again where windres is installed).
TEST(UpdateResources, WrittenFileHoldsTheManifestThatAsksForAsInvoker) {
    FakeSystem system;
    ASSERT_TRUE(CreateUpdateProgram(SalesFields(), false, system));
    const std::string& written = system.files["C:\\Work\\Sales\\Update.res"];
    EXPECT_TRUE(testing::SameBytes(testing::ReadGolden("usual/Update.expected.res"), written));
    // An entry's data is padded to a multiple of four bytes, the last one's too, so a whole file
    // as written has no odd bytes at its end.
    EXPECT_EQ(written.size() % 4, 0u);

    const std::optional<std::vector<ResourceEntry>> entries = ReadResourceFile(written);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    const ResourceEntry& manifest = entries->front();
    EXPECT_TRUE(manifest.type.Is(24));
    EXPECT_TRUE(manifest.name.Is(1));
    EXPECT_TRUE(manifest.language == 0 || manifest.language == 0x0409) << manifest.language;
    // Ties the bytes in the file to the generator's text, so what the XML checks below establish
    // holds for both.
    EXPECT_EQ(manifest.data, UpdateProgramManifest());

    const std::string& xml = manifest.data;
    EXPECT_TRUE(xml.starts_with("<?xml ")) << "no byte-order mark, nothing before the declaration";
    // The cast matters where char is signed: byte 0xE9 would read as -23, which is below 0x80, and
    // pass. As an unsigned char it is 233 and fails.
    for (char c : xml) ASSERT_TRUE(static_cast<unsigned char>(c) < 0x80 && c != '\0') << "ASCII only";

    const std::optional<XmlElement> root = ReadXml(xml);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->space, kAsmV1);
    EXPECT_EQ(root->name, "assembly");
    ASSERT_NE(root->Attribute("manifestVersion"), nullptr);
    EXPECT_EQ(*root->Attribute("manifestVersion"), "1.0");

    // Each step hands on a null pointer when the one before found nothing, so a break anywhere in
    // the chain shows up in the single ASSERT on the last element instead of as a crash.
    const XmlElement* trust = root->Child(kAsmV3, "trustInfo");
    const XmlElement* security = trust == nullptr ? nullptr : trust->Child(kAsmV3, "security");
    const XmlElement* privileges = security == nullptr ? nullptr : security->Child(kAsmV3, "requestedPrivileges");
    const XmlElement* level = privileges == nullptr ? nullptr : privileges->Child(kAsmV3, "requestedExecutionLevel");
    ASSERT_NE(level, nullptr);
    // Compares the whole attribute list, order included, so an added or swapped attribute fails as
    // well as a wrong value.
    EXPECT_EQ(level->attributes, (std::vector<std::pair<std::string, std::string>>{{"level", "asInvoker"}, {"uiAccess", "false"}}));

    const XmlElement* compatibility = root->Child(kCompatibility, "compatibility");
    const XmlElement* application = compatibility == nullptr ? nullptr : compatibility->Child(kCompatibility, "application");
    ASSERT_NE(application, nullptr);
    // A set, because the order in which the manifest lists the systems does not matter. The
    // comparison below is exact: one id too many fails just as one missing does.
    std::set<std::string> systems;
    for (const XmlElement& os : application->children) {
        EXPECT_EQ(os.space, kCompatibility);
        EXPECT_EQ(os.name, "supportedOS");
        if (const std::string* id = os.Attribute("Id")) systems.insert(*id);
    }
    EXPECT_EQ(systems, (std::set<std::string>{
                           "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
                           "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
                           "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
                           "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
                           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
                       }));

    // Nothing that binds a side-by-side assembly the desk may lack.
    std::vector<const XmlElement*> all;
    // Goes through the whole tree rather than the root's children, because a forbidden element
    // counts at any depth.
    Collect(*root, all);
    for (const XmlElement* element : all) {
        EXPECT_NE(element->name, "dependency");
        EXPECT_NE(element->name, "assemblyIdentity");
        EXPECT_NE(element->name, "file");
    }
    // Takes the bytes of the whole resource file, not the XML, so the level is found here by the
    // same search that the table of manifests below exercises.
    EXPECT_EQ(FindManifestLevel(written).kind, ManifestFinding::Kind::AsInvoker);
}

// Entries written and read back as they were; the reader refuses what a linker could not use.
TEST(ResourceFiles, EntriesReadBackAsWritten) {
    // Three different nonzero values, so that a reader or writer that mixed up two of these fields
    // would not get the same entry back.
    ResourceEntry versioned = Entry(Number(24), Number(1), "four", 0);
    versioned.dataVersion = 1;
    versioned.version = 2;
    versioned.characteristics = 3;
    // Covers no entries, one, and two in a row, where wrong padding after the first would misplace
    // the second. Data lengths of 4 and 0 need no padding, 1, 2 and 5 do, and the five zero bytes
    // show that length, not a terminator, ends the data.
    const std::vector<std::vector<ResourceEntry>> files = {
        {},
        {Entry(Number(24), Number(1), "x")},
        {versioned, Entry(Number(3), Number(7), std::string(5, '\0'), 0x0407, 0x1010)},
        // Named types and names: an odd number of characters moves the fixed fields' padding.
        {Entry(ResourceId::Named(u"MYTYPE"), ResourceId::Named(u"A"), "ab", 0x0409, 0x0030),
         Entry(Number(10), ResourceId::Named(u"NAME"), "", 0, 0)},
    };
    for (const auto& entries : files) {
        const std::string bytes = ResourceFileBytes(entries);
        EXPECT_EQ(bytes.size() % 4, 0u);
        // The format opens with an entry that holds nothing, 32 bytes long. A file of no entries
        // is therefore not empty, and real entries begin at byte 32.
        EXPECT_TRUE(bytes.starts_with(EmptyResourceFile()));
        const std::optional<std::vector<ResourceEntry>> read = ReadResourceFile(bytes);
        ASSERT_TRUE(read) << entries.size();
        EXPECT_EQ(*read, entries);
    }
    EXPECT_EQ(ResourceFileBytes({}), EmptyResourceFile());

    // The edits below count on this layout: 32 bytes of leading empty entry, 32 of header, 5 of
    // data and 3 of padding, 72 in all. Cutting 3 leaves the data whole; cutting 4, as in the
    // refused list, loses its last byte.
    const std::string one = ResourceFileBytes({Entry(Number(24), Number(1), "abcde")});
    EXPECT_TRUE(ReadResourceFile(one.substr(0, one.size() - 3))) << "the last entry's padding may be missing";
    std::string bigger = one;
    // Byte 32 is the low byte of the data size, 5 until now. Only 8 bytes follow the header, so 9
    // is the smallest size that cannot fit even with the padding counted.
    bigger[32] = 9;  // the data size runs past the end
    std::string shortHeader = one;
    // Byte 36 is the low byte of the header size. Two sizes (8 bytes), two numbered ids (8) and
    // the fixed fields (16) need 32, so a header of 28 would end inside those fields.
    shortHeader[36] = 28;  // a header smaller than its fixed fields
    std::string unnamed = ResourceFileBytes({Entry(ResourceId::Named(u"T"), Number(1), "")});
    // The type's name starts at byte 40, after the two sizes. The high byte of 'T' is already
    // zero, so clearing the low one turns the first character into the terminator.
    unnamed[40] = 0;  // a name of no characters
    // Four zero bytes after a full file are too few for another entry's two sizes. The "MZ" bytes
    // are 64 long, so it is their content and not their length that must be refused.
    const std::string refused[] = {
        "",
        std::string(EmptyResourceFile()).substr(0, 31),
        std::string(EmptyResourceFile()) + std::string(4, '\0'),
        one.substr(32),  // no leading empty entry: a 16-bit file or something else
        one.substr(0, one.size() - 4),
        bigger,
        shortHeader,
        unnamed,
        "MZ" + std::string(62, '\0'),
    };
    for (const std::string& bytes : refused) EXPECT_FALSE(ReadResourceFile(bytes)) << bytes.size();
}

TEST(XmlReader, ResolvesNamespacesAndRefusesWhatIsNotWellFormed) {
    // One document with much that must be skipped: byte-order mark, DOCTYPE, comments, processing
    // instruction, text and CDATA. The entities in v, named, decimal and hexadecimal, must come
    // out as the characters they stand for.
    const std::optional<XmlElement> root = ReadXml(
        "\xEF\xBB\xBF<?xml version='1.0'?>\r\n<!DOCTYPE a [<!ENTITY x 'y'>]><!-- c -->"
        "<a:root xmlns:a='urn:a' xmlns=\"urn:d\" v='&lt;&amp;&#65;&#x42;&quot;&apos;'>text<![CDATA[<no/>]]>"
        "<child/><a:child xmlns:a='urn:b' k = \"1\"></a:child ><plain xmlns=''/><?pi x?></a:root>\n<!-- end -->");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->space, "urn:a");
    EXPECT_EQ(root->name, "root");
    ASSERT_NE(root->Attribute("v"), nullptr);
    EXPECT_EQ(*root->Attribute("v"), "<&AB\"'");
    // Three, because the <no/> inside CDATA is text. The first child takes the default namespace,
    // the second rebinds prefix a to urn:b for itself, and the third clears the default with an
    // empty xmlns.
    ASSERT_EQ(root->children.size(), 3u);
    EXPECT_EQ(root->children[0].space, "urn:d");
    EXPECT_EQ(root->children[1].space, "urn:b");
    EXPECT_EQ(*root->children[1].Attribute("k"), "1");
    EXPECT_EQ(root->children[2].space, "");
    EXPECT_NE(root->Child("urn:b", "child"), nullptr);
    EXPECT_EQ(root->Child("urn:a", "child"), nullptr);

    // Each text breaks one thing, such as an unbound prefix, a repeated attribute, no space
    // between attributes, an undeclared entity or a character reference to zero, so that no other
    // mistake can hide a missing check.
    const char* const broken[] = {
        "",
        "text",
        "<a>",
        "<a></b>",
        "<a><b></a></b>",
        "<a/><b/>",
        "<a/>text",
        "<p:a/>",
        "<a x='1' x='2'/>",
        "<a x='1'y='2'/>",
        "<a x=1/>",
        "<a x='<'/>",
        "<a x='&nbsp;'/>",
        "<a>&#0;</a>",
        "<a><!-- open</a>",
        "<a><![CDATA[ open</a>",
        "< a/>",
    };
    for (const char* text : broken) EXPECT_FALSE(ReadXml(text)) << text;
    // A thousand start tags and no end tag: the reader has to come back with a refusal, however
    // deep the nesting.
    std::string deep;
    for (int i = 0; i < 1000; ++i) deep += "<a>";
    EXPECT_FALSE(ReadXml(deep));
}

// The level a developer's manifest asks for, however the XML spells its namespaces.
TEST(UpdateResources, LevelIsFoundInTheProgramManifestOnly) {
    const auto file = [](const std::string& xml, ResourceId name = Number(1)) {
        return ResourceFileBytes({Entry(Number(24), std::move(name), xml)});
    };
    // The opening tag only; cases add the end tag themselves, and the unclosed case uses it as it
    // is. The trust fragment names no namespace, so it takes on that of the trustInfo around it,
    // which is what separates the asm.v3 case from the asm.v1 one.
    const std::string v1 = R"(<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">)";
    const std::string trust = R"(<security><requestedPrivileges><requestedExecutionLevel level="L"/></requestedPrivileges></security>)";
    using Kind = ManifestFinding::Kind;
    // Only OtherLevel carries a detail here, the level's text "L". The UTF-16 case gives its
    // length of 10 because the zero bytes inside would otherwise end the string early.
    const struct {
        const char* why;
        std::string resources;
        Kind kind;
        std::string detail;
    } cases[] = {
        {"Pelimar's", UpdateProgramResourceFile(), Kind::AsInvoker, ""},
        {"asm.v3 by default namespace",
         file(v1 + R"(<trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">)" + trust + "</trustInfo></assembly>"),
         Kind::OtherLevel, "L"},
        {"asm.v2 by prefix",
         file(R"(<asmv1:assembly xmlns:asmv1="urn:schemas-microsoft-com:asm.v1" xmlns:v2="urn:schemas-microsoft-com:asm.v2">)"
              R"(<v2:trustInfo><v2:security><v2:requestedPrivileges><v2:requestedExecutionLevel level="asInvoker"/>)"
              R"(</v2:requestedPrivileges></v2:security></v2:trustInfo></asmv1:assembly>)"),
         Kind::AsInvoker, ""},
        {"a byte-order mark before the XML",
         file("\xEF\xBB\xBF" + v1 + R"(<trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">)" + trust +
              "</trustInfo></assembly>"),
         Kind::OtherLevel, "L"},
        {"trustInfo in asm.v1", file(v1 + "<trustInfo>" + trust + "</trustInfo></assembly>"), Kind::NoLevel, ""},
        {"no level attribute",
         file(v1 + R"(<trustInfo xmlns="urn:schemas-microsoft-com:asm.v3"><security><requestedPrivileges>)"
                   R"(<requestedExecutionLevel uiAccess="false"/></requestedPrivileges></security></trustInfo></assembly>)"),
         Kind::NoLevel, ""},
        {"the root in no namespace", file(R"(<assembly><trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">)" + trust +
                                          "</trustInfo></assembly>"),
         Kind::NoLevel, ""},
        {"only a DLL's manifest (2)", file(UpdateProgramManifest(), Number(2)), Kind::NoManifest, ""},
        {"a manifest named, not numbered", file(UpdateProgramManifest(), ResourceId::Named(u"1")), Kind::NoManifest, ""},
        {"no resources at all", std::string(EmptyResourceFile()), Kind::NoManifest, ""},
        {"unclosed XML", file(v1), Kind::NotXml, ""},
        {"UTF-16 XML", file(std::string("\xFF\xFE<\0a\0/\0>\0", 10)), Kind::NotXml, ""},
        {"not a resource file", "<assembly/>", Kind::NotResourceFile, ""},
    };
    for (const auto& c : cases) {
        const ManifestFinding found = FindManifestLevel(c.resources);
        EXPECT_EQ(found.kind, c.kind) << c.why;
        EXPECT_EQ(found.detail, c.detail) << c.why;
    }
}

}  // namespace
}  // namespace pelimar
