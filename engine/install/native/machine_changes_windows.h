// The Windows answer to the machine changes, declared once and defined by
// concern: the bitness switch, texts and the factory in
// machine_changes_windows.cpp, files and folders in machine_files_windows.cpp,
// registry, INI files, shortcuts and the environment broadcast in
// machine_settings_windows.cpp, programs, services and ODBC in
// machine_programs_windows.cpp, taking over security in
// machine_security_windows.cpp. Windows builds only.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "common/windows_handles.h"
#include "engine/commands/windows_services.h"
#include "engine/install/native/machine_changes.h"

namespace pellion {

class WindowsMachineChanges : public MachineChanges {
public:
    WindowsMachineChanges();
    ~WindowsMachineChanges() override;

    void useBitness(bool x64) override;

    FileFacts fileFacts(std::u16string_view path) override;
    std::optional<std::array<uint16_t, 4>> fileVersion(std::u16string_view path) override;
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
    void broadcastEnvironmentChange() override;

    uint32_t runRegistrationServer(std::u16string_view file, bool unregister) override;
    uint32_t startProgram(std::u16string_view commandLine) override;
    bool is64BitImage(std::u16string_view file) override;

    uint32_t createService(const ServiceFields& service) override;
    uint32_t deleteService(std::u16string_view name) override;
    uint32_t controlService(std::u16string_view name, int operation, bool wait, uint32_t startType) override;
    bool configureDataSource(bool add, bool system, std::u16string_view driver,
                             std::u16string_view attributes) override;

    std::unique_ptr<SavedSecurity> takeOverFile(std::u16string_view path, bool keepWhenUnreadable) override;
    std::unique_ptr<SavedSecurity> takeOverKey(const RegistryKeyPath& key, bool keepWhenUnreadable) override;
    std::u16string errorText(uint32_t code) override;
    uint64_t tickCount() override;

private:
    // Loading a DLL needs redirection on (a 32-bit process cannot load the
    // 64-bit system DLLs it would find otherwise): the calls that load one
    // (the shell link object, the ODBC installer) run with redirection
    // switched back on for their duration.
    class RedirectionPause {
    public:
        explicit RedirectionPause(WindowsMachineChanges& owner);
        ~RedirectionPause();
        RedirectionPause(const RedirectionPause&) = delete;
        RedirectionPause& operator=(const RedirectionPause&) = delete;

    private:
        WindowsMachineChanges& owner_;
        bool paused_ = false;
    };

    bool windows64_ = false;
    // KEY_WOW64_64KEY, KEY_WOW64_32KEY or nothing: added to every key opening.
    REGSAM view_ = 0;
    WindowsRedirectionControl redirection_;
    bool redirectionOff_ = false;
};

// ---- helpers the parts share

// The path as the wide file calls take it ("\\?\" form past MAX_PATH).
std::wstring widePath(std::u16string_view path);

// GetLastError after a failed call, or `fallback` when the call left none.
uint32_t lastErrorOr(uint32_t fallback);

// The root of the key on its computer (RegConnectRegistry for another one).
LONG openRoot(const RegistryKeyPath& key, UniqueKey& root);

// The key opened with these rights (the view flag among them); the
// registry's code.
LONG openKey(const RegistryKeyPath& key, REGSAM rights, UniqueKey& opened);

}  // namespace pellion
