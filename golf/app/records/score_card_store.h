#pragma once
// The score cards on the storage card: one ".scc" file per club and day in
// the save folder, named "<yymmdd><club>.scc". The store lists them, reads
// and checks one into its round record, writes its record back and deletes
// them. A save goes to a temporary file beside the card and takes the card's
// place only once it is whole, so a full card or a power cut leaves the
// previous card.

#include <cstdint>
#include <string>
#include <vector>

#include "golf/app/records/golf_file_handle.h"
#include "golf/app/records/score_card_format.h"

constexpr int SCC_MAX_LISTED = 1000;
constexpr size_t SCC_MAX_NAME = 256;
constexpr size_t SCC_MAX_PATH = 512;
// Ends the temporary file of a save: not a name the list takes.
constexpr char16_t SCC_TEMP_SUFFIX[] = u".new";

// The golf program's save folder. Defined with the store until the program's
// shell, which owns its paths, takes it over.
extern const char16_t* const theSaveFolder;

class CScoreCardStore : public CGolfFileHandle {
public:
    CScoreCardStore();
    ~CScoreCardStore();

    // Up to 1000 names ending in "scc" or "SCC", in the file system's order.
    // 1, or 0 when the folder cannot be searched (the list stays as it was).
    int List(const char16_t* folder);
    int GetCount() const { return static_cast<int>(m_names.size()); }
    // A copy of listed name i (new[]; the caller deletes it), null outside the list.
    char16_t* GetName(int i) const;
    void ClearList();
    int Delete(const char16_t* folder, const char16_t* name);

    // The card of a club and day: 0 when the folder is missing, -1 when it
    // is a file, else as Read. clubName is code page 932.
    int OpenForDate(const char16_t* folder, int year, int month, int day, const char* clubName);
    int OpenByName(const char16_t* folder, const char16_t* name);
    // Makes the missing folder levels (-1 when one is a file or cannot be
    // made), then Open in the mode given.
    int CreateForDate(const char16_t* folder, int year, int month, int day, const char* clubName, int mode);
    // Mode 1 reads; any other mode starts a save of the card at path: 0 when
    // the file cannot be created, -1 when the seek fails, else 1.
    int Open(const char16_t* path, int mode);
    // 1 valid; 0 not there, or not a card body; -1 a read, format, CRC or
    // range fault. The file stays open after 1 and is closed otherwise.
    int Read(const char16_t* path);
    // 1 written and in place of the card; 0 the seek failed; -1 a write failed.
    int Save();
    // Closes the file; a save that never completed leaves no trace.
    int Close();
    void GetRecord(RoundRecord* out) const { *out = m_record; }
    void SetRecord(const RoundRecord& in) { m_record = in; }
    const char16_t* CurrentPath() const { return m_path.c_str(); }

private:
    // The card's path from its parts; false when it would be too long or
    // the name does not convert.
    bool FormPath(const std::u16string& folder, int year, int month, int day, const char* clubName);
    int Unpack(RoundRecord* out);
    int WriteHeader();
    int WriteBody();
    void DropTemporary();

    std::vector<uint8_t> m_file;
    std::u16string m_folder;  // the free-space test of each write
    std::vector<std::u16string> m_names;
    std::u16string m_path;
    std::u16string m_temporary;  // set while a save is open
    RoundRecord m_record;
};

// Made by the golf program at its start and deleted at its end.
extern CScoreCardStore* theScoreCardStore;
