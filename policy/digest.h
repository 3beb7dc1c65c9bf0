// SHA-256 fed piece by piece, for the fingerprints that digest a stream of
// texts and file contents without building them into one string.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vantrel::policy {

class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  void update(std::string_view bytes);
  // The byte length in decimal, ":", then the bytes: a part that cannot run
  // into the next one.
  void update_framed(std::string_view bytes);
  // Ends the digest; the stream takes no more input afterwards.
  std::array<std::uint8_t, 32> finish();
  std::string finish_hex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// 32 digest bytes as 64 lower-case hexadecimal digits.
std::string hex_of_digest(const std::array<std::uint8_t, 32>& digest);

}  // namespace vantrel::policy
