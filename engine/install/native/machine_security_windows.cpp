// Taking over a protected file or registry key for one change: the current
// account becomes the owner and gets full access, and the saved owner and
// access list go back when the change is done. Only the NT family has
// security to take over; every failure leaves the object as it was and
// answers nothing, so the change runs with the object's own security.

#include <windows.h>
#include <aclapi.h>

#include <utility>
#include <vector>

#include "common/wide.h"
#include "engine/install/native/machine_changes_windows.h"

namespace pellion {

namespace {

bool ntFamily()
{
    return (GetVersion() & 0x80000000) == 0;
}

// Taking ownership needs the first privilege, giving it back to another
// account the second; an account without them simply fails later.
void enableOwnershipPrivileges()
{
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.receive()))
        return;
    for (const wchar_t* name : {L"SeTakeOwnershipPrivilege", L"SeRestorePrivilege"}) {
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        if (LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid))
            AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr);
    }
}

// The TOKEN_USER of the process, which holds the account's SID; empty when
// it cannot be read.
std::vector<BYTE> currentAccount()
{
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive()))
        return {};
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    if (size == 0 || !GetTokenInformation(token.get(), TokenUser, user.data(), size, &size))
        return {};
    return user;
}

PSID sidOf(std::vector<BYTE>& user)
{
    return reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
}

class LocalMemory {
public:
    LocalMemory() = default;
    LocalMemory(const LocalMemory&) = delete;
    LocalMemory& operator=(const LocalMemory&) = delete;
    ~LocalMemory()
    {
        if (memory_)
            LocalFree(memory_);
    }
    void* get() const { return memory_; }
    template <typename T>
    T** receive()
    {
        return reinterpret_cast<T**>(&memory_);
    }
    void* release() { return std::exchange(memory_, nullptr); }

private:
    void* memory_ = nullptr;
};

// `existing` (nothing for none) with full access for the account added.
PACL withFullAccess(PACL existing, PSID account, LocalMemory& owner)
{
    EXPLICIT_ACCESS_W access{};
    access.grfAccessPermissions = GENERIC_ALL;
    access.grfAccessMode = GRANT_ACCESS;
    access.grfInheritance = NO_INHERITANCE;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_USER;
    access.Trustee.ptstrName = static_cast<LPWSTR>(account);
    if (SetEntriesInAclW(1, &access, existing, owner.receive<ACL>()) != ERROR_SUCCESS)
        return nullptr;
    return static_cast<PACL>(owner.get());
}

// Writing an access list back keeps whether it took entries from the parent.
SECURITY_INFORMATION inheritanceOf(PSECURITY_DESCRIPTOR descriptor)
{
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!GetSecurityDescriptorControl(descriptor, &control, &revision))
        return 0;
    return (control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION;
}

class SavedFileSecurity : public SavedSecurity {
public:
    // `saved` (LocalAlloc'ed, owned from now on) is nothing when the old
    // security could not be read: then nothing goes back.
    SavedFileSecurity(std::wstring path, PSECURITY_DESCRIPTOR saved) : path_(std::move(path)), saved_(saved) {}
    ~SavedFileSecurity() override
    {
        if (!saved_)
            return;
        // By path, so a file that replaced the original gets it as well.
        PSID owner = nullptr;
        PACL list = nullptr;
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        if (GetSecurityDescriptorOwner(saved_, &owner, &defaulted)
            && GetSecurityDescriptorDacl(saved_, &present, &list, &defaulted))
            SetNamedSecurityInfoW(path_.data(), SE_FILE_OBJECT,
                                  OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | inheritanceOf(saved_), owner,
                                  nullptr, present ? list : nullptr, nullptr);
        LocalFree(saved_);
    }

private:
    std::wstring path_;
    PSECURITY_DESCRIPTOR saved_;
};

// The owner and access list of an open key (self-relative); empty when they
// cannot be read.
std::vector<BYTE> keySecurity(HKEY key)
{
    const SECURITY_INFORMATION wanted = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD size = 0;
    if (RegGetKeySecurity(key, wanted, nullptr, &size) != ERROR_INSUFFICIENT_BUFFER || size == 0)
        return {};
    std::vector<BYTE> descriptor(size);
    if (RegGetKeySecurity(key, wanted, descriptor.data(), &size) != ERROR_SUCCESS)
        return {};
    return descriptor;
}

bool setKeyOwner(HKEY key, PSID owner)
{
    SECURITY_DESCRIPTOR descriptor{};
    return InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION)
           && SetSecurityDescriptorOwner(&descriptor, owner, FALSE)
           && RegSetKeySecurity(key, OWNER_SECURITY_INFORMATION, &descriptor) == ERROR_SUCCESS;
}

bool setKeyAccess(HKEY key, PACL list)
{
    SECURITY_DESCRIPTOR descriptor{};
    return InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION)
           && SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE)
           && RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor) == ERROR_SUCCESS;
}

class SavedKeySecurity : public SavedSecurity {
public:
    // The key stays open (in the view it was taken in) until the security
    // goes back; `saved` is empty when there is nothing to put back.
    SavedKeySecurity(UniqueKey key, std::vector<BYTE> saved) : key_(std::move(key)), saved_(std::move(saved)) {}
    ~SavedKeySecurity() override
    {
        if (!saved_.empty())
            RegSetKeySecurity(key_.get(), OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, saved_.data());
    }

private:
    UniqueKey key_;
    std::vector<BYTE> saved_;
};

}  // namespace

std::unique_ptr<SavedSecurity> WindowsMachineChanges::takeOverFile(std::u16string_view path, bool keepWhenUnreadable)
{
    if (!ntFamily())
        return nullptr;
    std::wstring widePathText = widePath(path);
    PSID owner = nullptr;
    PACL list = nullptr;
    LocalMemory saved;
    const bool readable = GetNamedSecurityInfoW(widePathText.c_str(), SE_FILE_OBJECT,
                                                OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                                nullptr, &list, nullptr, saved.receive<void>())
                          == ERROR_SUCCESS;
    if (!readable && !keepWhenUnreadable)
        return nullptr;
    enableOwnershipPrivileges();
    auto user = currentAccount();
    if (user.empty())
        return nullptr;
    LocalMemory grantedOwner;
    const PACL granted = withFullAccess(readable ? list : nullptr, sidOf(user), grantedOwner);
    if (!granted)
        return nullptr;
    if (SetNamedSecurityInfoW(widePathText.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, sidOf(user), nullptr,
                              nullptr, nullptr)
        != ERROR_SUCCESS)
        return nullptr;
    if (SetNamedSecurityInfoW(widePathText.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              granted, nullptr)
        != ERROR_SUCCESS) {
        if (readable)
            SetNamedSecurityInfoW(widePathText.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, owner, nullptr,
                                  nullptr, nullptr);
        return nullptr;
    }
    return std::make_unique<SavedFileSecurity>(std::move(widePathText), readable ? saved.release() : nullptr);
}

std::unique_ptr<SavedSecurity> WindowsMachineChanges::takeOverKey(const RegistryKeyPath& key, bool keepWhenUnreadable)
{
    if (!ntFamily())
        return nullptr;
    UniqueKey root;
    if (openRoot(key, root) != ERROR_SUCCESS)
        return nullptr;
    const std::wstring path = toWide(key.key);
    std::vector<BYTE> saved;
    {
        UniqueKey reading;
        if (RegOpenKeyExW(root.get(), path.c_str(), 0, READ_CONTROL | view_, reading.receive()) == ERROR_SUCCESS)
            saved = keySecurity(reading.get());
    }
    const bool readable = !saved.empty();
    if (!readable && !keepWhenUnreadable)
        return nullptr;
    enableOwnershipPrivileges();
    auto user = currentAccount();
    if (user.empty())
        return nullptr;
    // Ownership first: the owner may then change the access list whatever
    // the list says.
    {
        UniqueKey owning;
        if (RegOpenKeyExW(root.get(), path.c_str(), 0, WRITE_OWNER | view_, owning.receive()) != ERROR_SUCCESS
            || !setKeyOwner(owning.get(), sidOf(user)))
            return nullptr;
    }
    UniqueKey changing;
    PSID oldOwner = nullptr;
    PACL oldList = nullptr;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    if (readable) {
        GetSecurityDescriptorOwner(saved.data(), &oldOwner, &defaulted);
        GetSecurityDescriptorDacl(saved.data(), &present, &oldList, &defaulted);
    }
    LocalMemory grantedOwner;
    const PACL granted = withFullAccess(present ? oldList : nullptr, sidOf(user), grantedOwner);
    if (!granted
        || RegOpenKeyExW(root.get(), path.c_str(), 0, READ_CONTROL | WRITE_DAC | WRITE_OWNER | view_,
                         changing.receive())
               != ERROR_SUCCESS
        || !setKeyAccess(changing.get(), granted)) {
        if (readable) {
            UniqueKey owning;
            if (RegOpenKeyExW(root.get(), path.c_str(), 0, WRITE_OWNER | view_, owning.receive()) == ERROR_SUCCESS)
                setKeyOwner(owning.get(), oldOwner);
        }
        return nullptr;
    }
    return std::make_unique<SavedKeySecurity>(std::move(changing), std::move(saved));
}

}  // namespace pellion
