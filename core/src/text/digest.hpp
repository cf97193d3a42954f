#pragma once
// SHA-256 digests (lower-case hex) and UUID version 7 ids.
#include <cstdint>
#include <string>
#include <string_view>

#include <openssl/evp.h>

namespace ostrane::text {

std::string sha256_hex(std::string_view data);

// Incremental SHA-256 for digests over many pieces.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(std::string_view data);
  std::string hex_digest();  // finishes the digest
  void reset();              // starts a new digest on the same context

 private:
  EVP_MD_CTX* ctx_;
};

// A UUID version 7 string (lower-case, hyphenated) for the given Unix time in milliseconds.
std::string uuid_v7(std::int64_t unix_ms);

}  // namespace ostrane::text
