#pragma once
// The link between archive lines and event data: a convertor holds one
// archive record in memory (its current record), fills it from the values of
// a line or from the event, writes it into the event, and keeps the list of
// records a merge rewrites the archive from.
#include "archives/ArchiveDefinition.h"

#include <QString>
#include <vector>

namespace vesk {

// One value of one archive line: the field's name and its value.
struct ItemRecord {
    QString name;
    QString value;
};
using TItemList = std::vector<ItemRecord>;

// Merge modes: persons matched by e-card (else by club and registration
// code); rented e-cards count as keys.
constexpr int mmSearchByCard = 1;
constexpr int mmIncludeRentedCards = 2;

class ArchiveRecordConvertor {
public:
    // The definition belongs to the archive's provider and outlives us.
    explicit ArchiveRecordConvertor(const ArchiveDefinition &definition) : m_definition(definition) {}
    virtual ~ArchiveRecordConvertor() = default;
    ArchiveRecordConvertor(const ArchiveRecordConvertor &) = delete;
    ArchiveRecordConvertor &operator=(const ArchiveRecordConvertor &) = delete;

    virtual void SetItems(const TItemList &items) = 0;
    virtual TItemList GetItems() = 0;
    virtual void ImportRecord() = 0;
    virtual bool UpdateRecord(bool overwrite) = 0;
    virtual void LoadFromEvent() = 0;
    virtual void BeginUpdate(int mode) = 0;
    virtual void EndUpdate() = 0;
    virtual int AddRecord() = 0;
    virtual int RecordCount() = 0;
    virtual bool MatchesRecord(int index) = 0;
    virtual void ReplaceRecord(int index) = 0;
    virtual void SelectRecord(int index) = 0;
    virtual bool HasSearchKey() = 0;

    const ArchiveDefinition &Definition() const { return m_definition; }

private:
    const ArchiveDefinition &m_definition;
};

// The merge list of a convertor whose current record is a TRecord, kept as
// copies; the kinds differ only in their keys and their event side.
template <typename TRecord>
class TArchiveRecordListConvertor : public ArchiveRecordConvertor {
public:
    using ArchiveRecordConvertor::ArchiveRecordConvertor;

    void BeginUpdate(int mode) override
    {
        m_list.clear();
        m_mode = mode;
    }
    void EndUpdate() override
    {
        m_list.clear();
        m_list.shrink_to_fit();
    }
    int AddRecord() override
    {
        m_list.push_back(Current);
        return int(m_list.size()) - 1;
    }
    int RecordCount() override { return int(m_list.size()); }
    void ReplaceRecord(int index) override
    {
        if (index >= 0 && index < int(m_list.size()))
            m_list[size_t(index)] = Current;
    }
    void SelectRecord(int index) override
    {
        if (index >= 0 && index < int(m_list.size()))
            Current = m_list[size_t(index)];
    }

    TRecord Current{};

protected:
    const TRecord *ListRecord(int index) const
    {
        return index >= 0 && index < int(m_list.size()) ? &m_list[size_t(index)] : nullptr;
    }
    int MergeMode() const { return m_mode; }

private:
    std::vector<TRecord> m_list;
    int m_mode = 0;
};

} // namespace vesk
