/*
 * Wraps an OpenSSL digest context as a SHA-256 stream: the constructor starts it, updates add
 * input in call order, and one finish ends it. Failed OpenSSL calls go to internal_failure, not to
 * the caller.
 */
#include "policy/digest.h"

#include <openssl/evp.h>

#include "sql/support/internal_failure.h"

namespace vantrel::policy {

// Defined here so that the header needs no OpenSSL include.
struct Sha256Stream::State {
  EVP_MD_CTX* ctx = nullptr;
};

Sha256Stream::Sha256Stream() : state_(std::make_unique<State>()) {
  state_->ctx = EVP_MD_CTX_new();
  if (state_->ctx == nullptr || EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr) != 1)
    internal_failure("SHA-256 digest failed");
}

Sha256Stream::~Sha256Stream() {
  if (state_ && state_->ctx) EVP_MD_CTX_free(state_->ctx);
}

void Sha256Stream::update(std::string_view bytes) {
  if (!bytes.empty() && EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size()) != 1)
    internal_failure("SHA-256 digest failed");
}

// The parts "ab", "c" hash as "2:ab1:c" and "a", "bc" as "1:a2:bc", though their plain joins are
// equal.
void Sha256Stream::update_framed(std::string_view bytes) {
  update(std::to_string(bytes.size()));
  update(":");
  update(bytes);
}

std::array<std::uint8_t, 32> Sha256Stream::finish() {
  std::array<std::uint8_t, 32> out{};
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(state_->ctx, md, &len) != 1 || len != 32) internal_failure("SHA-256 digest failed");
  for (unsigned i = 0; i < 32; ++i) out[i] = md[i];
  return out;
}

std::string Sha256Stream::finish_hex() { return hex_of_digest(finish()); }

std::string hex_of_digest(const std::array<std::uint8_t, 32>& digest) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out(64, '0');
  for (unsigned i = 0; i < 32; ++i) {
    // High four bits first: 0xA3 becomes "a3".
    out[2 * i] = hex[digest[i] >> 4];
    out[2 * i + 1] = hex[digest[i] & 15];
  }
  return out;
}

}  // namespace vantrel::policy
