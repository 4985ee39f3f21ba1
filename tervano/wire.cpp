/*
 * Computes the message authentication and the login key exchange of the scripting protocol with
 * OpenSSL. In a login each side builds a Spake2 from the password, sends its share and passes the
 * other side's share to finish; only then can it give the confirmations and the session key. A
 * MacKey holds a key ready for use, and request_mac and reply_mac run each message through it.
 * Digests, points and random bytes all leave as lower-case hex through to_hex, so both ends can
 * compare them as text.
 */
#include "tervano/wire.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/sha.h>
#include <openssl/core_names.h>
#include <openssl/hmac.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <string>

#include "text/ascii.h"

namespace halvora::tervano::wire {
namespace {

std::string to_hex(const unsigned char* data, std::size_t n) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(n * 2, '0');
    for (std::size_t i = 0; i < n; ++i) {
        // The high half of the byte comes first: 0x2f becomes "2f".
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 0x0f];
    }
    return out;
}

}  // namespace

std::string lower_ascii(std::string_view s) { return text::to_lower_ascii(s); }

// The result is a view into the caller's text, so it lives no longer than that text. Blanks alone
// give an empty view.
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
    // CRYPTO_memcmp reads a.size() bytes from both sides, so the lengths must be compared first.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

MacKey::MacKey(std::string_view key) {
    // Fetched once: looking the algorithm up is most of a one-shot HMAC's cost.
    static EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (!hmac) throw std::runtime_error("HMAC is not available");
    ctx_ = EVP_MAC_CTX_new(hmac);
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_construct_end()};
    if (!ctx_ || !EVP_MAC_init(ctx_, reinterpret_cast<const unsigned char*>(key.data()), key.size(), params)) {
        // The destructor does not run when a constructor throws, so the context has to be freed
        // here.
        EVP_MAC_CTX_free(ctx_);
        ctx_ = nullptr;
        throw std::runtime_error("HMAC-SHA256 failed");
    }
}

MacKey::~MacKey() { EVP_MAC_CTX_free(ctx_); }

MacKey& MacKey::operator=(MacKey&& other) noexcept {
    if (this != &other) {
        // The old context is freed before the new one is taken over; without the self test, an
        // object assigned to itself would free the context it goes on using.
        EVP_MAC_CTX_free(ctx_);
        ctx_ = other.ctx_;
        other.ctx_ = nullptr;
    }
    return *this;
}

// The braces pick the overload that takes a list of parts; without them this would call itself
// forever.
std::string MacKey::hex(std::string_view message) const { return hex({message}); }

std::string MacKey::hex(std::initializer_list<std::string_view> parts) const {
    if (!ctx_) throw std::runtime_error("HMAC key not set");
    // Works on a copy, because finishing a MAC uses its context up. The keyed ctx_ stays as it
    // was, ready for the next message.
    EVP_MAC_CTX* ctx = EVP_MAC_CTX_dup(ctx_);
    unsigned char out[EVP_MAX_MD_SIZE];
    std::size_t len = 0;
    bool ok = ctx != nullptr;
    for (std::string_view part : parts)
        ok = ok && EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(part.data()), part.size());
    ok = ok && EVP_MAC_final(ctx, out, &len, sizeof(out));
    EVP_MAC_CTX_free(ctx);
    if (!ok) throw std::runtime_error("HMAC-SHA256 failed");
    return to_hex(out, len);
}

std::string request_mac(const MacKey& key, std::string_view session, std::uint64_t seq, std::string_view body) {
    const std::string number = std::to_string(seq);
    // Session "ab", number 7 and body "{}" are hashed as "trv-request\nab\n7\n{}". The body comes
    // last, so line breaks in it cannot shift another field. Both ends must build exactly these
    // bytes, and the first line keeps a request's MAC apart from a reply's.
    return key.hex({"trv-request\n", session, "\n", number, "\n", body});
}

std::string reply_mac(const MacKey& key, std::string_view session, std::uint64_t seq, std::string_view request_mac,
                      int status, std::string_view body) {
    const std::string number = std::to_string(seq), code = std::to_string(status);
    return key.hex({"trv-reply\n", session, "\n", number, "\n", request_mac, "\n", code, "\n", body});
}

// --- SPAKE2 ---

namespace {

// RFC 9382's points for P-256, made so that nobody knows their logarithms.
constexpr const char* kPointM = "02886e2f97ace46e55ba9dd7242579f2993b64e16ef3dcab95afd497333d8fa12f";
constexpr const char* kPointN = "03d8bbd6c639c62937b04d997f38c3770719c629d7014d49a24b4f98baa1292b49";

[[noreturn]] void group_failed() { throw std::runtime_error("The login's key exchange failed (P-256)"); }

std::string point_hex(const EC_GROUP* g, const EC_POINT* p, BN_CTX* ctx) {
    // An uncompressed P-256 point is one format byte and two coordinates of 32 bytes, so the text
    // has 130 digits.
    unsigned char buf[65];
    std::size_t n = EC_POINT_point2oct(g, p, POINT_CONVERSION_UNCOMPRESSED, buf, sizeof(buf), ctx);
    if (n != sizeof(buf)) group_failed();
    return to_hex(buf, n);
}

// A point from hex; null when the text is not a point of the curve.
EC_POINT* point_from_hex(const EC_GROUP* g, std::string_view hex, BN_CTX* ctx) {
    // The limit of 130 digits keeps the loop inside buf. Shorter texts go on to OpenSSL, since the
    // 66 digits of a compressed point such as kPointM are valid too.
    if (hex.size() % 2 != 0 || hex.size() > 2 * 65) return nullptr;
    unsigned char buf[65];
    for (std::size_t i = 0; i < hex.size() / 2; ++i) {
        auto digit = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            // Capital digits are refused, in keeping with the lower case to_hex writes.
            return -1;
        };
        int hi = digit(hex[2 * i]), lo = digit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return nullptr;
        buf[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    EC_POINT* p = EC_POINT_new(g);
    if (!p || !EC_POINT_oct2point(g, p, buf, hex.size() / 2, ctx) || EC_POINT_is_at_infinity(g, p)) {
        EC_POINT_free(p);
        return nullptr;
    }
    return p;
}

}  // namespace

struct Spake2::State {
    Side side;
    EC_GROUP* group = nullptr;
    BN_CTX* ctx = nullptr;
    BIGNUM* w = nullptr;  // from the password
    BIGNUM* x = nullptr;  // this side's secret
    EC_POINT* mine_blind = nullptr;    // M for the client, N for the server
    EC_POINT* theirs_blind = nullptr;  // the other one
    std::string share, peer_share;
    std::string key;  // hex, once finished

    // Also runs when the Spake2 constructor throws half way, so any pointer may still be null; the
    // free functions accept that. The password's number, the secret and the key are wiped and not
    // just released.
    ~State() {
        BN_clear_free(w);
        BN_clear_free(x);
        EC_POINT_free(mine_blind);
        EC_POINT_free(theirs_blind);
        BN_CTX_free(ctx);
        EC_GROUP_free(group);
        OPENSSL_cleanse(key.data(), key.size());
    }

    std::string confirmation(const char* label) const {
        if (key.empty()) throw std::logic_error("the key exchange has not finished");
        // The key is used as its hex text, not as the bytes the text stands for. Different labels
        // turn the one key into independent values.
        return hmac_hex(key, label);
    }
};

Spake2::Spake2(Side side, std::string_view password) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.side = side;
    s.group = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
    s.ctx = BN_CTX_new();
    if (!s.group || !s.ctx) group_failed();
    EC_POINT* m = point_from_hex(s.group, kPointM, s.ctx);
    EC_POINT* n = point_from_hex(s.group, kPointN, s.ctx);
    s.mine_blind = side == Side::client ? m : n;
    s.theirs_blind = side == Side::client ? n : m;
    // Both points are checked only after they are stored in the state, so that if one failed the
    // other is still freed.
    if (!m || !n) group_failed();
    const BIGNUM* order = EC_GROUP_get0_order(s.group);

    // w: 512 bits of hash reduced modulo the order, so its bias is negligible.
    std::string labelled = "trv-spake2-password\n";
    labelled.append(password);
    unsigned char digest[SHA512_DIGEST_LENGTH];
    SHA512(reinterpret_cast<const unsigned char*>(labelled.data()), labelled.size(), digest);
    OPENSSL_cleanse(labelled.data(), labelled.size());
    s.w = BN_bin2bn(digest, sizeof(digest), nullptr);
    OPENSSL_cleanse(digest, sizeof(digest));
    s.x = BN_secure_new();
    // Brings w below the order, which is why finish can write it into 32 bytes.
    if (!s.w || !s.x || !BN_nnmod(s.w, s.w, order, s.ctx)) group_failed();
    do {
        if (!BN_priv_rand_range(s.x, order)) group_failed();
    } while (BN_is_zero(s.x));

    // share = x·G + w·(M or N)
    EC_POINT* p = EC_POINT_new(s.group);
    bool ok = p && EC_POINT_mul(s.group, p, s.x, s.mine_blind, s.w, s.ctx);
    if (ok) s.share = point_hex(s.group, p, s.ctx);
    EC_POINT_free(p);
    if (!ok) group_failed();
}

// Defaulted here and not in the header, because unique_ptr needs the complete State to delete it.
Spake2::~Spake2() = default;
Spake2::Spake2(Spake2&&) noexcept = default;
Spake2& Spake2::operator=(Spake2&&) noexcept = default;

const std::string& Spake2::share() const { return state_->share; }

bool Spake2::finish(std::string_view peer_share) {
    State& s = *state_;
    EC_POINT* peer = point_from_hex(s.group, peer_share, s.ctx);
    // A refused share leaves the state untouched, so no key exists and the confirmations still
    // throw.
    if (!peer) return false;
    // Z = x·(peer − w·blind of the other side)
    EC_POINT* unblind = EC_POINT_new(s.group);
    EC_POINT* z = EC_POINT_new(s.group);
    const BIGNUM* none = nullptr;
    // The client sent x·G + w·M, so the server takes off w·M and multiplies by its own y; the
    // client does the same with N. Both reach x·y·G if their w agree. Passing none leaves out the
    // generator's term, and OpenSSL has no subtraction, hence the inversion before the addition.
    bool ok = unblind && z && EC_POINT_mul(s.group, unblind, none, s.theirs_blind, s.w, s.ctx) &&
              EC_POINT_invert(s.group, unblind, s.ctx) && EC_POINT_add(s.group, unblind, peer, unblind, s.ctx) &&
              EC_POINT_mul(s.group, z, none, unblind, s.x, s.ctx) && !EC_POINT_is_at_infinity(s.group, z);
    if (ok) {
        s.peer_share = std::string(peer_share);
        // Both sides must hash the same text, so the client's share goes first whichever side this
        // is.
        const std::string& client = s.side == Side::client ? s.share : s.peer_share;
        const std::string& server = s.side == Side::client ? s.peer_share : s.share;
        unsigned char w_bytes[32];
        BN_bn2binpad(s.w, w_bytes, sizeof(w_bytes));
        std::string transcript = "trv-spake2\n" + client + "\n" + server + "\n" + point_hex(s.group, z, s.ctx) +
                                 "\n" + to_hex(w_bytes, sizeof(w_bytes));
        OPENSSL_cleanse(w_bytes, sizeof(w_bytes));
        unsigned char k[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(transcript.data()), transcript.size(), k);
        OPENSSL_cleanse(transcript.data(), transcript.size());
        s.key = to_hex(k, sizeof(k));
        OPENSSL_cleanse(k, sizeof(k));
    }
    EC_POINT_clear_free(z);
    EC_POINT_clear_free(unblind);
    EC_POINT_free(peer);
    return ok;
}

std::string Spake2::server_confirmation() const { return state_->confirmation("trv-server-confirms"); }
std::string Spake2::client_confirmation() const { return state_->confirmation("trv-client-confirms"); }
std::string Spake2::session_key() const { return state_->confirmation("trv-session"); }

}  // namespace halvora::tervano::wire
