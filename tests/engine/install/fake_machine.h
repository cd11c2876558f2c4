// An in-memory machine for the native engine's host tests: files with
// contents, attributes, versions and times; folders; both registry views;
// INI entries; services; restart-time replacements; and the faults the
// tests inject (a locked file, a folder that refuses new entries, the k-th
// copy failing). Paths and keys compare without letter case, as on Windows.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/install/native/machine_changes.h"

namespace pellion::testing {

struct FakeFile {
    std::string content;
    uint32_t attributes = attributeNormal;
    uint64_t modified = 0;
    std::optional<std::array<uint16_t, 4>> version;
    bool folder = false;
    int links = 1;  // hard-linked copies share nothing here; counted for the tests
};

class FakeMachine final : public MachineChanges {
public:
    // ---- what the tests arrange and inspect
    void addFile(const std::u16string& path, std::string content, uint64_t modified = 100,
                 std::optional<std::array<uint16_t, 4>> version = std::nullopt);
    void addFolder(const std::u16string& path);
    bool hasFile(const std::u16string& path) const;
    bool hasFolder(const std::u16string& path) const;
    const FakeFile* file(const std::u16string& path) const;
    // Everything, for comparing the machine before and after.
    std::map<std::u16string, std::string> snapshot() const;

    std::set<std::u16string> locked;         // in use: cannot be opened exclusively or deleted
    std::set<std::u16string> unmovable;      // in use so that not even a rename works
    std::set<std::u16string> deniedFolders;  // nothing can be created inside
    int failCopyNumber = 0;                  // the k-th copy (1-based) fails; 0 never
    int copies = 0;
    int hardLinks = 0;
    std::vector<std::pair<std::u16string, std::u16string>> restartMoves;
    std::vector<std::u16string> registered, unregistered, started, broadcasts;
    std::map<std::u16string, ShortcutFields> shortcuts;
    std::set<std::u16string> services;
    bool x64 = false;

    // ---- MachineChanges
    void useBitness(bool x64View) override { x64 = x64View; }
    FileFacts fileFacts(std::u16string_view path) override;
    std::optional<std::array<uint16_t, 4>> fileVersion(std::u16string_view path) override;
    int versionReads = 0;
    uint32_t createFolder(std::u16string_view folder) override;
    uint32_t removeEmptyFolder(std::u16string_view folder) override;
    bool folderIsEmpty(std::u16string_view folder) override;
    uint32_t setAttributes(std::u16string_view path, uint32_t attributes) override;
    uint32_t deleteFile(std::u16string_view path) override;
    bool canOpenExclusively(std::u16string_view path) override;
    uint32_t renameFile(std::u16string_view from, std::u16string_view to) override;
    uint32_t replaceAtRestart(std::u16string_view from, std::u16string_view to) override;
    bool sameVolume(std::u16string_view first, std::u16string_view second) override;
    uint32_t hardLink(std::u16string_view source, std::u16string_view target) override;
    uint32_t copyFile(std::u16string_view source, std::u16string_view target, const CopyProgress& progress) override;
    std::vector<std::u16string> matchingFiles(std::u16string_view folder, std::u16string_view pattern,
                                              bool recursive) override;
    bool keyExists(const RegistryKeyPath& key) override;
    bool keyIsEmpty(const RegistryKeyPath& key) override;
    std::optional<StoredValue> readValue(const RegistryKeyPath& key, std::u16string_view name) override;
    uint32_t writeValue(const RegistryKeyPath& key, std::u16string_view name, const StoredValue& value) override;
    uint32_t deleteValue(const RegistryKeyPath& key, std::u16string_view name) override;
    uint32_t deleteEmptyKey(const RegistryKeyPath& key) override;
    uint32_t writeShortcut(const ShortcutFields& shortcut) override;
    std::optional<std::u16string> readIniEntry(std::u16string_view file, std::u16string_view section,
                                               std::u16string_view key) override;
    uint32_t writeIniEntry(std::u16string_view file, std::u16string_view section, std::u16string_view key,
                           std::u16string_view value) override;
    uint32_t deleteIniEntry(std::u16string_view file, std::u16string_view section, std::u16string_view key) override;
    void broadcastEnvironmentChange() override { broadcasts.push_back(u"Environment"); }
    uint32_t runRegistrationServer(std::u16string_view file, bool unregister) override;
    uint32_t startProgram(std::u16string_view commandLine) override;
    bool is64BitImage(std::u16string_view) override { return false; }
    uint32_t createService(const ServiceFields& service) override;
    uint32_t deleteService(std::u16string_view name) override;
    uint32_t controlService(std::u16string_view, int, bool, uint32_t) override { return 0; }
    bool configureDataSource(bool, bool, std::u16string_view, std::u16string_view) override { return false; }
    // Security taken over and put back, in order ("take KEY", "restore KEY").
    std::vector<std::u16string> securityEvents;
    std::unique_ptr<SavedSecurity> takeOverFile(std::u16string_view path, bool) override;
    std::unique_ptr<SavedSecurity> takeOverKey(const RegistryKeyPath& key, bool) override;
    std::u16string errorText(uint32_t code) override;
    uint64_t tickCount() override { return ++ticks_; }

    // Registry keys by "view:root:KEY" (upper case), each with its values.
    std::map<std::u16string, std::map<std::u16string, StoredValue>> keys;
    std::map<std::u16string, FakeFile> files;  // by upper-case path
    std::map<std::u16string, std::u16string> names;  // upper-case path -> path as created
    std::map<std::u16string, std::u16string> ini;    // "FILE|SECTION|KEY" -> value

private:
    std::u16string keyName(const RegistryKeyPath& key) const;
    uint64_t ticks_ = 0;
};

}  // namespace pellion::testing
