#pragma once
// Owning lists of objects: TListCollection frees its items when destroyed;
// TSortedCollection keeps them in the order of its Compare.
#include <QtGlobal>
#include <algorithm>
#include <vector>

namespace vesk {

template <class T>
class TListCollection {
public:
    TListCollection() = default;
    TListCollection(const TListCollection &) = delete;
    TListCollection &operator=(const TListCollection &) = delete;
    // Frees every item, first to last.
    virtual ~TListCollection() { Clear(); }

    int Count() const { return int(m_items.size()); }
    T *At(int index) const { return m_items.at(size_t(index)); }
    // Takes ownership.
    void Add(T *item) { m_items.push_back(item); }
    void InsertAt(int index, T *item) { m_items.insert(m_items.begin() + index, item); }
    // Hands the item back to the caller without freeing it; the list is
    // packed (empty entries removed).
    void AtDelete(int index)
    {
        m_items.erase(m_items.begin() + index);
        Pack();
    }
    void Pack() { m_items.erase(std::remove(m_items.begin(), m_items.end(), nullptr), m_items.end()); }
    // Frees every item, first to last, and empties the list.
    void Clear()
    {
        std::vector<T *> items;
        items.swap(m_items);
        for (T *item : items)
            delete item;
    }

private:
    std::vector<T *> m_items;
};

template <class T>
class TSortedCollection : public TListCollection<T> {
public:
    // Negative when a sorts before b, 0 when equal, positive after.
    virtual int Compare(const T *a, const T *b) const = 0;

    // Index of the first item that the key does not sort after; true when it
    // compares equal. Count() and false when there is none.
    bool Search(const T *key, int &index) const
    {
        for (int i = 0; i < this->Count(); ++i) {
            const int c = Compare(key, this->At(i));
            if (c <= 0) {
                index = i;
                return c == 0;
            }
        }
        index = this->Count();
        return false;
    }
    // Equal items go before those already there. Takes ownership.
    void Insert(T *item)
    {
        int index = 0;
        Search(item, index);
        this->InsertAt(index, item);
    }
};

// A point of the map code: four numbers, stored in the order b, a, d, c.
class TBod {
public:
    TBod(qint32 a, qint32 b, qint32 c, qint32 d) : Field1(b), Field2(a), Field3(d), Field4(c) {}
    qint32 Field1;
    qint32 Field2;
    qint32 Field3;
    qint32 Field4;
};

} // namespace vesk
