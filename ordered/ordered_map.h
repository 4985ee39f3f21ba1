// Insertion-ordered map: iteration follows first insertion; storing under an
// existing key replaces the value in place. Keys are compared exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

namespace halvora {

// The pairs lie in one vector in insertion order; slots_ is a hash index of their positions.
// Outside an update, slots_ is empty or a power of two at least twice the number of entries, so a
// probe always meets a free slot. Iterators and references are those of the vector: a new key or
// an erase can invalidate them. Keys are reachable as non-const, but changing one in place would
// leave the index wrong.
template <class K, class V, class Hash = std::hash<K>>
class OrderedMap {
public:
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    OrderedMap() = default;
    // A repeated key keeps its first position and takes the last value: {a,1}, {b,2}, {a,3} gives
    // a=3, b=2.
    OrderedMap(std::initializer_list<value_type> init) {
        for (const auto& kv : init) insert_or_assign(kv.first, kv.second);
    }

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    value_type& front() { return entries_.front(); }
    const value_type& front() const { return entries_.front(); }
    value_type& back() { return entries_.back(); }
    const value_type& back() const { return entries_.back(); }
    // Position in insertion order.
    value_type& nth(std::size_t i) { return entries_.at(i); }
    const value_type& nth(std::size_t i) const { return entries_.at(i); }

    void clear() {
        entries_.clear();
        slots_.clear();
    }
    // On an empty map reserve(100) asks for 200 slots and gets 256, so 100 entries fit without
    // reallocation or a new index.
    void reserve(std::size_t n) {
        entries_.reserve(n);
        if (n * 2 > slots_.size()) rehash(n * 2);
    }

    template <class KK, class VV>
    std::pair<iterator, bool> insert_or_assign(KK&& key, VV&& value) {
        std::size_t slot = probe(key);
        if (!slots_.empty() && slots_[slot] != 0) {
            auto it = entries_.begin() + (slots_[slot] - 1);
            it->second = std::forward<VV>(value);
            return {it, false};
        }
        // The entry must be in the vector before index_last, which reads the key and position from
        // its end.
        entries_.emplace_back(std::forward<KK>(key), std::forward<VV>(value));
        index_last();
        return {entries_.end() - 1, true};
    }

    // Inserts a default value when the key is new.
    V& operator[](const K& key) {
        std::size_t slot = probe(key);
        if (!slots_.empty() && slots_[slot] != 0) return entries_[slots_[slot] - 1].second;
        entries_.emplace_back(key, V{});
        index_last();
        return entries_.back().second;
    }

    iterator find(const K& key) {
        std::size_t slot = probe(key);
        if (slots_.empty() || slots_[slot] == 0) return entries_.end();
        return entries_.begin() + (slots_[slot] - 1);
    }
    const_iterator find(const K& key) const {
        std::size_t slot = probe(key);
        if (slots_.empty() || slots_[slot] == 0) return entries_.end();
        return entries_.begin() + (slots_[slot] - 1);
    }
    bool contains(const K& key) const { return find(key) != end(); }

    V& at(const K& key) {
        auto it = find(key);
        if (it == end()) throw std::out_of_range("key not found");
        return it->second;
    }
    const V& at(const K& key) const {
        auto it = find(key);
        if (it == end()) throw std::out_of_range("key not found");
        return it->second;
    }

    // Rare: keeps the order of the others, rebuilds the index.
    bool erase(const K& key) {
        auto it = find(key);
        if (it == end()) return false;
        entries_.erase(it);
        // Later entries have moved down by one, and a slot merely cleared would break the probe
        // chains that pass over it, so the whole index is rebuilt at its present size.
        rehash(slots_.size());
        return true;
    }

    // Order counts: the same pairs inserted in another order compare unequal.
    friend bool operator==(const OrderedMap& a, const OrderedMap& b) { return a.entries_ == b.entries_; }

private:
    // Open addressing over indices into entries_ (index + 1; 0 marks a free slot),
    // so each key is stored once.
    std::size_t probe(const K& key) const {
        // This 0 is no usable slot, so callers test slots_.empty() before reading it.
        if (slots_.empty()) return 0;
        std::size_t mask = slots_.size() - 1;
        // The mask replaces a modulo, which works only for a power of two.
        std::size_t i = Hash{}(key) & mask;
        while (slots_[i] != 0 && !(entries_[slots_[i] - 1].first == key)) i = (i + 1) & mask;
        return i;
    }
    void index_last() {
        // Keeps the index at most half full: 8 entries fit 16 slots, the ninth asks for 18 and
        // gets 32. The rehash already covers the new entry, hence the return.
        if ((entries_.size()) * 2 > slots_.size()) {
            rehash(entries_.size() * 2);
            return;
        }
        slots_[probe(entries_.back().first)] = static_cast<std::uint32_t>(entries_.size());
    }
    void rehash(std::size_t want) {
        std::size_t n = 16;
        while (n < want) n *= 2;
        slots_.assign(n, 0);
        for (std::size_t k = 0; k < entries_.size(); ++k)
            slots_[probe(entries_[k].first)] = static_cast<std::uint32_t>(k + 1);
    }

    std::vector<value_type> entries_;
    std::vector<std::uint32_t> slots_;
};

}  // namespace halvora
