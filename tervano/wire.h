// Rules both ends of the scripting protocol share (see PROTOCOL.md): the
// request paths and headers, and the message authentication. No password or
// key ever appears in a message or a log.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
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

// Walks the header lines of an HTTP head from `pos` (just past the first
// line): on_field(name folded to lower case, value), both trimmed, for each
// line with a colon, on_malformed() for one without. Stops and returns false
// as soon as either returns false. One walk for both ends of the protocol.
template <class OnField, class OnMalformed>
bool for_each_header(std::string_view head, std::size_t pos, OnField&& on_field, OnMalformed&& on_malformed) {
    while (pos < head.size()) {
        std::size_t next = head.find("\r\n", pos);
        if (next == std::string_view::npos) next = head.size();
        std::string_view line = head.substr(pos, next - pos);
        pos = next + 2;
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            if (!on_malformed()) return false;
            continue;
        }
        if (!on_field(lower_ascii(trim_header(line.substr(0, colon))), trim_header(line.substr(colon + 1))))
            return false;
    }
    return true;
}

// Lowercase hex of n bytes from the system's random source; throws if it fails.
std::string random_hex(std::size_t bytes);

// HMAC-SHA256 of message under key, as lowercase hex.
std::string hmac_hex(std::string_view key, std::string_view message);

// Constant-time comparison of two MACs in hex.
bool mac_equal(std::string_view a, std::string_view b);

// One side of the login's key exchange: SPAKE2 over P-256 with the points M
// and N of RFC 9382. Each side sends its share; neither share nor anything a
// listener or an impostor sees lets it test password guesses offline, and a
// side that does not know the password cannot make the other's confirmation.
class Spake2 {
public:
    enum class Side { client, server };
    // Draws this side's secret; throws std::runtime_error when the group or the
    // random source fails.
    Spake2(Side side, std::string_view password);
    ~Spake2();
    Spake2(Spake2&&) noexcept;
    Spake2& operator=(Spake2&&) noexcept;

    // This side's share: an uncompressed point in lowercase hex.
    const std::string& share() const;
    // Takes the other side's share; false when it is not a point of the
    // curve or leads to the point at infinity.
    bool finish(std::string_view peer_share);
    // After finish: what each side shows to prove it derived the same key,
    // and the key that authenticates the session's messages.
    std::string server_confirmation() const;
    std::string client_confirmation() const;
    std::string session_key() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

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
    // The same over the parts one after the other, none of them copied: a
    // body may take hundreds of megabytes.
    std::string hex(std::initializer_list<std::string_view> parts) const;

private:
    ::evp_mac_ctx_st* ctx_ = nullptr;
};

std::string request_mac(const MacKey& key, std::string_view session, std::uint64_t seq, std::string_view body);
// A reply's MAC covers its status too, so a refusal is as authentic as a
// result, and the MAC of the request it answers, so that it answers that
// request and no other one with the same sequence number.
std::string reply_mac(const MacKey& key, std::string_view session, std::uint64_t seq, std::string_view request_mac,
                      int status, std::string_view body);

}  // namespace halvora::tervano::wire
