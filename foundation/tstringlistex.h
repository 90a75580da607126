#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TStream;

// The system's own list of byte strings: an array with a count and a capacity that grows by 32.
// Index and size errors raise Exception with an empty message; Get never fails.
class tstringlistex {
public:
    static constexpr int32_t MaxListSize = 134217727;
    using CompareFunc = int (*)(const std::string& a, const std::string& b);

    tstringlistex() = default;
    tstringlistex(const tstringlistex& other) { Assign(other); }
    tstringlistex& operator=(const tstringlistex& other) { if (this != &other) Assign(other); return *this; }
    virtual ~tstringlistex() { Clear(); }

    // The virtual operations, in their fixed order.
    virtual std::string GetText() const;
    virtual void SetText(const std::string& text);
    virtual void SetCount(int32_t n);
    virtual void SetCapacity(int32_t n);
    virtual void SetCommaText(const std::string& text);
    virtual std::string GetCommaText() const;
    virtual void Error() const;
    virtual void LoadFromFile(const std::string& path);
    virtual void SaveToFile(const std::string& path) const;
    virtual void SaveToStream(TStream& stream) const;
    virtual void LoadFromStream(TStream& stream);
    virtual int32_t IndexOf(const std::string& s) const;

    int32_t Add(const std::string& s);
    void Append(const std::string& s) { Add(s); }
    void AddStrings(const tstringlistex& other);
    void Assign(const tstringlistex& other);
    void Clear();
    void Delete(int32_t i);
    std::string Get(int32_t i) const;
    const std::string& operator[](int32_t i) const;
    void Put(int32_t i, const std::string& s);
    void Insert(int32_t i, const std::string& s);
    void Exchange(int32_t i, int32_t j);
    void SortByCompare(CompareFunc compare);

    int32_t Count() const { return count_; }
    int32_t Capacity() const { return static_cast<int32_t>(items_.size()); }

private:
    void QuickSort(int32_t l, int32_t r, CompareFunc compare);

    std::vector<std::string> items_;  // size() is the capacity
    int32_t count_ = 0;
};
