#pragma once
// The track-log folder tree (root \ activity \ YYYY \ MM \ YYYYMMDDhhmmss.blg),
// the one running writer, stored logs opened for reading and their GPX 1.0
// export.

#include <cstdint>
#include <memory>
#include <string>

#include "cycling/app/logs/track_log_reader.h"
#include "cycling/app/records/cyc_links.h"  // cycGpxCreatorUrl
#include "cycling/app/logs/track_log_writer.h"

class CLogManager {
public:
    CLogManager();
    ~CLogManager();
    CLogManager(const CLogManager&) = delete;
    CLogManager& operator=(const CLogManager&) = delete;

    // 1, or 0 when the root is not an existing folder.
    int32_t Init(const char16_t* root);
    // 0, CYC_LOG_ERROR or CYC_LOG_NO_SPACE.
    int32_t Start(int32_t activity, int32_t weightKg);
    // The writer's Close result; the track's start goes out as a group (all
    // zero when no track was opened).
    int32_t Stop(BlgDateTime* start);
    // A fix in UTC, shifted to local time for the writer.
    int32_t AddFix(const GpsFix& fix, int32_t sumDistance, int32_t hold);
    int32_t NewLap();
    std::unique_ptr<CTrackLogReader> OpenLog(int32_t activity, const BlgDateTime& start);
    // Used share of the log root's volume, 0-100.
    int32_t UsedPercent() const;
    // 0 when the document was written; -1 otherwise (nothing left behind).
    int32_t ExportGpx(int32_t activity, const BlgDateTime& start, const char16_t* destination);

    const std::u16string& Root() const { return m_root; }
    bool HasRoot() const { return m_hasRoot; }
    CTrackLogWriter* Writer() { return m_writer.get(); }

private:
    std::u16string m_root;
    bool m_hasRoot;
    std::unique_ptr<CTrackLogWriter> m_writer;
};

extern CLogManager* theLogManager;

// root \ activity [\ YYYY [\ MM]] (year and month left out when 0); 0 when
// the activity has no folder or the manager no root.
int32_t cycLogFolderPath(const CLogManager* manager, int32_t activity, int32_t year, int32_t month,
                         std::u16string* path);
// destination \ activity \ YYYY \ MM \ name.gpx, making the folders; with
// makeFolders 0 the name follows the destination directly. 0 or -1.
int32_t cycGpxFilePath(int32_t activity, const BlgDateTime& start, const char16_t* destination,
                       std::u16string* path, int32_t makeFolders);
