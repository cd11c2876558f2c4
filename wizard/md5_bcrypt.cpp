// MD5 through Windows CNG (bcrypt): the Windows builds.

#include <windows.h>
#include <bcrypt.h>

#include <stdexcept>

#include "md5.h"

namespace pellion {

namespace {

bool succeeded(NTSTATUS status)
{
    return status >= 0;
}

// Opening the algorithm provider costs far more than a digest of a short
// text, and pre-translation takes one per row group: the provider is opened
// once and kept for the life of the process.
BCRYPT_ALG_HANDLE md5Provider()
{
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE handle = nullptr;
        if (!succeeded(BCryptOpenAlgorithmProvider(&handle, BCRYPT_MD5_ALGORITHM, nullptr, 0)))
            return BCRYPT_ALG_HANDLE{};
        return handle;
    }();
    return provider;
}

}  // namespace

struct Md5::State {
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~State()
    {
        if (hash)
            BCryptDestroyHash(hash);
    }
};

Md5::Md5() : state_(std::make_unique<State>())
{
    // Since Windows 7 CNG keeps the hash object itself when given none.
    BCRYPT_ALG_HANDLE provider = md5Provider();
    if (!provider || !succeeded(BCryptCreateHash(provider, &state_->hash, nullptr, 0, nullptr, 0, 0)))
        throw std::runtime_error("MD5 is not available");
}

Md5::~Md5() = default;

void Md5::add(std::string_view bytes)
{
    // CNG takes at most 4 GiB per call.
    while (!bytes.empty()) {
        const ULONG piece = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<ULONG>(bytes.size());
        auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
        if (!succeeded(BCryptHashData(state_->hash, data, piece, 0)))
            throw std::runtime_error("MD5 update failed");
        bytes.remove_prefix(piece);
    }
}

std::array<uint8_t, 16> Md5::finish()
{
    std::array<uint8_t, 16> digest{};
    if (!succeeded(BCryptFinishHash(state_->hash, digest.data(), static_cast<ULONG>(digest.size()), 0)))
        throw std::runtime_error("MD5 final failed");
    return digest;
}

namespace {

// A hash object that BCryptFinishHash leaves ready for the next digest
// (Windows 8 and later); on older systems each digest makes its own.
struct ReusableHash {
    BCRYPT_HASH_HANDLE hash = nullptr;
    ReusableHash()
    {
        BCRYPT_ALG_HANDLE provider = md5Provider();
        if (!provider
            || !succeeded(BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, BCRYPT_HASH_REUSABLE_FLAG)))
            hash = nullptr;
    }
    ~ReusableHash()
    {
        if (hash)
            BCryptDestroyHash(hash);
    }
};

}  // namespace

Md5Digest md5Digest(std::string_view bytes)
{
    thread_local ReusableHash reusable;
    if (!reusable.hash || bytes.size() > 0x40000000u) {
        Md5 digest;
        digest.add(bytes);
        return digest.finish();
    }
    Md5Digest digest{};
    auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
    if (!succeeded(BCryptHashData(reusable.hash, data, static_cast<ULONG>(bytes.size()), 0))
        || !succeeded(BCryptFinishHash(reusable.hash, digest.data(), static_cast<ULONG>(digest.size()), 0)))
        throw std::runtime_error("MD5 failed");
    return digest;
}

}  // namespace pellion
