// The one seam through which the native installation engine changes the
// machine: files and folders, registry values and keys, shortcuts, INI
// entries, services, ODBC entries, self-registration and restart-time
// replacements. The deciding logic (what to copy, what to record, what to
// undo) is portable and talks only to this interface; the Windows answer is
// machine_changes_windows.cpp and host tests use an in-memory fake.
//
// Every call that changes something returns a Windows error code: 0 for
// success, the system's code (GetLastError or the registry call's result)
// otherwise, so the error processor can show the system's own text.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellion {

// A registry key as the engine addresses it: a predefined root (its handle
// value, e.g. 0x80000002 for HKEY_LOCAL_MACHINE), a computer ("\\NAME" or
// empty for this one) and the key path below the root.
struct RegistryKeyPath {
    uint32_t root = 0;
    std::u16string computer;
    std::u16string key;
};

// REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ.
enum class RegistryKind : uint32_t { string = 1, expandString = 2, binary = 3, number = 4, multiString = 7 };

struct StoredValue {
    uint32_t type = 0;          // the registry's type code
    std::vector<uint8_t> data;  // the bytes as stored
};

// What the overwrite rules and the progress need to know about a file.
struct FileFacts {
    bool exists = false;
    bool folder = false;
    uint64_t size = 0;
    uint64_t modified = 0;  // FILETIME ticks (100 ns since 1601), UTC
    // The four parts of the file version, filled only by fileVersion's
    // callers that need it: reading it opens and maps the file.
    std::optional<std::array<uint16_t, 4>> version;
};

struct ShortcutFields {
    std::u16string link;  // the .lnk file
    std::u16string target;
    std::u16string arguments;
    std::u16string workingFolder;
    std::u16string description;
    std::u16string iconFile;
    int iconIndex = 0;
    int showCommand = 1;  // SW_SHOWNORMAL, SW_SHOWMAXIMIZED or SW_SHOWMINNOACTIVE
};

struct ServiceFields {
    std::u16string name;
    std::u16string displayName;
    std::u16string binaryPath;  // the command line the service manager starts
    uint32_t serviceType = 16;
    uint32_t startType = 3;
    uint32_t errorControl = 1;
    std::vector<std::u16string> dependencies;
    std::u16string account;
    std::u16string password;
};

// The security of a file or key taken over for a change; put back when the
// object is destroyed (also onto a file that replaced the original).
class SavedSecurity {
public:
    virtual ~SavedSecurity() = default;
};

// Bytes copied so far; false asks the copy to stop.
using CopyProgress = std::function<bool(uint64_t bytesCopied)>;

class MachineChanges {
public:
    virtual ~MachineChanges() = default;

    // The registry view and the file-system redirection of the calls that
    // follow on the calling thread: 64-bit ("x64") or 32-bit ("Win32").
    virtual void useBitness(bool x64) = 0;

    // ---- files and folders
    // Whether the path exists, as what, its size and time (no version).
    virtual FileFacts fileFacts(std::u16string_view path) = 0;
    // The four parts of the file version; nothing without version
    // information or with "0.0.0.0".
    virtual std::optional<std::array<uint16_t, 4>> fileVersion(std::u16string_view path) = 0;
    virtual uint32_t createFolder(std::u16string_view folder) = 0;         // one level; existing counts as success
    virtual uint32_t removeEmptyFolder(std::u16string_view folder) = 0;    // fails when not empty
    virtual bool folderIsEmpty(std::u16string_view folder) = 0;
    virtual uint32_t setAttributes(std::u16string_view path, uint32_t attributes) = 0;
    virtual uint32_t deleteFile(std::u16string_view path) = 0;
    // Opens the file for reading and writing with no sharing and closes it
    // again: false when someone else holds it open.
    virtual bool canOpenExclusively(std::u16string_view path) = 0;
    virtual uint32_t renameFile(std::u16string_view from, std::u16string_view to) = 0;
    // MoveFileEx with MOVEFILE_DELAY_UNTIL_REBOOT; an empty `to` deletes.
    virtual uint32_t replaceAtRestart(std::u16string_view from, std::u16string_view to) = 0;
    // Both paths on one volume (hard links cannot cross volumes).
    virtual bool sameVolume(std::u16string_view first, std::u16string_view second) = 0;
    virtual uint32_t hardLink(std::u16string_view source, std::u16string_view target) = 0;
    // Copies `source` over `target` (replacing it) so that the target never
    // holds a half-written file: the bytes go to a temporary name in the
    // target's folder first. Reports progress; the target gets the normal
    // attribute.
    virtual uint32_t copyFile(std::u16string_view source, std::u16string_view target, const CopyProgress& progress) = 0;
    // Names (relative to `folder`, "\" between parts) of the files matching
    // the wildcard pattern, in the order the system lists them, descending
    // into subfolders when asked.
    virtual std::vector<std::u16string> matchingFiles(std::u16string_view folder, std::u16string_view pattern,
                                                      bool recursive) = 0;

    // ---- registry
    virtual bool keyExists(const RegistryKeyPath& key) = 0;
    // The key holds neither values nor subkeys.
    virtual bool keyIsEmpty(const RegistryKeyPath& key) = 0;
    virtual std::optional<StoredValue> readValue(const RegistryKeyPath& key, std::u16string_view name) = 0;
    // Creates the key with its missing parents and writes the value.
    virtual uint32_t writeValue(const RegistryKeyPath& key, std::u16string_view name, const StoredValue& value) = 0;
    // A value that is already gone counts as deleted.
    virtual uint32_t deleteValue(const RegistryKeyPath& key, std::u16string_view name) = 0;
    // Deletes the key itself, which must be empty.
    virtual uint32_t deleteEmptyKey(const RegistryKeyPath& key) = 0;

    // ---- shortcuts, INI files, the environment
    virtual uint32_t writeShortcut(const ShortcutFields& shortcut) = 0;
    virtual std::optional<std::u16string> readIniEntry(std::u16string_view file, std::u16string_view section,
                                                       std::u16string_view key) = 0;
    virtual uint32_t writeIniEntry(std::u16string_view file, std::u16string_view section, std::u16string_view key,
                                   std::u16string_view value) = 0;
    virtual uint32_t deleteIniEntry(std::u16string_view file, std::u16string_view section,
                                    std::u16string_view key) = 0;
    // WM_SETTINGCHANGE "Environment" to all top-level windows, without waiting
    // for hung ones.
    virtual void broadcastEnvironmentChange() = 0;

    // ---- programs
    // regsvr32 of the system folder with the file quoted and " /s" (" /u /s"
    // to unregister), hidden, in the file's folder; waits for it.
    virtual uint32_t runRegistrationServer(std::u16string_view file, bool unregister) = 0;
    // Starts a command line without waiting (".exe" /regserver, /unregserver).
    virtual uint32_t startProgram(std::u16string_view commandLine) = 0;
    // The file is a 64-bit executable image.
    virtual bool is64BitImage(std::u16string_view file) = 0;

    // ---- services and ODBC
    virtual uint32_t createService(const ServiceFields& service) = 0;
    virtual uint32_t deleteService(std::u16string_view name) = 0;
    // Operation 0 start (running counts as success), 1 stop, 2 stop and
    // delete; `startType` 0 leaves it, else the service manager's code.
    virtual uint32_t controlService(std::u16string_view name, int operation, bool wait, uint32_t startType) = 0;
    // attributes: "DSN=name\0key=value\0...\0\0" as the ODBC installer takes it.
    virtual bool configureDataSource(bool add, bool system, std::u16string_view driver,
                                     std::u16string_view attributes) = 0;

    // ---- security and texts
    // Takes ownership and full access of the object for a change; nothing
    // when that is not possible (the change then runs with the object's own
    // security). `keepWhenUnreadable` false refuses objects whose security
    // cannot be read back afterwards.
    virtual std::unique_ptr<SavedSecurity> takeOverFile(std::u16string_view path, bool keepWhenUnreadable) = 0;
    virtual std::unique_ptr<SavedSecurity> takeOverKey(const RegistryKeyPath& key, bool keepWhenUnreadable) = 0;
    // The system's text for an error code (FormatMessage), without line end.
    virtual std::u16string errorText(uint32_t code) = 0;
    // Milliseconds since an arbitrary start (GetTickCount).
    virtual uint64_t tickCount() = 0;
};

// Attribute bits as Windows defines them.
inline constexpr uint32_t attributeReadOnly = 0x1;
inline constexpr uint32_t attributeHidden = 0x2;
inline constexpr uint32_t attributeSystem = 0x4;
inline constexpr uint32_t attributeNormal = 0x80;

// Error codes the portable side produces itself.
inline constexpr uint32_t errorFileNotFound = 2;
inline constexpr uint32_t errorAccessDenied = 5;
inline constexpr uint32_t errorInvalidData = 13;
inline constexpr uint32_t errorInvalidParameter = 87;
inline constexpr uint32_t errorBadFormat = 1700;  // RPC_S_INVALID_STRING_BINDING: what a bad number reports
inline constexpr uint32_t errorCancelled = 1223;   // ERROR_CANCELLED

// The predefined roots by handle value.
inline constexpr uint32_t rootClassesRoot = 0x80000000;
inline constexpr uint32_t rootCurrentUser = 0x80000001;
inline constexpr uint32_t rootLocalMachine = 0x80000002;
inline constexpr uint32_t rootUsers = 0x80000003;

// Makes the real machine's implementation (Windows builds only).
std::unique_ptr<MachineChanges> makeWindowsMachineChanges();

}  // namespace pellion
