// All non-overlapping matches of one regular expression over a whole text, in
// multi-line mode: ^ and $ at every line, \s crossing line ends, an optional
// group that took no part giving the empty text. Built on PCRE2 with JIT.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct pcre2_real_code_8;

namespace halvora::etabs::detail {

class Pattern;

// The group texts of the match in hand; views into the subject.
class Match {
public:
    std::string_view group(std::size_t i) const;
    std::size_t group_count() const { return count_; }
    std::size_t start() const { return offsets_[0]; }
    std::size_t end() const { return offsets_[1]; }

private:
    friend class Matcher;
    std::string_view subject_;
    const std::size_t* offsets_ = nullptr;
    std::size_t count_ = 0;
};

// Walks the matches of one pattern from the start of the subject onward. The
// subject must be valid UTF-8 (decode_text guarantees it) and outlive the walk.
class Matcher {
public:
    Matcher(const Pattern& pattern, std::string_view subject);
    ~Matcher();
    Matcher(const Matcher&) = delete;
    Matcher& operator=(const Matcher&) = delete;

    // Finds the next match; false when there is none. Throws std::runtime_error
    // naming the line when the engine gives up (match or stack limit), so a
    // pathological line fails cleanly instead of hanging.
    bool next();
    const Match& match() const { return match_; }

private:
    const Pattern& pattern_;
    std::string_view subject_;
    std::size_t pos_ = 0;
    bool done_ = false;
    void* data_ = nullptr;
    void* context_ = nullptr;
    void* stack_ = nullptr;
    Match match_;
};

class Pattern {
public:
    // what names the record kind in error messages ("POINT").
    Pattern(std::string_view source, std::string what);
    ~Pattern();
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    const std::string& what() const { return what_; }

    template <class F>
    void for_each(std::string_view subject, F&& f) const {
        Matcher m(*this, subject);
        while (m.next()) f(m.match());
    }

private:
    friend class Matcher;
    pcre2_real_code_8* code_ = nullptr;
    std::string what_;
};

// 1-based line number of a byte offset, for messages.
std::size_t line_of(std::string_view text, std::size_t offset);

}  // namespace halvora::etabs::detail
