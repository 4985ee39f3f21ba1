/*
 * Compiles regular expressions with PCRE2 and walks their matches through a text. A Pattern owns
 * the compiled code; a Matcher refers to it and owns the match data, limits and JIT stack for one
 * walk. Each next() searches from pos_ and points the single Match at the new offsets, so a Match
 * is good only until the following next() or the end of its Matcher. The group texts are views
 * into the subject and last as long as it does.
 */
#include "etabs/pattern.h"

// This must stand before pcre2.h, which needs the width to map the plain pcre2_ names to their
// 8-bit versions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace halvora::etabs::detail {
namespace {

// Per start position (PCRE2 resets the count at each). Real records take a few
// thousand steps at most; a line built to make the engine backtrack stops here
// within milliseconds.
constexpr std::uint32_t kMatchLimit = 1'000'000;
// Only the interpreter heeds this limit; JIT code is held by the match limit and its stack size.
constexpr std::uint32_t kDepthLimit = 100'000;
constexpr std::size_t kJitStackStart = 32 * 1024;
constexpr std::size_t kJitStackMax = 16 * 1024 * 1024;

std::string pcre2_message(int code) {
    PCRE2_UCHAR buf[256];
    int n = pcre2_get_error_message(code, buf, sizeof buf);
    return n > 0 ? std::string(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n)) : "error " + std::to_string(code);
}

}  // namespace

std::size_t line_of(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

std::string_view Match::group(std::size_t i) const {
    if (i >= count_) return {};
    std::size_t b = offsets_[2 * i], e = offsets_[2 * i + 1];
    // An optional group that took no part has PCRE2_UNSET as its offsets, and passing that to
    // substr would throw std::out_of_range.
    if (b == PCRE2_UNSET || e < b) return {};
    return subject_.substr(b, e - b);
}

Pattern::Pattern(std::string_view source, std::string what) : what_(std::move(what)) {
    pcre2_compile_context* cc = pcre2_compile_context_create(nullptr);
    // With LF as the only newline, a carriage return is an ordinary character to the dot and to $.
    pcre2_set_newline(cc, PCRE2_NEWLINE_LF);
    int err = 0;
    PCRE2_SIZE erroff = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(),
                          PCRE2_MULTILINE | PCRE2_UTF | PCRE2_UCP, &err, &erroff, cc);
    // Freed before the check, so the throw below leaves nothing behind.
    pcre2_compile_context_free(cc);
    if (!code_)
        throw std::logic_error("bad " + what_ + " pattern at " + std::to_string(erroff) + ": " + pcre2_message(err));
    // Without JIT (an unsupported platform) the interpreter gives the same results.
    pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
}

Pattern::~Pattern() { pcre2_code_free(code_); }

Matcher::Matcher(const Pattern& pattern, std::string_view subject) : pattern_(pattern), subject_(subject) {
    auto* data = pcre2_match_data_create_from_pattern(pattern.code_, nullptr);
    auto* ctx = pcre2_match_context_create(nullptr);
    // Without a stack of its own the JIT uses 32 KB of the machine stack.
    auto* stack = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr);
    // A constructor that throws gets no destructor call, so whatever was obtained is released
    // here; the PCRE2 free functions accept null.
    if (!data || !ctx || !stack) {
        pcre2_jit_stack_free(stack);
        pcre2_match_context_free(ctx);
        pcre2_match_data_free(data);
        throw std::bad_alloc();
    }
    pcre2_set_match_limit(ctx, kMatchLimit);
    pcre2_set_depth_limit(ctx, kDepthLimit);
    pcre2_jit_stack_assign(ctx, nullptr, stack);
    data_ = data;
    context_ = ctx;
    stack_ = stack;
    match_.subject_ = subject_;
}

Matcher::~Matcher() {
    pcre2_jit_stack_free(static_cast<pcre2_jit_stack*>(stack_));
    pcre2_match_context_free(static_cast<pcre2_match_context*>(context_));
    pcre2_match_data_free(static_cast<pcre2_match_data*>(data_));
}

bool Matcher::next() {
    // A position equal to the size is still searched, because an empty match can stand at the very
    // end; stepping past that one ends the walk.
    if (done_ || pos_ > subject_.size()) return false;
    auto* md = static_cast<pcre2_match_data*>(data_);
    // The whole subject goes in with a start offset, not a shortened view, so that ^ can see the
    // character before pos_. Skipping the UTF check requires pos_ to lie on a character boundary,
    // which the step after an empty match keeps.
    int rc = pcre2_match(pattern_.code_, reinterpret_cast<PCRE2_SPTR>(subject_.data()), subject_.size(), pos_,
                         PCRE2_NO_UTF_CHECK, md, static_cast<pcre2_match_context*>(context_));
    if (rc == PCRE2_ERROR_NOMATCH) {
        done_ = true;
        return false;
    }
    if (rc < 0) {
        done_ = true;
        throw std::runtime_error("line " + std::to_string(line_of(subject_, pos_)) + " onward: the " +
                                 pattern_.what() + " search gave up (" + pcre2_message(rc) + ")");
    }
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    match_.offsets_ = ov;
    // This is the size of the offset table, whole match included, not the number of groups that
    // took part.
    match_.count_ = pcre2_get_ovector_count(md);
    pos_ = ov[1];
    if (ov[1] == ov[0]) {
        // Matches do not overlap: after an empty one, step over one character.
        ++pos_;
        while (pos_ < subject_.size() && (static_cast<unsigned char>(subject_[pos_]) & 0xC0) == 0x80) ++pos_;
    }
    return true;
}

}  // namespace halvora::etabs::detail
