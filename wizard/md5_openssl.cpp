// MD5 through OpenSSL's libcrypto (EVP interface): the Linux builds.

#include <openssl/evp.h>

#include <stdexcept>

#include "md5.h"

namespace pellion {

// The context is freed by this destructor even when the constructor throws, because state_ is
// already a fully built member by then; EVP_MD_CTX_free does nothing with a null context.
struct Md5::State {
    EVP_MD_CTX* context = nullptr;
    ~State() { EVP_MD_CTX_free(context); }
};

Md5::Md5() : state_(std::make_unique<State>())
{
    state_->context = EVP_MD_CTX_new();
    if (!state_->context || EVP_DigestInit_ex(state_->context, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 is not available");
}

Md5::~Md5() = default;

void Md5::add(std::string_view bytes)
{
    // Empty input is skipped, so adding nothing leaves the digest unchanged.
    if (!bytes.empty() && EVP_DigestUpdate(state_->context, bytes.data(), bytes.size()) != 1)
        throw std::runtime_error("MD5 update failed");
}

std::array<uint8_t, 16> Md5::finish()
{
    std::array<uint8_t, 16> digest{};
    unsigned int length = 0;
    // The returned length must be 16 as well, so a digest of any other size raises an error
    // instead of giving a partly filled array.
    if (EVP_DigestFinal_ex(state_->context, digest.data(), &length) != 1 || length != digest.size())
        throw std::runtime_error("MD5 final failed");
    return digest;
}

namespace {

// OpenSSL 3 looks the algorithm up on every EVP_md5() initialisation and
// allocates a context per digest: both are done once per thread instead.
struct ReusedContext {
    // Both are set up once per thread and never retried: if either comes back null, every
    // md5Digest call on that thread throws.
    EVP_MD* algorithm = EVP_MD_fetch(nullptr, "MD5", nullptr);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~ReusedContext()
    {
        EVP_MD_CTX_free(context);
        EVP_MD_free(algorithm);
    }
};

}  // namespace

Md5Digest md5Digest(std::string_view bytes)
{
    thread_local ReusedContext reused;
    Md5Digest digest{};
    unsigned int length = 0;
    // Initialising the reused context again resets it, so each call digests only its own bytes.
    if (!reused.algorithm || !reused.context || EVP_DigestInit_ex(reused.context, reused.algorithm, nullptr) != 1
        || EVP_DigestUpdate(reused.context, bytes.data(), bytes.size()) != 1
        || EVP_DigestFinal_ex(reused.context, digest.data(), &length) != 1 || length != digest.size())
        throw std::runtime_error("MD5 is not available");
    return digest;
}

}  // namespace pellion
