/*
 * Makes the resource file that gives the update program a manifest asking for asInvoker, and
 * judges a resource file that already exists under that name. ChooseResourceFile settles the plain
 * cases by comparing whole files and leaves the others to FindManifestLevel. That one reads the
 * resources, takes the program manifest, parses it as XML and follows the elements down to the
 * requested level. Its finding is then turned into a message that says what Windows will do and
 * how to put it right.
 */
#include "update_manifest.h"

#include "pascal_text.h"
#include "resource_file.h"
#include "update_program_lines.h"
#include "xml_reader.h"

namespace pelimar {

namespace {

constexpr std::string_view kAssemblySpace = "urn:schemas-microsoft-com:asm.v1";
// Compared exactly, so a level in other capitals counts as a different level and is reported.
constexpr std::string_view kAsInvoker = "asInvoker";

// How windres stores a resource it is given no other flags and language for: moveable, pure,
// discardable; U.S. English.
constexpr std::uint16_t kWindresMemoryFlags = 0x1030;
constexpr std::uint16_t kWindresLanguage = 0x0409;

// trustInfo and what it holds are read in either namespace Windows reads them in.
const XmlElement* TrustChild(const XmlElement* parent, std::string_view name) {
    // Passing null through lets the calls be nested: a step that finds nothing makes the outer
    // ones return null too, and one test at the end is enough.
    if (parent == nullptr) return nullptr;
    // The v3 element wins when a parent holds both. The choice is made anew at every level, so a
    // v2 element inside a v3 one is found as well.
    for (std::string_view space : {"urn:schemas-microsoft-com:asm.v3", "urn:schemas-microsoft-com:asm.v2"})
        if (const XmlElement* child = parent->Child(space, name)) return child;
    return nullptr;
}

ManifestFinding Found(ManifestFinding::Kind kind, std::string detail = {}) { return {kind, std::move(detail)}; }

}  // namespace

// The text is part of a comparison of whole files in ChooseResourceFile. After a change to it, a
// file written earlier no longer matches there, but it is still accepted because its manifest is
// then read and asks for asInvoker.
std::string UpdateProgramManifest() {
    const std::string lines[] = {
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)",
        R"(<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">)",
        R"(  <trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">)",
        R"(    <security>)",
        R"(      <requestedPrivileges>)",
        R"(        <requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
        R"(      </requestedPrivileges>)",
        R"(    </security>)",
        R"(  </trustInfo>)",
        R"(  <compatibility xmlns="urn:schemas-microsoft-com:compatibility.v1">)",
        R"(    <application>)",
        R"(      <!-- Windows Vista -->)",
        R"(      <supportedOS Id="{e2011457-1546-43c5-a5fe-008deee3d3f0}"/>)",
        R"(      <!-- Windows 7 -->)",
        R"(      <supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>)",
        R"(      <!-- Windows 8 -->)",
        R"(      <supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"/>)",
        R"(      <!-- Windows 8.1 -->)",
        R"(      <supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"/>)",
        R"(      <!-- Windows 10 and 11 -->)",
        R"(      <supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)",
        R"(    </application>)",
        R"(  </compatibility>)",
        R"(</assembly>)",
    };
    return JoinedLines(lines);
}

std::string UpdateProgramResourceFile() {
    ResourceEntry manifest;
    manifest.type = ResourceId::Numbered(kManifestResourceType);
    manifest.name = ResourceId::Numbered(kProgramManifestId);
    // Flags and language are set because a ResourceEntry starts with both at 0, and they are part
    // of the bytes that ChooseResourceFile compares.
    manifest.memoryFlags = kWindresMemoryFlags;
    manifest.language = kWindresLanguage;
    manifest.data = UpdateProgramManifest();
    return ResourceFileBytes({manifest});
}

std::string_view EmptyResourceFile() {
    // DataSize 0, HeaderSize 32, type and name as the ordinal 0, then DataVersion, MemoryFlags,
    // LanguageId, Version and Characteristics all 0.
    static constexpr char kHeader[32] = {0, 0, 0, 0, 32, 0, 0, 0, '\xFF', '\xFF', 0, 0, '\xFF', '\xFF', 0, 0};
    // The length has to be given: the array begins with a zero byte, so a view made from the
    // pointer alone would be empty. The array is static, which keeps the view valid after the
    // return.
    return {kHeader, sizeof kHeader};
}

ManifestFinding FindManifestLevel(std::string_view resourceFile) {
    const std::optional<std::vector<ResourceEntry>> entries = ReadResourceFile(resourceFile);
    if (!entries) return Found(ManifestFinding::Kind::NotResourceFile);
    // The loader reads the program manifest, whatever its language; the first one counts.
    const ResourceEntry* manifest = nullptr;
    // Once a manifest is found the null test skips later matches, so the first in file order
    // stays. The pointer refers into entries, which lives until the function returns.
    for (const ResourceEntry& entry : *entries)
        if (manifest == nullptr && entry.type.Is(kManifestResourceType) && entry.name.Is(kProgramManifestId)) manifest = &entry;
    if (manifest == nullptr) return Found(ManifestFinding::Kind::NoManifest);
    const std::optional<XmlElement> root = ReadXml(manifest->data);
    if (!root) return Found(ManifestFinding::Kind::NotXml);
    // Well-formed XML with another root, or an assembly outside the v1 namespace, counts as a
    // manifest that asks for no level, not as broken XML.
    if (root->space != kAssemblySpace || root->name != "assembly") return Found(ManifestFinding::Kind::NoLevel);
    const XmlElement* level = TrustChild(TrustChild(TrustChild(TrustChild(&*root, "trustInfo"), "security"),
                                                    "requestedPrivileges"),
                                         "requestedExecutionLevel");
    // Two cases end in NoLevel below: the element is missing, or it is there without a level
    // attribute.
    const std::string* asked = level == nullptr ? nullptr : level->Attribute("level");
    if (asked == nullptr) return Found(ManifestFinding::Kind::NoLevel);
    if (*asked == kAsInvoker) return Found(ManifestFinding::Kind::AsInvoker);
    return Found(ManifestFinding::Kind::OtherLevel, *asked);
}

// The first value is true only when there is no file or just an empty one, so a file with other
// content is never marked for replacement. The text is empty when there is nothing to tell the
// user.
ResourceFileChoice ChooseResourceFile(bool exists, const std::optional<std::string>& existing, const std::string& readError,
                                      const std::string& resourceName, const std::string& programName) {
    if (!exists) return {true, {}};
    // An unset existing means that the file is there but could not be read. Both comparisons then
    // fail, and the message with readError is returned before the value is used.
    if (existing && *existing == EmptyResourceFile()) return {true, {}};
    // The file is already what a run would write, so neither a new file nor a message is needed.
    if (existing && *existing == UpdateProgramResourceFile()) return {false, {}};

    const std::string mayBeAnInstaller =
        "Windows may take " + programName + " for an installer, which the program cannot start without administrator rights";
    const std::string fix = "; add a manifest asking for asInvoker to " + resourceName + ", or delete it and run again";
    if (!existing) return {false, resourceName + " cannot be read (" + readError + "): " + mayBeAnInstaller + fix};
    const ManifestFinding finding = FindManifestLevel(*existing);
    switch (finding.kind) {
        case ManifestFinding::Kind::AsInvoker:
            return {false, {}};
        case ManifestFinding::Kind::OtherLevel:
            return {false, resourceName + "'s manifest asks for " + finding.detail + ": the program cannot start " +
                               programName + " without administrator rights; make the level asInvoker, or delete " +
                               resourceName + " and run again"};
        case ManifestFinding::Kind::NoLevel:
            return {false, resourceName + "'s manifest asks for no execution level: " + mayBeAnInstaller + fix};
        case ManifestFinding::Kind::NoManifest:
            return {false, resourceName + " holds no manifest: " + mayBeAnInstaller + fix};
        case ManifestFinding::Kind::NotXml:
            return {false, resourceName + "'s manifest is not well-formed XML: Windows will not start " + programName +
                               "; give it a manifest asking for asInvoker, or delete it and run again"};
        // Leaves the switch for the return below it, which also gives the function a result on
        // every path.
        case ManifestFinding::Kind::NotResourceFile:
            break;
    }
    return {false, resourceName + " cannot be read as a resource file: " + mayBeAnInstaller + fix};
}

}  // namespace pelimar
