#pragma once
// Club archive lines and the event: a line completes the event's club of
// the same short name, and the event's clubs are merged into the archive
// by short name.
#include "archives/ClubRecord.h"
#include "datastore/ImportTexts.h"

namespace vesk {

class ClubRecordConvertor : public TArchiveRecordListConvertor<TClubArchiveRecord> {
public:
    // The mode is taken for symmetry with the other kinds and not used.
    ClubRecordConvertor(const ArchiveDefinition &definition, int mode = 1);

    void SetItems(const TItemList &items) override;
    TItemList GetItems() override;
    // Appends a club (or fills the one nameless club of a new event).
    void ImportRecord() override;
    // The event's club of the same short name; overwrite lets non-empty
    // fields change, else only empty ones are filled. False when the event
    // has no such club.
    bool UpdateRecord(bool overwrite) override;
    // From the club in ClubBuf.
    void LoadFromEvent() override;
    bool MatchesRecord(int index) override;
    bool HasSearchKey() override { return true; }

    // The current record into ClubBuf; the short name never changes.
    void StoreClub(bool overwrite);

private:
    // Short names longer than the field, kept apart from each other.
    TImportNames m_shortNames{10};
};

} // namespace vesk
