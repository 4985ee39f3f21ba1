#include "tervano/wire.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/core_names.h>
#include <openssl/hmac.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <string>

namespace halvora::tervano::wire {
namespace {

std::string to_hex(const unsigned char* data, std::size_t n) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(n * 2, '0');
    for (std::size_t i = 0; i < n; ++i) {
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 0x0f];
    }
    return out;
}

std::string joined(std::string_view label, std::string_view a, std::string_view b) {
    std::string m;
    m.reserve(label.size() + a.size() + b.size() + 2);
    m.append(label).append("\n").append(a).append("\n").append(b);
    return m;
}

std::string framed(std::string_view label, std::string_view session, std::uint64_t seq, std::string_view body) {
    std::string m;
    m.reserve(label.size() + session.size() + body.size() + 24);
    m.append(label).append("\n").append(session).append("\n").append(std::to_string(seq)).append("\n").append(body);
    return m;
}

}  // namespace

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view trim_header(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::string random_hex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1)
        throw std::runtime_error("The system's random source failed");
    return to_hex(reinterpret_cast<const unsigned char*>(raw.data()), bytes);
}

std::string hmac_hex(std::string_view key, std::string_view message) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(message.data()), message.size(), out, &len))
        throw std::runtime_error("HMAC-SHA256 failed");
    return to_hex(out, len);
}

bool mac_equal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string login_mac(std::string_view password, std::string_view challenge, std::string_view client_nonce) {
    return hmac_hex(password, joined("trv-login", challenge, client_nonce));
}

std::string server_proof(std::string_view password, std::string_view challenge, std::string_view client_nonce) {
    return hmac_hex(password, joined("trv-server", challenge, client_nonce));
}

std::string session_key(std::string_view password, std::string_view challenge, std::string_view client_nonce) {
    return hmac_hex(password, joined("trv-session", challenge, client_nonce));
}

MacKey::MacKey(std::string_view key) {
    // Fetched once: looking the algorithm up is most of a one-shot HMAC's cost.
    static EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (!hmac) throw std::runtime_error("HMAC is not available");
    ctx_ = EVP_MAC_CTX_new(hmac);
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_construct_end()};
    if (!ctx_ || !EVP_MAC_init(ctx_, reinterpret_cast<const unsigned char*>(key.data()), key.size(), params)) {
        EVP_MAC_CTX_free(ctx_);
        ctx_ = nullptr;
        throw std::runtime_error("HMAC-SHA256 failed");
    }
}

MacKey::~MacKey() { EVP_MAC_CTX_free(ctx_); }

MacKey& MacKey::operator=(MacKey&& other) noexcept {
    if (this != &other) {
        EVP_MAC_CTX_free(ctx_);
        ctx_ = other.ctx_;
        other.ctx_ = nullptr;
    }
    return *this;
}

std::string MacKey::hex(std::string_view message) const {
    if (!ctx_) throw std::runtime_error("HMAC key not set");
    EVP_MAC_CTX* ctx = EVP_MAC_CTX_dup(ctx_);
    unsigned char out[EVP_MAX_MD_SIZE];
    std::size_t len = 0;
    bool ok = ctx && EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(message.data()), message.size()) &&
              EVP_MAC_final(ctx, out, &len, sizeof(out));
    EVP_MAC_CTX_free(ctx);
    if (!ok) throw std::runtime_error("HMAC-SHA256 failed");
    return to_hex(out, len);
}

std::string request_mac(const MacKey& key, std::string_view session, std::uint64_t seq, std::string_view body) {
    return key.hex(framed("trv-request", session, seq, body));
}

std::string reply_mac(const MacKey& key, std::string_view session, std::uint64_t seq, std::string_view body) {
    return key.hex(framed("trv-reply", session, seq, body));
}

}  // namespace halvora::tervano::wire
