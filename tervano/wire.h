// Rules both ends of the scripting protocol share (see PROTOCOL.md): the
// request paths and headers, and the message authentication. No password or
// key ever appears in a message or a log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct evp_mac_ctx_st;  // OpenSSL's EVP_MAC_CTX

namespace halvora::tervano::wire {

inline constexpr const char* kChallengePath = "/auth/challenge";
inline constexpr const char* kLoginPath = "/auth/login";
inline constexpr const char* kCallPath = "/call";
inline constexpr const char* kSessionHeader = "X-Trv-Session";
inline constexpr const char* kSeqHeader = "X-Trv-Seq";
inline constexpr const char* kMacHeader = "X-Trv-Mac";
inline constexpr const char* kJsonType = "application/json";

// HTTP header text: names compare in ASCII lower case; values lose the blanks
// (and a stray carriage return) around them.
std::string lower_ascii(std::string_view s);
std::string_view trim_header(std::string_view s);

// Lowercase hex of n bytes from the system's random source; throws if it fails.
std::string random_hex(std::size_t bytes);

// HMAC-SHA256 of message under key, as lowercase hex.
std::string hmac_hex(std::string_view key, std::string_view message);

// Constant-time comparison of two MACs in hex.
bool mac_equal(std::string_view a, std::string_view b);

// The login proof the client sends, the proof the server answers with, and the
// key that authenticates the session's requests and replies.
std::string login_mac(std::string_view password, std::string_view challenge, std::string_view client_nonce);
std::string server_proof(std::string_view password, std::string_view challenge, std::string_view client_nonce);
std::string session_key(std::string_view password, std::string_view challenge, std::string_view client_nonce);

// A session key made ready once: every request and reply of a session is
// authenticated with it, so the per-message cost matters.
class MacKey {
public:
    MacKey() = default;
    explicit MacKey(std::string_view key);
    ~MacKey();
    MacKey(const MacKey&) = delete;
    MacKey& operator=(const MacKey&) = delete;
    MacKey(MacKey&& other) noexcept : ctx_(other.ctx_) { other.ctx_ = nullptr; }
    MacKey& operator=(MacKey&& other) noexcept;

    // HMAC-SHA256 of message under the key, as lowercase hex.
    std::string hex(std::string_view message) const;

private:
    ::evp_mac_ctx_st* ctx_ = nullptr;
};

std::string request_mac(const MacKey& key, std::string_view session, std::uint64_t seq, std::string_view body);
std::string reply_mac(const MacKey& key, std::string_view session, std::uint64_t seq, std::string_view body);

}  // namespace halvora::tervano::wire
